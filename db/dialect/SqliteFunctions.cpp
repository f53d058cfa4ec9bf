// The SQLite functions that translated statements call: the registration, the argument and
// result helpers they share, and the conversions (TO_CHAR, TO_DATE, TRUNC of a date, the case of
// letters, LIKE as GLOB). Text, number and date functions have files of their own.
#include "SqliteFunctions.h"

#include "SqliteFunctionSupport.h"

#include "../Types.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velto::db {

namespace sqlitefn {

// Gives SQLite the Oracle functions that translated statements call, with helpers that read
// arguments and set results. Dates travel as day numbers, the fraction being the time of day, and
// text is converted where Oracle would do so implicitly. Each function first settles NULL, then
// converts its arguments through a helper that sets the error itself and returns false, and on
// false returns at once. The table kFunctions ties names and argument counts to the code;
// registering and unregistering both walk it, so a new function needs a row there and nothing else
// in either loop.
QString argText(sqlite3_value *v)
{
    // The length comes from SQLite, so a zero byte inside the text does not cut it short. NULL
    // gives a null pointer and length 0, hence an empty string; callers that must tell the two
    // apart test isNull first.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    // SQLite copies the message, so the local buffer is enough.
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

bool isNumeric(sqlite3_value *v)
{
    // This is the storage type: the text '12' is not numeric here and goes through the text
    // conversions of numberArg or dateArg.
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString numberText(double value)
{
    // Whole values are printed as integers, which avoids an exponent; the limit also keeps the
    // cast well inside 64 bits.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 becomes 0.3 and then .3, and
    // -0.25 becomes -.25.
    QString s = QString::number(value, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString valueText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        // Read as a 64-bit integer and not as a double, which would lose digits above 2^53.
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return argText(v);
    }
}

bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double *value)
{
    if (isNumeric(v)) {
        *value = sqlite3_value_double(v);
        return true;
    }
    // Oracle reads a text as a number when it is one: blanks around it, a sign, digits with a
    // decimal point, an exponent.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    // NULL and blobs become an empty text, which fails the pattern, so a caller that wants NULL
    // for NULL must test it before.
    const QString text = sqlite3_value_type(v) == SQLITE_TEXT ? argText(v) : QString();
    bool ok = false;
    if (number.match(text).hasMatch())
        *value = text.trimmed().toDouble(&ok);
    // When nothing was converted, ok is false and *value, which may be unset, is not read. A text
    // like 1e400 matches the pattern but is too large for a double and ends here too.
    if (!ok || !std::isfinite(*value)) {
        resultError(ctx, QStringLiteral("ORA-01722: invalid number: \"%1\"").arg(text));
        return false;
    }
    return true;
}

void resultNumber(sqlite3_context *ctx, double value)
{
    // Below 2^53 a whole double is exact, so 3.0 can go back as the integer 3 without loss.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        sqlite3_result_int64(ctx, qint64(value));
    else
        sqlite3_result_double(ctx, value);
}

bool checkedDays(sqlite3_context *ctx, sqlite3_value *v, double *days)
{
    *days = sqlite3_value_double(v);
    // The caller must have checked isNumeric: sqlite3_value_double would quietly read a text as
    // its leading digits or 0.
    if (isDayNumberInRange(*days))
        return true;
    resultError(ctx, dateOutOfRangeMessage());
    return false;
}

QDateTime naiveFromDays(double days)
{
    // The time is the size of the fraction, also for negative day numbers: 0.75 gives 64800000 ms
    // or 18:00, and -1.25 gives 06:00. The remainder is needed because a fraction just under 1 can
    // round up to a full day, which QTime would not accept.
    const qint64 ms = std::llround(std::fabs(days - std::trunc(days)) * 86400000.0) % 86400000;
    return QDateTime(dateFromDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

bool dateArg(sqlite3_context *ctx, sqlite3_value *v, QDateTime *value)
{
    if (isNumeric(v)) {
        double days = 0;
        if (!checkedDays(ctx, v, &days))
            return false;
        *value = naiveFromDays(days);
        return true;
    }
    // NULL would arrive here as an empty text, so callers test for it first.
    const QString text = argText(v).trimmed();
    QDateTime parsed;
    // The format with a time is tried first, the date alone when that fails.
    if (parseOracleDate(text, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), &parsed)
        || parseOracleDate(text, QStringLiteral("DD/MM/YYYY"), &parsed)) {
        *value = QDateTime(parsed.date(), parsed.time(), Qt::UTC);
        return true;
    }
    resultError(ctx, QStringLiteral("ORA-01858: \"%1\" is not a date in the format DD/MM/YYYY").arg(text));
    return false;
}

void resultDate(sqlite3_context *ctx, const QDateTime &value)
{
    // The fields are rebuilt without the UTC mark before toDays, the same kind of value as
    // oraSysdate passes.
    const double days = toDays(QDateTime(value.date(), value.time()));
    // An invalid date is reported as out of range too, so no number computed from it reaches the
    // statement.
    if (!value.date().isValid() || !isDayNumberInRange(days)) {
        resultError(ctx, dateOutOfRangeMessage());
        return;
    }
    sqlite3_result_double(ctx, days);
}

} // namespace sqlitefn

using namespace sqlitefn;

namespace {

void oraSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The clock is read once, so date and time belong together even at midnight. The fraction of
    // the second is dropped, as an Oracle DATE has none.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime seconds(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    sqlite3_result_double(ctx, toDays(seconds));
}

void oraTruncDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // argc is tested before argv[1] is touched, since the function is registered with one and with
    // two arguments.
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime value;
    if (!dateArg(ctx, argv[0], &value))
        return;
    QDate d = value.date();
    // Without a format just the time goes. With one, 17/08/2023 14:30 becomes 01/08/2023 for MM
    // and 01/01/2023 for YYYY.
    if (argc > 1) {
        const QString f = argText(argv[1]).toUpper();
        if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
            d = QDate(d.year(), d.month(), 1);
        else if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY")
                 || f == QLatin1String("Y") || f == QLatin1String("RRRR"))
            d = QDate(d.year(), 1, 1);
        else if (f != QLatin1String("DD") && f != QLatin1String("DDD") && f != QLatin1String("J")) {
            // Refused with an error, so that a format not handled here does not pass for a cut to
            // the day.
            sqlite3_result_error(ctx, "TRUNC: unsupported date format", -1);
            return;
        }
    }
    // d carries no time, so the result is the start of that day.
    sqlite3_result_double(ctx, toDays(d));
}

void oraToChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Text and whole numbers read the same in both dialects: no conversion for the common case.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_TEXT:
        sqlite3_result_value(ctx, argv[0]);
        return;
    case SQLITE_INTEGER: {
        // The longest 64-bit integer takes 20 characters with its sign, so 32 bytes are enough.
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(sqlite3_value_int64(argv[0])));
        sqlite3_result_text(ctx, buffer, n, SQLITE_TRANSIENT);
        return;
    }
    default:
        resultText(ctx, valueText(argv[0]));
    }
}

// Oracle's format for a whole number and a format made only of 9s and 0s: a sign position,
// then the digits, leading zeros from the first 0 of the format on, "#"s when too wide.
// False when the format has anything else.
bool formatDigitsOnly(qint64 value, const char *format, std::string *out)
{
    const std::size_t n = std::strlen(format);
    // An empty or very long format is left to the general path.
    if (n == 0 || n > 30)
        return false;
    // n stands for "no 0 in the format", so the test i >= firstZero below then fails at every
    // position.
    std::size_t firstZero = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (format[i] == '0' && firstZero == n)
            firstZero = i;
        else if (format[i] != '0' && format[i] != '9')
            return false;
    }
    // The sign is dropped here and put back at the end. The caller keeps the value under 1e15, so
    // negating it cannot overflow.
    const std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() > n) {
        // One # more than the format has digits, for the sign position: 1234 with 999 gives ####.
        out->assign(n + 1, '#');
        return true;
    }
    // Filled by distance from the right: 42 with 000000 gives 000042, and 5 with 990 gives two
    // blanks and 5.
    std::string body(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t fromRight = n - 1 - i;
        if (fromRight < digits.size())
            body[i] = digits[digits.size() - 1 - fromRight];
        else if (i >= firstZero)
            body[i] = '0';
    }
    *out = ' ' + body;
    // The minus goes right before the first character that is not blank: -7 with 999 gives two
    // blanks, then -7. There is at least one digit, and the blank put in front leaves room even
    // when the body is full.
    if (value < 0)
        (*out)[out->find_first_not_of(' ') - 1] = '-';
    return true;
}

void oraToCharNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Whole numbers with a digits-only format (the loading number's '000000') are formatted
    // without going through text conversions; everything else takes the general path.
    const char *format = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const double value = sqlite3_value_double(argv[0]);
    std::string fast;
    // The order matters: the size is checked before the cast to qint64, and a value with a
    // fraction such as 12.5 does not get this far.
    if (format && value == std::trunc(value) && std::fabs(value) < 1e15
        && formatDigitsOnly(qint64(value), format, &fast)) {
        sqlite3_result_text(ctx, fast.data(), int(fast.size()), SQLITE_TRANSIENT);
        return;
    }
    const QString text = formatOracleNumber(value, argText(argv[1]));
    // A null string from the formatter means that it could not use the format.
    if (text.isNull())
        resultError(ctx, QStringLiteral("TO_CHAR format \"%1\" is not a valid number format").arg(argText(argv[1])));
    else
        resultText(ctx, text);
}

// A date format taken apart, with the outcome of the parsing. Once handed to SQLite as auxiliary
// data of argument 1, SQLite owns it and frees it through the deleter given there.
struct DateFormatCache {
    std::vector<DateFormatElement> elements;
    bool valid = false;
};

void oraToCharDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!isNumeric(argv[0])) {   // a date kept as text passes as it is
        resultText(ctx, argText(argv[0]));
        return;
    }
    double days = 0;
    // The range is checked before both paths below, which also keeps the year within the small
    // buffer of the direct one.
    if (!checkedDays(ctx, argv[0], &days))
        return;
    // The session's date format, asked for on every row of a report: formatted directly.
    const char *format = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    // On output YYYY and RRRR both print the four digits of the year, so they share this path.
    if (format && (std::strcmp(format, "DD/MM/YYYY") == 0 || std::strcmp(format, "DD/MM/RRRR") == 0)) {
        const QDate d = dateFromDays(days);
        char buffer[16];
        const int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day(), d.month(), d.year());
        sqlite3_result_text(ctx, buffer, n, SQLITE_TRANSIENT);
        return;
    }
    // Other formats are taken apart once per statement, not once per row.
    auto *cache = static_cast<DateFormatCache *>(sqlite3_get_auxdata(ctx, 1));
    // Owns the new cache until it is handed over at the end. SQLite keeps such data just while the
    // argument is a constant of the statement; with a format that varies by row the lookup gives
    // null and the format is parsed again.
    std::unique_ptr<DateFormatCache> fresh;
    if (!cache) {
        fresh = std::make_unique<DateFormatCache>();
        fresh->valid = parseDateFormat(argText(argv[1]), &fresh->elements);
        cache = fresh.get();
    }
    if (cache->valid)
        resultText(ctx, formatOracleDate(naiveFromDays(days), cache->elements));
    else
        resultError(ctx, QStringLiteral("TO_CHAR format \"%1\" is not a valid date format").arg(argText(argv[1])));
    // Last: SQLite may free the cache within this call.
    if (fresh)
        sqlite3_set_auxdata(ctx, 1, fresh.release(), [](void *p) { delete static_cast<DateFormatCache *>(p); });
}

// Date arithmetic on day numbers: a result outside the dates' range is an error, as in Oracle.
void oraDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double days = 0;
    // Text and NULL skip the check and are returned unchanged below.
    if (isNumeric(argv[0]) && !checkedDays(ctx, argv[0], &days))
        return;
    // The argument itself is returned, so an integer day number stays an integer.
    sqlite3_result_value(ctx, argv[0]);
}

void oraToDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        // A number is a date already, so the format does not matter and the range check is all
        // that is left to do.
        oraDate(ctx, 1, argv);
        return;
    }
    QDateTime dt;
    if (!parseOracleDate(argText(argv[0]).trimmed(), argText(argv[1]), &dt)) {
        const QByteArray msg = QStringLiteral("TO_DATE: \"%1\" does not match the format \"%2\"")
                                   .arg(argText(argv[0]), argText(argv[1])).toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    sqlite3_result_double(ctx, toDays(dt));
}

// SQLite's own upper() by default changes ASCII letters alone; toUpper also turns é into É.
// Numbers are converted to text first, as Oracle does.
void oraUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, valueText(argv[0]).toUpper());
}

// The counterpart of oraUpper, with the same handling of NULL, numbers and accented letters.
void oraLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, valueText(argv[0]).toLower());
}

