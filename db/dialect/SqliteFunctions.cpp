#include "SqliteFunctions.h"

#include "../Types.h"

#include <QDateTime>

#include <cstdio>
#include <cstring>
#include <string>
#include <QString>

#include <sqlite3.h>

#include <cmath>

namespace velto::db {

namespace {

QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// A number as Oracle writes it without a format: no trailing zeros, no leading zero before
// the decimal point.
QString numberText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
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
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return argText(v);
    }
}

} // namespace

// Oracle's numeric format model, for the elements the library uses: 9 and 0 digits, the
// group and decimal separators (",", "G", ".", "D") and FM. A sign position precedes the
// digits; a value too wide for the format prints as "#".
QString formatOracleNumber(double value, const QString &format)
{
    QString f = format.toUpper();
    bool fm = false;
    if (f.startsWith(QLatin1String("FM"))) {
        fm = true;
        f.remove(0, 2);
    }
    int decimalAt = -1;
    int intDigits = 0;
    int fracDigits = 0;
    int firstZero = -1;   // index among the integer digit positions
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'.' || c == u'D') {
            decimalAt = int(i);
        } else if (c == u'9' || c == u'0') {
            if (decimalAt < 0) {
                if (c == u'0' && firstZero < 0)
                    firstZero = intDigits;
                ++intDigits;
            } else {
                ++fracDigits;
            }
        }
    }
    const bool negative = value < 0;
    const QString digits = QString::number(std::fabs(value), 'f', fracDigits);
    const qsizetype point = digits.indexOf(u'.');
    QString intPart = point < 0 ? digits : digits.left(point);
    const QString fracPart = point < 0 ? QString() : digits.mid(point + 1);
    if (intPart == QLatin1String("0"))
        intPart.clear();
    if (intPart.size() > intDigits)
        return QString(f.size() + 1, u'#');
    if (intPart.isEmpty() && fracDigits == 0 && intDigits > 0 && firstZero < 0)
        firstZero = intDigits - 1;   // zero still shows its last digit

    QString body;
    int slot = 0;   // integer digit positions written so far
    int fracSlot = 0;
    bool seenDecimal = false;
    bool started = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'9' || c == u'0') {
            if (!seenDecimal) {
                const int fromRight = intDigits - slot;   // 1-based position from the right
                QChar out = u' ';
                if (fromRight <= intPart.size()) {
                    out = intPart[intPart.size() - fromRight];
                    started = true;
                } else if (firstZero >= 0 && slot >= firstZero) {
                    out = u'0';
                    started = true;
                }
                body += out;
                ++slot;
            } else {
                body += fracSlot < fracPart.size() ? fracPart[fracSlot] : QChar(u'0');
                ++fracSlot;
            }
        } else if (c == u'.' || c == u'D') {
            seenDecimal = true;
            body += u'.';
        } else if (c == u',' || c == u'G') {
            body += started ? u',' : u' ';
        } else {
            body += c;
        }
    }
    const qsizetype firstNonBlank = [&] {
        for (qsizetype i = 0; i < body.size(); ++i)
            if (body[i] != u' ')
                return i;
        return body.size();
    }();
    if (negative)
        body.insert(firstNonBlank, u'-');
    else
        body.prepend(u' ');
    if (fm)
        body = body.trimmed();
    return body;
}

namespace {

struct DateToken {
    const char *name;
    int width;
};

// Date format elements, longest first so that YYYY wins over YY.
const DateToken kDateTokens[] = {
    {"YYYY", 4}, {"RRRR", 4}, {"HH24", 2}, {"HH12", 2}, {"MONTH", 0}, {"MON", 3}, {"YY", 2}, {"RR", 2},
    {"MM", 2}, {"DD", 2}, {"HH", 2}, {"MI", 2}, {"SS", 2}, {"AM", 2}, {"PM", 2},
};

const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

const DateToken *dateTokenAt(const QString &upper, qsizetype i)
{
    for (const DateToken &t : kDateTokens)
        if (upper.mid(i).startsWith(QLatin1String(t.name)))
            return &t;
    return nullptr;
}

} // namespace

