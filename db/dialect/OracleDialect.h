#pragma once

#include "../Backend.h"

namespace velto::db {

// Rewrites a statement written in Oracle SQL, as the library stores its statements, into
// the backend's own SQL. Named parameters (":name") are kept as they are. Results are
// cached per statement text. Throws DbError for a construct that cannot be translated
// faithfully.
StatementInfo translateOracle(const QString &oracleSql, Dialect dialect);

} // namespace velto::db
