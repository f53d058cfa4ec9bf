#pragma once

struct sqlite3;

namespace velto::db {

// Functions that translated statements call on SQLite (date formatting, TRUNC, ...).
// Registered on every connection the layer runs on, including a host's adopted one, and
// removed again when the layer lets go of a connection it does not own, so that the host
// never keeps pointers into this library after it is unloaded.
void registerSqliteDialectFunctions(sqlite3 *db);
void unregisterSqliteDialectFunctions(sqlite3 *db);

} // namespace velto::db
