#include "SqliteFunctions.h"

#include <sqlite3.h>

namespace velto::db {

void registerSqliteDialectFunctions(sqlite3 *)
{
}

void unregisterSqliteDialectFunctions(sqlite3 *)
{
}

} // namespace velto::db
