// Oracle's number and date format models, its LIKE patterns as GLOB patterns, and the dates'
// range: the formatting that the SQLite functions and the translation share.
#include "OracleFormats.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto::db {

// Both bounds are exclusive so that the first and last days fit with any time of day. With the
// fraction counting away from zero, 18:00 on 01/01/0001 is -693593.75, which passes, while
// -693594.0 would already be the day before. NaN fails both comparisons and so is out of range.
bool isDayNumberInRange(double days)
{
    // 01/01/0001 is day -693593 and 31/12/9999 day 2958465; before the epoch the fraction
    // counts away from zero.
    return days > -693594.0 && days < 2958466.0;
}

QString dateOutOfRangeMessage()
{
    return QStringLiteral("Date out of range: the year must be between 1 and 9999");
}

// Normalises the model while counting its digit positions: FM is removed and kept as a flag, D
// becomes a point and G a comma, so the formatter has one spelling to handle. "FM9G990D00" gives
// fill, four integer digits, two decimals and the digits "9,990.00". On failure *result is left
// untouched.
bool parseNumberFormat(const QString &format, NumberFormat *result)
{
    NumberFormat f;
    qsizetype i = 0;
    if (format.size() >= 2 && format.left(2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
        f.fill = true;
        i = 2;
    }
    bool decimal = false;
    for (; i < format.size(); ++i) {
        const QChar c = format[i].toUpper();
        if (c == u'9' || c == u'0') {
            ++(decimal ? f.fracDigits : f.intDigits);
            f.digits += c;
        } else if (c == u'.' || c == u'D') {
            if (decimal)
                return false;
            decimal = true;
            f.digits += u'.';
        } else if (c == u',' || c == u'G') {
            // A group separator needs a digit before it and none after the decimal point.
            if (decimal || f.intDigits == 0)
                return false;
            f.digits += u',';
        } else {
            return false;
        }
    }
    // A model without a digit position, such as "", "FM" or ".", is refused.
    if (f.intDigits + f.fracDigits == 0)
        return false;
    *result = f;
    return true;
}

namespace {

// |value| with `places` decimals, rounded half away from zero on its shortest decimal form, as
// Oracle rounds its decimal numbers (2.345 gives 2.35, where the binary value would give 2.34).
QString roundedDigits(double value, int places)
{
    // Works on text so that the digits being rounded are the decimal ones. For 2.345 and two
    // places, keep is 4, the character there is "5", and the kept "2.34" becomes "2.35".
    QString s = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    qsizetype point = s.indexOf(u'.');
    // A whole number gets a point too, so that the position arithmetic below holds for it; the
    // point is removed at the end if no decimals follow.
    if (point < 0) {
        point = s.size();
        s += u'.';
    }
    const qsizetype keep = point + 1 + places;
    // The first dropped digit alone decides, which is enough for rounding half away from zero. The
    // sign plays no part, since the text is of the absolute value.
    const bool up = keep < s.size() && s[keep] >= u'5';
    if (s.size() < keep)
        s += QString(keep - s.size(), u'0');
    s.truncate(keep);
    // Carries leftwards over nines and across the point. 9.99 with one place is cut to "9.9",
    // turns into "0.0" with the carry still pending, and the "1" put in front makes "10.0".
    if (up) {
        qsizetype i = s.size() - 1;
        for (; i >= 0; --i) {
            if (s[i] == u'.')
                continue;
            if (s[i] == u'9') {
                s[i] = u'0';
                continue;
            }
            s[i] = QChar(s[i].unicode() + 1);
            break;
        }
        if (i < 0)
            s.prepend(u'1');
    }
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

} // namespace

// Gives a null string for a model that does not parse. To format many values with one model, parse
// it once and call the overload below.
QString formatOracleNumber(double value, const QString &format)
{
    NumberFormat f;
    return parseNumberFormat(format, &f) ? formatOracleNumber(value, f) : QString();
}

// A sign position precedes the digits; a value too wide for the format prints as "#"s.
QString formatOracleNumber(double value, const NumberFormat &format)
{
    const QString &f = format.digits;
    const int intDigits = format.intDigits;
    const int fracDigits = format.fracDigits;
    // Infinity and NaN have no digits to lay out, so they take the overflow form: one "#" for each
    // character of the model and one for the sign.
    if (!std::isfinite(value))
        return QString(f.size() + 1, u'#');
    int firstZero = -1;   // index among the integer digit positions
    int decimalAt = -1;
    // slot counts integer digit positions only, while i also counts group separators: in "9,990"
    // the 0 is at i = 4 but slot = 3. The output loop compares firstZero with its own slot, so the
    // two must count alike.
    for (qsizetype i = 0, slot = 0; i < f.size(); ++i) {
        if (f[i] == u'.')
            decimalAt = int(i);
        else if (decimalAt < 0 && (f[i] == u'0' || f[i] == u'9')) {
            if (f[i] == u'0' && firstZero < 0)
                firstZero = int(slot);
            ++slot;
        }
    }
    const bool negative = value < 0;
    const QString digits = roundedDigits(value, fracDigits);
    const qsizetype point = digits.indexOf(u'.');
    QString intPart = point < 0 ? digits : digits.left(point);
    const QString fracPart = point < 0 ? QString() : digits.mid(point + 1);
    // A lone zero before the point is dropped, so that the model decides whether it shows: 0.5
    // prints as ".50" with "9.99" and as "0.50" with "0.99".
    if (intPart == QLatin1String("0"))
        intPart.clear();
    // The width is checked after rounding, because rounding can add a digit: 9.99 in "9.9" becomes
    // 10.0, needs two integer positions and prints as "####".
    if (intPart.size() > intDigits)
        return QString(f.size() + 1, u'#');
    if (intPart.isEmpty() && fracDigits == 0 && intDigits > 0 && firstZero < 0)
        firstZero = intDigits - 1;   // zero still shows its last digit

    QString body;
    body.reserve(f.size() + 2);
    int slot = 0;   // integer digit positions written so far
    int fracSlot = 0;
    bool seenDecimal = false;
    bool started = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'9' || c == u'0') {
            if (!seenDecimal) {
                // Integer digits are aligned from the right. For 1234.5 in "9,990.00" the first
                // position has fromRight 4 and takes the "1", the last has fromRight 1 and takes
                // the "4", giving "1,234.50" before the sign position is added.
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
        } else if (c == u'.') {
            seenDecimal = true;
            body += u'.';
        } else {
            // A separator with no digit before it becomes a blank, so 12 in "9,999" shows no stray
            // comma and keeps its width.
            body += started ? u',' : u' ';
        }
    }
    // body still has one character for each character of the model here, so the index i matches
    // the end of body as both shrink. 1.5 in "FM990.99" loses one zero and ends as "1.5"; 2 ends
    // as "2.", with the point kept.
    if (format.fill) {
        // Fill mode drops the zeros that 9s after the point would print, and still shows a
        // digit for zero.
        for (qsizetype i = f.size() - 1; i > decimalAt && decimalAt >= 0 && f[i] == u'9' && body.endsWith(u'0'); --i)
            body.chop(1);
        // Zero in "FM9.99" has been reduced to a bare point by now; the inserted digit makes it
        // "0.".
        if (std::none_of(body.cbegin(), body.cend(), [](QChar c) { return c.isDigit(); })) {
            const qsizetype at = body.indexOf(u'.');
            body.insert(at < 0 ? body.size() : at, u'0');
        }
    }
    // The minus goes directly before the first digit or point, not at the left edge: -5 in "999"
    // gives "  -5", as wide as the "   5" of the positive value.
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
    // Trimming comes last, since it must also remove the blank that stands for a plus sign.
    if (format.fill)
        body = body.trimmed();
    return body;
}

namespace {

struct DateToken {
    // In upper case, because it is matched against the upper-cased format.
    const char *name;
    // Spellings that print alike share a kind, such as YYYY and RRRR. parseOracleDate goes by the
    // name instead, because those two read a short year differently.
    DateFormatElement::Kind kind;
};

// Date format elements, longest first so that YYYY wins over YY.
const DateToken kDateTokens[] = {
    {"YYYY", DateFormatElement::Kind::Year},     {"RRRR", DateFormatElement::Kind::Year},
    {"HH24", DateFormatElement::Kind::Hour24},   {"HH12", DateFormatElement::Kind::Hour12},
    {"MONTH", DateFormatElement::Kind::MonthName}, {"MON", DateFormatElement::Kind::MonthAbbr},
    {"YY", DateFormatElement::Kind::Year2},      {"RR", DateFormatElement::Kind::Year2},
    {"MM", DateFormatElement::Kind::Month},      {"DD", DateFormatElement::Kind::Day},
    {"HH", DateFormatElement::Kind::Hour12},     {"MI", DateFormatElement::Kind::Minute},
    {"SS", DateFormatElement::Kind::Second},     {"AM", DateFormatElement::Kind::Meridian},
    {"PM", DateFormatElement::Kind::Meridian},
};

const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// A view, not a copy of the rest of the format: long formats stay linear.
const DateToken *dateTokenAt(const QString &upper, qsizetype i)
{
    const QStringView rest = QStringView(upper).mid(i);
    // The first match wins, so a new element must stand before any shorter one that begins it, as
    // HH24 does before HH and MONTH before MON.
    for (const DateToken &t : kDateTokens)
        if (rest.startsWith(QLatin1String(t.name)))
            return &t;
    return nullptr;
}

// These characters may stand in a format without quotes and are printed unchanged. Other literal
// text has to be in double quotes, or parseDateFormat refuses it.
bool isFormatPunctuation(QChar c)
{
    return c == u' ' || c == u'-' || c == u'/' || c == u',' || c == u'.' || c == u';' || c == u':';
}

} // namespace

// Splits a format into elements that can be used for many dates: DD "de" MM becomes a day, the
// text " de " and a month. On failure *result is unchanged, and *bad, if given, receives the piece
// that was not understood.
bool parseDateFormat(const QString &format, std::vector<DateFormatElement> *result, QString *bad)
{
    const QString upper = format.toUpper();
    std::vector<DateFormatElement> out;
    bool fill = false;
    // Neighbouring pieces of literal text are joined into one element.
    const auto text = [&out](QStringView t) {
        if (out.empty() || out.back().kind != DateFormatElement::Kind::Text)
            out.emplace_back();
        out.back().text += t;
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        // Quotes are handled before the elements, so that letters inside them are not read as
        // such. The text is taken from format, not upper, to keep its case.
        if (c == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            if (end < 0) {
                if (bad)
                    *bad = format.mid(i);
                return false;
            }
            text(QStringView(format).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (isFormatPunctuation(c)) {
            text(QStringView(format).mid(i, 1));
            ++i;
            continue;
        }
        // FM yields no element of its own; each later element records the mode in force.
        // "FMDD/FMMM" prints 5 March as "5/03".
        if (QStringView(upper).mid(i).startsWith(QLatin1String("FM"))) {
            fill = !fill;   // Oracle's FM switches fill mode on and off again
            i += 2;
            continue;
        }
        const DateToken *tok = dateTokenAt(upper, i);
        if (!tok) {
            if (bad) {
                // Reports a whole run of letters, "XYZ" rather than "X", but a single character
                // when it is not a letter.
                qsizetype j = i + 1;
                while (c.isLetter() && j < format.size() && format[j].isLetter())
                    ++j;
                *bad = format.mid(i, j - i);
            }
            return false;
        }
        DateFormatElement e;
        e.kind = tok->kind;
        e.fill = fill;
        // Names take their case from the first two letters, as Oracle's do.
        if (format[i].isLower())
            e.letters = DateFormatElement::Case::Lower;
        else if (i + 1 < format.size() && format[i + 1].isLower())
            e.letters = DateFormatElement::Case::Capital;
        out.push_back(e);
        i += qsizetype(std::strlen(tok->name));
    }
    *result = std::move(out);
    return true;
}

QString formatOracleDate(const QDateTime &value, const QString &format)
{
    std::vector<DateFormatElement> elements;
    return parseDateFormat(format, &elements) ? formatOracleDate(value, elements) : QString();
}

QString formatOracleDate(const QDateTime &value, const std::vector<DateFormatElement> &format)
{
    using Kind = DateFormatElement::Kind;
    // An invalid date gives a null string, and the month lookups below can rely on a month from 1
    // to 12.
    if (!value.date().isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const auto number = [&out](int v, int width, bool fill) {
        out += fill ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    };
    const auto name = [&out](QString text, DateFormatElement::Case letters) {
        if (letters == DateFormatElement::Case::Lower)
            text = text.toLower();
        else if (letters == DateFormatElement::Case::Capital)
            text = text.left(1) + text.mid(1).toLower();
        out += text;
    };
    for (const DateFormatElement &e : format) {
        switch (e.kind) {
        case Kind::Text:
            out += e.text;
            break;
        case Kind::Year:
            number(d.year(), 4, e.fill);
            break;
        case Kind::Year2:
            number(d.year() % 100, 2, e.fill);
            break;
        case Kind::Month:
            number(d.month(), 2, e.fill);
            break;
        case Kind::MonthName: {
            QString month = QLatin1String(kMonths[d.month() - 1]);
            // Padding keeps columns after the name aligned: MAY is followed by six blanks.
            if (!e.fill)
                month = month.leftJustified(9);   // as wide as the longest name
            name(month, e.letters);
            break;
        }
        case Kind::MonthAbbr:
            name(QLatin1String(kMonths[d.month() - 1]).left(3), e.letters);
            break;
        case Kind::Day:
            number(d.day(), 2, e.fill);
            break;
        case Kind::Hour24:
            number(t.hour(), 2, e.fill);
            break;
        case Kind::Hour12:
            // Midnight and noon both print as 12, and 15 as 3.
            number(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, e.fill);
            break;
        case Kind::Minute:
            number(t.minute(), 2, e.fill);
            break;
        case Kind::Second:
            number(t.second(), 2, e.fill);
            break;
        case Kind::Meridian:
            // The time decides between AM and PM, whichever of them the format names. Mixed case
            // such as "Am" prints in capitals.
            name(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"),
                 e.letters == DateFormatElement::Case::Lower ? e.letters : DateFormatElement::Case::Upper);
            break;
        }
    }
    return out;
}

// Walks the format with i and the text with p side by side. Elements read digits at p, and the
// parts are only checked together at the end. On failure *result is left untouched.
bool parseOracleDate(const QString &text, const QString &format, QDateTime *result)
{
    const QString upper = format.toUpper();
    // Parts that the format does not mention keep these values. The date is day 0 of the day count
    // used by isDayNumberInRange, so a format with only a time gives a day number below 1.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool pm = false, twelve = false;
    qsizetype i = 0, p = 0;
    // Reads up to maxWidth digits and accepts fewer, so "5/3/2024" fits DD/MM/YYYY; the limit is
    // what separates the parts of "05032024". Fails if no digit stands at p.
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
        if (QStringView(upper).mid(i).startsWith(QLatin1String("FM"))) {
            i += 2;
            continue;
        }
        const DateToken *tok = dateTokenAt(upper, i);
        // A separator in the format skips one character of the text unless that is a digit.
        // Separators thus need not be the same, and may be absent: "05032024" also fits
        // DD/MM/YYYY.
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
            // Two-digit years below 50 fall in the 2000s and the others in the 1900s: 49 is 2049
            // and 50 is 1950. If no digits were read, the adjusted year is discarded by the check
            // of ok below.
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
            // p can pass the end of the text here; the later reads compare it with the size first.
            p += 2;
        } else {
            // Reached by MONTH and MON, which can be printed but not read.
            return false;
        }
        if (!ok)
            return false;
        i += name.size();
    }
    // Applied after the loop because AM or PM may stand before or after the hour. 12 AM becomes 0,
    // 12 PM stays 12 and 3 PM becomes 15.
    if (twelve)
        hour = hour % 12 + (pm ? 12 : 0);
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // Catches values that have the right number of digits but do not exist, such as 31/02 or
    // minute 75.
    if (!d.isValid() || !t.isValid())
        return false;
    *result = QDateTime(d, t);
    return true;
}

// With "\" as the escape, "50\%_*" becomes "50%?[*]": the escaped % is plain text, _ matches one
// character, and * loses its GLOB meaning. A null escape means that the pattern has none.
QString likeToGlob(const QString &pattern, QChar escape)
{
    QString out;
    out.reserve(pattern.size() + 8);
    // GLOB has no escape character, so its special characters are made literal by a bracket set of
    // one.
    const auto literal = [&out](QChar c) {
        if (c == u'*' || c == u'?' || c == u'[')
            out += u'[' + QString(c) + u']';
        else
            out += c;
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Tested before the wildcards, so that an escaped % or _ does not reach them. An escape
        // character at the very end has nothing to escape and is handled like any other character.
        if (!escape.isNull() && c == escape && i + 1 < pattern.size())
            literal(pattern[++i]);
        else if (c == u'%')
            out += u'*';
        else if (c == u'_')
            out += u'?';
        else
            literal(c);
    }
    return out;
}

} // namespace velto::db
