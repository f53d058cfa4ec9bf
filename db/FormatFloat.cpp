#include "FormatFloat.h"

#include <QStringList>

#include <cmath>

namespace velto::db {

namespace {

// Splits at ';' outside quotes.
QStringList sections(const QString &picture)
{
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
                if (c == u'0')
                    p.minFrac = p.maxFrac;
            } else if (c == u'0') {
                ++p.minInt;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
        } else if (c == u',' && !afterPoint) {
            p.grouping = true;
        } else {
            (seenDigit ? pendingLiteral : p.prefix) += c;
        }
    }
    p.suffix = pendingLiteral;
    p.hasDigits = seenDigit;
    return p;
}

QString render(const Picture &p, double magnitude, const QLocale &locale)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString digits = QString::number(magnitude, 'f', p.maxFrac);
    QString intPart = digits;
    QString fracPart;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    while (fracPart.size() > p.minFrac && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(u'0');
    if (p.grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const qsizetype n = intPart.size();
        for (qsizetype i = 0; i < n; ++i) {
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
    const double rounded = std::fabs(value) < 1e300
        ? QString::number(std::fabs(value), 'f', positive.maxFrac).toDouble()
        : std::fabs(value);
    if (rounded == 0 && parts.size() > 2 && !parts[2].isEmpty())
        return render(parse(parts[2]), 0, locale);
    if (value < 0 && rounded != 0) {
        if (parts.size() > 1 && !parts[1].isEmpty())
            return render(parse(parts[1]), std::fabs(value), locale);
        return QStringLiteral("-") + render(positive, std::fabs(value), locale);
    }
    return render(positive, std::fabs(value), locale);
}

QString formatNumber(double value, const QLocale &locale)
{
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e'))
        return text;
    return text.replace(u'.', locale.decimalPoint());
}

} // namespace velto::db
