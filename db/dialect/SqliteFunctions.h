#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

namespace velto::db {

// Functions that translated statements call on SQLite. Dates are day numbers since 30/12/1899
// with the time as the fraction.
//   ORA_SYSDATE()                      local date and time now, to the second
//   ORA_TRUNC(n [, places])            a number cut toward zero
//   ORA_TRUNC_DATE(d [, 'DD'|'MM'|'YYYY'])  the day (month, year) a date falls in
//   ORA_TO_CHAR(x)                     text as it is; a number as Oracle writes it (5, .5)
//   ORA_TO_CHAR_NUM(n, format)         Oracle number format ('09' gives " 05")
//   ORA_TO_CHAR_DATE(d, format)        Oracle date format (DD, MM, YYYY, RRRR, HH24, MI, SS ...)
//   ORA_TO_DATE(text, format)          the day number of a text in that format
//   ORA_UPPER(x), ORA_LOWER(x)         case change of every letter, not only ASCII
//   ORA_LIKE_GLOB(pattern [, escape])  a LIKE pattern as the equivalent GLOB pattern
// NULL in gives NULL out. Registered on every connection the layer runs on, including a
// host's adopted one, and removed again when the layer lets go of a connection it does not
// own, so that the host never keeps pointers into this library after it is unloaded.
void registerSqliteDialectFunctions(sqlite3 *db);
void unregisterSqliteDialectFunctions(sqlite3 *db);

// The formatting behind the functions above.
QString formatOracleNumber(double value, const QString &format);
QString formatOracleDate(const QDateTime &value, const QString &format);
bool parseOracleDate(const QString &text, const QString &format, QDateTime *result);

} // namespace velto::db