// Turns a LIKE pattern into one for GLOB, which tells upper from lower case as Oracle's LIKE does,
// while SQLite's LIKE by default ignores the case of ASCII letters.
void oraLikeGlob(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString escapeText = argc > 1 ? argText(argv[1]) : QString();
    // A missing, NULL or empty escape becomes a null QChar; of a longer one the first character
    // counts.
    resultText(ctx, likeToGlob(valueText(argv[0]), escapeText.isEmpty() ? QChar() : escapeText[0]));
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

// One row for each pair of name and argument count, since SQLite picks the function by both.
struct Function {
    const char *name;
    int argc;               // -1: any number
    Fn fn;                  // a scalar function, or an aggregate's step
    // Lets SQLite compute a call with constant arguments once. It must be false where equal
    // arguments can give different results, as with the clock.
    bool deterministic;
    void (*final)(sqlite3_context *) = nullptr;   // an aggregate's last step
};

// A function with optional arguments has a row for each count it takes, so that a call with any
// other count is refused when the statement is prepared.
const Function kFunctions[] = {
    {"ORA_SYSDATE", 0, oraSysdate, false},
    {"ORA_TRUNC", 1, oraTrunc, true},
    {"ORA_TRUNC", 2, oraTrunc, true},
    {"ORA_TRUNC_DATE", 1, oraTruncDate, true},
    {"ORA_TRUNC_DATE", 2, oraTruncDate, true},
    {"ORA_TO_CHAR", 1, oraToChar, true},
    {"ORA_TO_CHAR_NUM", 2, oraToCharNum, true},
    {"ORA_TO_CHAR_DATE", 2, oraToCharDate, true},
    {"ORA_TO_DATE", 2, oraToDate, true},
    {"ORA_DATE", 1, oraDate, true},
    {"ORA_UPPER", 1, oraUpper, true},
    {"ORA_LOWER", 1, oraLower, true},
    {"ORA_LIKE_GLOB", 1, oraLikeGlob, true},
    {"ORA_LIKE_GLOB", 2, oraLikeGlob, true},
    {"ORA_SUBSTR", 2, oraSubstr, true},
    {"ORA_SUBSTR", 3, oraSubstr, true},
    {"ORA_INSTR", 2, oraInstr, true},
    {"ORA_INSTR", 3, oraInstr, true},
    {"ORA_INSTR", 4, oraInstr, true},
    {"ORA_LPAD", 2, oraLpad, true},
    {"ORA_LPAD", 3, oraLpad, true},
    {"ORA_RPAD", 2, oraRpad, true},
    {"ORA_RPAD", 3, oraRpad, true},
    {"ORA_REPLACE", 3, oraReplace, true},
    {"ORA_TRANSLATE", 3, oraTranslate, true},
    {"ORA_INITCAP", 1, oraInitcap, true},
    {"ORA_CHR", 1, oraChr, true},
    {"ORA_LISTAGG", -1, oraListaggStep, true, oraListaggFinal},
    {"ORA_ROUND", 1, oraRound, true},
    {"ORA_ROUND", 2, oraRound, true},
    {"ORA_MOD", 2, oraMod, true},
    {"ORA_CEIL", 1, oraCeil, true},
    {"ORA_FLOOR", 1, oraFloor, true},
    {"ORA_SIGN", 1, oraSign, true},
    {"ORA_POWER", 2, oraPower, true},
    {"ORA_TO_NUMBER", 1, oraToNumber, true},
    {"ORA_ADD_MONTHS", 2, oraAddMonths, true},
    {"ORA_LAST_DAY", 1, oraLastDay, true},
    {"ORA_MONTHS_BETWEEN", 2, oraMonthsBetween, true},
    {"ORA_NEXT_DAY", 2, oraNextDay, true},
    {"ORA_EXTRACT", 2, oraExtract, true},
};

} // namespace

void registerSqliteDialectFunctions(sqlite3 *db)
{
    if (!db)
        return;
    for (const Function &f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // SQLite wants either a scalar function or a step with a final, not a mixture, so fn goes
        // to a different parameter in the two calls.
        if (f.final)
            sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, nullptr, f.fn, f.final, nullptr);
        else
            sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

// Passing null for all the callbacks removes a function. Name, argument count and encoding must be
// those used to register it, which walking the same table ensures.
void unregisterSqliteDialectFunctions(sqlite3 *db)
{
    if (!db)
        return;
    for (const Function &f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace velto::db
