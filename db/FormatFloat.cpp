/*
 * Formats numbers by a picture of ';' sections for positive, negative and zero values.
 * formatFloat() splits the picture, rounds the value by the first section and picks the section
 * from the rounded result. parse() turns that section into counts and literal text, fixedDigits()
 * rounds on decimal text, and render() puts signless digits, separators and literals together. An
 * empty picture goes to formatNumber().
 */
#include "FormatFloat.h"

#include <QStringList>

#include <cmath>

namespace velto::db {

namespace {

// Splits at ';' outside quotes.
QStringList sections(const QString &picture)
{
    // Quote marks stay in the pieces because parse() needs them to tell literals from
    // placeholders. There is at least one piece, even for an empty picture.
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// One parsed section: "#,##0.00" gives minInt 1, minFrac 2, maxFrac 2 and grouping.
struct Picture {
    QString prefix;
    QString suffix;
    int minInt = 0;       // '0's before the point
    int minFrac = 0;      // '0's after the point
    int maxFrac = 0;      // '0's and '#'s after the point
    bool grouping = false;
    bool hasDigits = false;
};

Picture parse(const QString &section)
{
    Picture p;
    bool seenDigit = false;
    bool afterPoint = false;
    QString pendingLiteral;   // literal text met after the first digit placeholder
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? pendingLiteral : p.prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            seenDigit = true;
            pendingLiteral.clear();   // literals between placeholders are dropped
            if (afterPoint) {
                ++p.maxFrac;
                // A '0' makes every place up to it compulsory, so ".#0" needs two decimals.
                if (c == u'0')
                    p.minFrac = p.maxFrac;
            } else if (c == u'0') {
                ++p.minInt;
            }
        } else if (c == u'.' && !afterPoint) {
            // Only the first point is the decimal one; later points, and commas after it, count as
            // literal text.
            afterPoint = true;
            seenDigit = true;
        } else if (c == u',' && !afterPoint) {
            p.grouping = true;
        } else {
            (seenDigit ? pendingLiteral : p.prefix) += c;
        }
    }
    // What remains is the text after the last placeholder, such as " kg" in "0.00 kg".
    p.suffix = pendingLiteral;
    p.hasDigits = seenDigit;
    return p;
}

// Fixed-point digits of a non-negative value, taken from its first 15 significant digits
// and rounded half up, as the host formats numbers (2.675 gives 2.68, not 2.67).
QString fixedDigits(double magnitude, int decimals)
{
    // One digit plus 14 decimals makes 15 significant digits, so 2.675 reads as 267500000000000
    // and its binary error is gone. intLen is the number of digits before the point.
    const QString e = QString::number(magnitude, 'e', 14);
    const qsizetype epos = e.indexOf(u'e');
    int intLen = e.mid(epos + 1).toInt() + 1;
    QString digits = e.left(epos).remove(u'.');
    if (intLen <= 0) {
        // Puts back the zeros after the point: 0.05 has intLen -1, so "5..." becomes "05..." with
        // no integer digits.
        digits.prepend(QString(-intLen, u'0'));
        intLen = 0;
    } else if (digits.size() < intLen) {
        digits += QString(intLen - digits.size(), u'0');
    }
    const int keep = intLen + decimals;
    if (digits.size() > keep) {
        // The first dropped digit decides: 2.675 to two decimals keeps "267", sees '5' and becomes
        // "268", which is 2.68.
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[i] == u'9') {
                    digits[i] = u'0';
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                // The carry ran through every digit: 9.99 to one decimal goes from "99" to "00" to
                // "100", and the longer integer part makes it 10.0.
                digits.prepend(u'1');
                ++intLen;
            }
        }
    } else {
        digits += QString(keep - digits.size(), u'0');
    }
    QString intPart = digits.left(intLen);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    return decimals > 0 ? intPart + u'.' + digits.mid(intLen) : intPart;
}

QString render(const Picture &p, double magnitude, const QLocale &locale)
{
    // A section without placeholders shows its text alone, without the number.
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString digits = fixedDigits(magnitude, p.maxFrac);
    QString intPart = digits;
    QString fracPart;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    // Drops only the optional zeros: 1.5 in "0.0##" has the decimals "500" and shows "5".
    while (fracPart.size() > p.minFrac && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // Without a '0' before the point a zero integer part vanishes: 0.5 in "#.##" gives ".5".
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(u'0');
    if (p.grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const qsizetype n = intPart.size();
        for (qsizetype i = 0; i < n; ++i) {
            // Counts from the right, so 1234567 gets separators before the 2 and the 5. Padding
            // came first, so padded zeros are grouped too.
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    QString out = p.prefix + intPart;
    if (!fracPart.isEmpty())
        out += locale.decimalPoint() + fracPart;
    return out + p.suffix;
}

} // namespace

QString formatFloat(const QString &picture, double value, const QLocale &locale)
{
    if (picture.isEmpty())
        return formatNumber(value, locale);
    const QStringList parts = sections(picture);
    const Picture positive = parse(parts.value(0));
    // Rounding comes before the choice of section, so -0.004 in "0.00" counts as zero and shows
    // "0.00" without a minus.
    const double rounded = std::isfinite(value) ? fixedDigits(std::fabs(value), positive.maxFrac).toDouble() : 0;
    if (rounded == 0 && parts.size() > 2 && !parts[2].isEmpty())
        return render(parse(parts[2]), 0, locale);
    if (value < 0 && rounded != 0) {
        // A negative section brings its own sign: -5 in "0.00;(0.00)" gives "(5.00)". Without one,
        // the minus goes in front of the prefix.
        if (parts.size() > 1 && !parts[1].isEmpty())
            return render(parse(parts[1]), std::fabs(value), locale);
        return QStringLiteral("-") + render(positive, std::fabs(value), locale);
    }
    return render(positive, std::fabs(value), locale);
}

QString formatNumber(double value, const QLocale &locale)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. Text with an
    // exponent is returned as it is, with its point unchanged.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e'))
        return text;
    return text.replace(u'.', locale.decimalPoint());
}

} // namespace velto::db
