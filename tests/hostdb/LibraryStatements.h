// The statements of the library, exactly as it stores them, with the parameter values it
// binds: they must run unchanged on the seeded SQLite and PostgreSQL databases and give the
// same rows on both.

#pragma once

#include "support/R206DataQuery.h"

#include <QString>

namespace velto::test::statements {

// R206's data query, line by line as stored.
inline QString relatorioEmbarque()
{
    return QString::fromUtf8(kR206DataQuery);
}

} // namespace velto::test::statements
