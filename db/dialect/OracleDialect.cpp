#include "OracleDialect.h"

namespace velto::db {

StatementInfo translateOracle(const QString &oracleSql, Dialect)
{
    StatementInfo info;
    info.statements << oracleSql;
    return info;
}

} // namespace velto::db