QString formatOracleDate(const QDateTime &value, const QString &format)
{
    const QString upper = format.toUpper();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    qsizetype i = 0;
    while (i < upper.size()) {
        if (upper[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (upper.mid(i).startsWith(QLatin1String("FM"))) {
            i += 2;
            continue;
        }
        const DateToken *tok = dateTokenAt(upper, i);
        if (!tok) {
            out += format[i++];
            continue;
        }
        const QLatin1String name(tok->name);
        const auto pad = [](int v, int w) { return QStringLiteral("%1").arg(v, w, 10, QLatin1Char('0')); };
        if (name == QLatin1String("YYYY") || name == QLatin1String("RRRR"))
            out += pad(d.year(), 4);
        else if (name == QLatin1String("YY") || name == QLatin1String("RR"))
            out += pad(d.year() % 100, 2);
        else if (name == QLatin1String("MM"))
            out += pad(d.month(), 2);
        else if (name == QLatin1String("MONTH"))
            out += QLatin1String(kMonths[d.month() - 1]);
        else if (name == QLatin1String("MON"))
            out += QLatin1String(kMonths[d.month() - 1]).left(3);
        else if (name == QLatin1String("DD"))
            out += pad(d.day(), 2);
        else if (name == QLatin1String("HH24"))
            out += pad(t.hour(), 2);
        else if (name == QLatin1String("HH") || name == QLatin1String("HH12"))
            out += pad(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
        else if (name == QLatin1String("MI"))
            out += pad(t.minute(), 2);
        else if (name == QLatin1String("SS"))
            out += pad(t.second(), 2);
        else
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        i += name.size();
    }
    return out;
}

bool parseOracleDate(const QString &text, const QString &format, QDateTime *result)
{
    const QString upper = format.toUpper();
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool pm = false, twelve = false;
    qsizetype i = 0, p = 0;
    const auto number = [&](int maxWidth, int *out) {
        qsizetype j = p;
        while (j < text.size() && j - p < maxWidth && text[j].isDigit())
            ++j;
        if (j == p)
            return false;
        *out = text.mid(p, j - p).toInt();
        p = j;
        return true;
    };
    while (i < upper.size()) {
        const DateToken *tok = dateTokenAt(upper, i);
        if (!tok) {
            if (p < text.size() && !text[p].isDigit())
                ++p;
            ++i;
            continue;
        }
        const QLatin1String name(tok->name);
        bool ok = true;
        if (name == QLatin1String("YYYY") || name == QLatin1String("RRRR")) {
            ok = number(4, &year);
            if (ok && name == QLatin1String("RRRR") && year < 100)
                year += year < 50 ? 2000 : 1900;
        } else if (name == QLatin1String("YY") || name == QLatin1String("RR")) {
            ok = number(2, &year);
            year += year < 50 ? 2000 : 1900;
        } else if (name == QLatin1String("MM")) {
            ok = number(2, &month);
        } else if (name == QLatin1String("DD")) {
            ok = number(2, &day);
        } else if (name == QLatin1String("HH24")) {
            ok = number(2, &hour);
        } else if (name == QLatin1String("HH") || name == QLatin1String("HH12")) {
            ok = number(2, &hour);
            twelve = true;
        } else if (name == QLatin1String("MI")) {
            ok = number(2, &minute);
        } else if (name == QLatin1String("SS")) {
            ok = number(2, &second);
        } else if (name == QLatin1String("AM") || name == QLatin1String("PM")) {
            pm = text.mid(p, 2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
            p += 2;
        } else {
            return false;
        }
        if (!ok)
            return false;
        i += name.size();
    }
    if (twelve)
        hour = hour % 12 + (pm ? 12 : 0);
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return false;
    *result = QDateTime(d, t);
    return true;
}

namespace {

// A date-time taken apart only for its fields: built in UTC so that no time zone is consulted
// for every row a statement formats.
QDateTime naiveFromDays(double days)
{
    const qint64 ms = std::llround(std::fabs(days - std::trunc(days)) * 86400000.0) % 86400000;
    return QDateTime(dateFromDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

void oraSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime seconds(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    sqlite3_result_double(ctx, toDays(seconds));
}

void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc == 1 || sqlite3_value_int(argv[1]) >= 0)) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const double scale = std::pow(10.0, places);
    const double r = std::trunc(v * scale) / scale;
    if (places <= 0 && std::fabs(r) < 9e15)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}

void oraTruncDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!isNumeric(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDate d = dateFromDays(sqlite3_value_double(argv[0]));
    if (argc > 1) {
        const QString f = argText(argv[1]).toUpper();
        if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
            d = QDate(d.year(), d.month(), 1);
        else if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY")
                 || f == QLatin1String("Y") || f == QLatin1String("RRRR"))
            d = QDate(d.year(), 1, 1);
        else if (f != QLatin1String("DD") && f != QLatin1String("DDD") && f != QLatin1String("J")) {
            sqlite3_result_error(ctx, "TRUNC: unsupported date format", -1);
            return;
        }
    }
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
    if (n == 0 || n > 30)
        return false;
    std::size_t firstZero = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (format[i] == '0' && firstZero == n)
            firstZero = i;
        else if (format[i] != '0' && format[i] != '9')
            return false;
    }
    const std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() > n) {
        out->assign(n + 1, '#');
        return true;
    }
    std::string body(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t fromRight = n - 1 - i;
        if (fromRight < digits.size())
            body[i] = digits[digits.size() - 1 - fromRight];
        else if (i >= firstZero)
            body[i] = '0';
    }
    *out = ' ' + body;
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
    if (format && value == std::trunc(value) && std::fabs(value) < 1e15
        && formatDigitsOnly(qint64(value), format, &fast)) {
        sqlite3_result_text(ctx, fast.data(), int(fast.size()), SQLITE_TRANSIENT);
        return;
    }
    resultText(ctx, formatOracleNumber(value, argText(argv[1])));
}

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
    // The session's date format, asked for on every row of a report: formatted directly.
    const char *format = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (format && (std::strcmp(format, "DD/MM/YYYY") == 0 || std::strcmp(format, "DD/MM/RRRR") == 0)) {
        const QDate d = dateFromDays(sqlite3_value_double(argv[0]));
        if (d.isValid() && d.year() > 0 && d.year() < 10000) {
            char buffer[16];
            const int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day(), d.month(), d.year());
            sqlite3_result_text(ctx, buffer, n, SQLITE_TRANSIENT);
            return;
        }
    }
    resultText(ctx, formatOracleDate(naiveFromDays(sqlite3_value_double(argv[0])), argText(argv[1])));
}

void oraToDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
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

void oraUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, valueText(argv[0]).toUpper());
}

void oraLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, valueText(argv[0]).toLower());
}

void oraLikeGlob(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = valueText(argv[0]);
    const QString escapeText = argc > 1 ? argText(argv[1]) : QString();
    const QChar escape = escapeText.isEmpty() ? QChar() : escapeText[0];
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!escape.isNull() && c == escape && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            out += (next == u'*' || next == u'?' || next == u'[') ? u'[' + QString(next) + u']' : QString(next);
        } else if (c == u'%') {
            out += u'*';
        } else if (c == u'_') {
            out += u'?';
        } else if (c == u'*' || c == u'?' || c == u'[') {
            out += u'[' + QString(c) + u']';
        } else {
            out += c;
        }
    }
    resultText(ctx, out);
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

struct Function {
    const char *name;
    int argc;
    Fn fn;
    bool deterministic;
};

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
    {"ORA_UPPER", 1, oraUpper, true},
    {"ORA_LOWER", 1, oraLower, true},
    {"ORA_LIKE_GLOB", 1, oraLikeGlob, true},
    {"ORA_LIKE_GLOB", 2, oraLikeGlob, true},
};

} // namespace

void registerSqliteDialectFunctions(sqlite3 *db)
{
    if (!db)
        return;
    for (const Function &f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

void unregisterSqliteDialectFunctions(sqlite3 *db)
{
    if (!db)
        return;
    for (const Function &f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace velto::db
