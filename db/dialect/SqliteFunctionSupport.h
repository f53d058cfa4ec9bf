#pragma once

// Internal to the SQLite functions: reading their arguments and setting their results, and the
// functions each file defines, for the registration table.

#include <QDateTime>
#include <QString>

#include "OracleFormats.h"

#include <sqlite3.h>

namespace velto::db::sqlitefn {

QString argText(sqlite3_value *v);
void resultText(sqlite3_context *ctx, const QString &text);
void resultError(sqlite3_context *ctx, const QString &message);
bool isNumeric(sqlite3_value *v);
bool isNull(sqlite3_value *v);
// A number as Oracle writes it without a format: no trailing zeros, no leading zero before
// the decimal point.
QString numberText(double value);
// A value as text the way Oracle converts it implicitly (numbers as numberText).
QString valueText(sqlite3_value *v);
// A number argument: an integer or real as it is, a text when it reads as a number ("invalid
// number" otherwise, as Oracle's implicit conversion). False with the error set.
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double *value);
// A whole number as an integer result, anything else as a real.
void resultNumber(sqlite3_context *ctx, double value);
// A day number in the dates' range, or false with the error set.
bool checkedDays(sqlite3_context *ctx, sqlite3_value *v, double *days);
// A date-time taken apart only for its fields: built in UTC so that no time zone is consulted
// for every row a statement formats.
QDateTime naiveFromDays(double days);
// A date argument: a day number, or a text in the session's format DD/MM/YYYY [HH24:MI:SS].
// False with the error set (the result is left for NULL).
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, QDateTime *value);
// A date as its day number, or the dates' range error.
void resultDate(sqlite3_context *ctx, const QDateTime &value);

// Text: SqliteTextFunctions.cpp.
void oraSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraTranslate(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraInitcap(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraChr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraListaggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraListaggFinal(sqlite3_context *ctx);

// Numbers: SqliteNumberFunctions.cpp.
void oraRound(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraMod(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraCeil(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraFloor(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraSign(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraPower(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv);

// Dates: SqliteDateFunctions.cpp.
void oraAddMonths(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraLastDay(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraMonthsBetween(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraNextDay(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraExtract(sqlite3_context *ctx, int argc, sqlite3_value **argv);

} // namespace velto::db::sqlitefn
