#pragma once

#include "OracleFormats.h"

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
//   ORA_DATE(d)                        d itself, or an error when it is outside the dates' range
//   ORA_TO_DATE(text, format)          the day number of a text in that format
//   ORA_UPPER(x), ORA_LOWER(x)         case change of every letter, not only ASCII
//   ORA_LIKE_GLOB(pattern [, escape])  a LIKE pattern as the equivalent GLOB pattern
// and Oracle's functions of the same names with Oracle's meaning, where SQLite has none or one
// that means something else (SqliteTextFunctions.cpp, SqliteNumberFunctions.cpp,
// SqliteDateFunctions.cpp): ORA_SUBSTR, ORA_INSTR, ORA_LPAD, ORA_RPAD, ORA_REPLACE,
// ORA_TRANSLATE, ORA_INITCAP, ORA_CHR, ORA_ROUND, ORA_MOD, ORA_CEIL, ORA_FLOOR, ORA_SIGN,
// ORA_POWER, ORA_TO_NUMBER, ORA_ADD_MONTHS, ORA_LAST_DAY, ORA_MONTHS_BETWEEN,
// ORA_NEXT_DAY(d, weekday 0-6 from Sunday), ORA_EXTRACT(d, 'YEAR'|'MONTH'|'DAY'), and the
// aggregate ORA_LISTAGG(value, delimiter, flags, key, ...) (flags: 1 descending, 2 NULLs
// first), which sorts as LISTAGG ... WITHIN GROUP does; SQLite's group_concat takes no order
// before 3.44. Texts that are dates are read in the format DD/MM/YYYY.
// NULL in gives NULL out. A date outside the dates' range, or a format that is not valid, is
// an error. Registered on every connection the layer runs on, including a
// host's adopted one, and removed again when the layer lets go of a connection it does not
// own, so that the host never keeps pointers into this library after it is unloaded.
void registerSqliteDialectFunctions(sqlite3 *db);
void unregisterSqliteDialectFunctions(sqlite3 *db);

} // namespace velto::db
