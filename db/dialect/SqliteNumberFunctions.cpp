// The SQLite functions behind Oracle's number functions. Oracle's numbers are decimal: ROUND
// and TRUNC work on a value's shortest decimal form (2.345 rounds to 2.35 although the binary
// double is a little less), halves round away from zero, MOD keeps the dividend's sign and
// MOD(m, 0) is m. Whole results come back as integers.
#include "SqliteFunctionSupport.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace velto::db::sqlitefn {

namespace {

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

// A decimal digit string plus one in its last place ("199" gives "200", "99" gives "100").
QString incremented(QString digits)
{
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
            continue;
        }
        digits[i] = QChar(digits[i].unicode() + 1);
        break;
    }
    if (i < 0)
        digits.prepend(u'1');
    return digits;
}

// `value` rounded half away from zero (or cut toward zero) to `places` decimals, which may be
// negative (tens, hundreds), on its shortest decimal form.
double decimalRound(double value, int places, bool cut)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    const QString s = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = s.indexOf(u'.');
    const qsizetype intLength = point < 0 ? s.size() : point;
    const QString digits = point < 0 ? s : s.left(point) + s.mid(point + 1);
    const qint64 keep = qint64(intLength) + places;   // digits that stay, from the left
    if (keep < 0)
        return 0;
    QString kept = digits.left(qsizetype(std::min<qint64>(keep, digits.size())));
    const bool up = !cut && keep < digits.size() && digits[qsizetype(keep)] >= u'5';
    if (kept.size() < keep)
        kept += QString(qsizetype(keep) - kept.size(), u'0');
    if (kept.isEmpty())
        kept = QStringLiteral("0");
    if (up)
        kept = incremented(kept);
    // kept is the result in units of 10^-places.
    QString text;
    if (places <= 0) {
        text = kept + QString(-places, u'0');
    } else {
        if (kept.size() <= places)
            kept.prepend(QString(places - kept.size() + 1, u'0'));
        text = kept.left(kept.size() - places) + u'.' + kept.right(places);
    }
    const double magnitude = text.toDouble();
    return value < 0 ? -magnitude : magnitude;
}

// The decimals of a value's shortest decimal form, or -1 when it has an exponent.
int decimalPlaces(double value)
{
    const QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = s.indexOf(u'.');
    return point < 0 ? 0 : int(s.size() - point - 1);
}

void roundOrCut(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool cut)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double places = 0;
    if (argc > 1) {
        if (!numberArg(ctx, argv[1], &places))
            return;
        places = std::trunc(places);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && places >= 0) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    double value = 0;
    if (!numberArg(ctx, argv[0], &value))
        return;
    // Past these, a double has no digits left to round.
    if (places > 400) {
        resultNumber(ctx, value);
        return;
    }
    resultNumber(ctx, decimalRound(value, int(std::max(places, -400.0)), cut));
}

} // namespace

// ROUND(n [, places]).
void oraRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrCut(ctx, argc, argv, false);
}

// TRUNC(n [, places]).
void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrCut(ctx, argc, argv, true);
}

// MOD(m, n): m - n * TRUNC(m / n), exact on decimal values; m when n is 0.
void oraMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 m = sqlite3_value_int64(argv[0]);
        const qint64 n = sqlite3_value_int64(argv[1]);
        sqlite3_result_int64(ctx, n == 0 ? m : n == -1 ? 0 : m % n);
        return;
    }
    double m = 0;
    double n = 0;
    if (!numberArg(ctx, argv[0], &m) || !numberArg(ctx, argv[1], &n))
        return;
    if (n == 0) {
        resultNumber(ctx, m);
        return;
    }
    // Both scaled to whole numbers when their decimals allow it: 0.3 and 0.1 leave 0, as decimals do.
    const int places = std::max(decimalPlaces(m), decimalPlaces(n));
    const double scale = std::pow(10.0, places);
    if (places <= 15 && std::fabs(m) * scale < 9e15 && std::fabs(n) * scale < 9e15) {
        const qint64 a = std::llround(m * scale);
        const qint64 b = std::llround(n * scale);
        resultNumber(ctx, decimalRound(double(a % b) / scale, places, false));
        return;
    }
    resultNumber(ctx, std::fmod(m, n));
}

// CEIL(n), FLOOR(n).
void oraCeil(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double v = 0;
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else if (numberArg(ctx, argv[0], &v))
        resultNumber(ctx, std::ceil(v));
}

void oraFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double v = 0;
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else if (numberArg(ctx, argv[0], &v))
        resultNumber(ctx, std::floor(v));
}

// SIGN(n): -1, 0 or 1.
void oraSign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double v = 0;
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else if (numberArg(ctx, argv[0], &v))
        sqlite3_result_int(ctx, v > 0 ? 1 : v < 0 ? -1 : 0);
}

// POWER(m, n): a negative m takes only whole exponents.
void oraPower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double m = 0;
    double n = 0;
    if (!numberArg(ctx, argv[0], &m) || !numberArg(ctx, argv[1], &n))
        return;
    if (m < 0 && n != std::trunc(n)) {
        resultError(ctx, QStringLiteral("ORA-01428: argument '%1' is out of range").arg(numberText(m)));
        return;
    }
    if (m == 0 && n < 0) {
        resultError(ctx, QStringLiteral("ORA-01476: divisor is equal to zero"));
        return;
    }
    const double r = std::pow(m, n);
    if (!std::isfinite(r)) {
        resultError(ctx, QStringLiteral("ORA-01426: numeric overflow"));
        return;
    }
    resultNumber(ctx, r);
}

// TO_NUMBER(text): a text that is not a number is an error, never 0.
void oraToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double v = 0;
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else if (numberArg(ctx, argv[0], &v))
        resultNumber(ctx, v);
}

} // namespace velto::db::sqlitefn
