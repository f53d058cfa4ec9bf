/*
 * Parses xs:decimal and xs:dateTime text into values and writes them back. Each fromXml checks the
 * trimmed text against an anchored pattern and returns nullopt on a mismatch, so the other methods
 * work on text or fields already checked and do no checking of their own. A decimal stays a string
 * and is normalised only on request, while a dateTime is split into date, whole seconds, fraction
 * digits and offset, from which toXml and toDateTime rebuild it.
 */
#include "services/XSValues.h"

#include <QRegularExpression>

namespace velto::services {

std::optional<XSDecimal> XSDecimal::fromXml(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed().toString();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    XSDecimal d;
    d.m_text = trimmed;
    return d;
}

QString XSDecimal::canonical() const
{
    // These views point into m_text, so trimming them copies nothing and leaves the written form
    // untouched.
    QStringView digits = m_text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QStringView whole = dot < 0 ? digits : digits.left(dot);
    QStringView fraction = dot < 0 ? QStringView() : digits.mid(dot + 1);
    // Stops at one digit, so "000" becomes "0"; ".5" has no whole part at all and gets its "0"
    // below.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    if (whole.isEmpty())
        whole = u"0";
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    QString out = whole.toString();
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction.toString();
    // Zero has no sign here: "-0.00" is reduced to "0" first, so it compares equal to "0".
    if (negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

std::optional<XSDateTime> XSDateTime::fromXml(QStringView text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(Z|([+-])(\\d{2}):(\\d{2}))?$"));
    const auto m = form.match(text.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;
    XSDateTime v;
    v.m_date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    v.m_fraction = m.captured(7);
    // 24:00:00 is the end of the day, the start of the next one.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && v.m_fraction.count(QLatin1Char('0')) == v.m_fraction.size();
    // QTime rejects hour 24, so it becomes 0 before the validity check; 24:00:01 keeps its 24 and
    // is refused there.
    if (endOfDay)
        hour = 0;
    v.m_time = QTime(hour, minute, second);
    if (!v.m_date.isValid() || !v.m_time.isValid())
        return std::nullopt;
    // Moves on only from a date known to be valid: 2023-12-31T24:00:00 is held, and written back,
    // as 2024-01-01T00:00:00.
    if (endOfDay)
        v.m_date = v.m_date.addDays(1);
    if (m.captured(8) == QLatin1String("Z")) {
        v.m_offsetKind = Offset::Utc;
    } else if (!m.captured(8).isEmpty()) {
        const int hours = m.captured(10).toInt(), minutes = m.captured(11).toInt();
        if (hours > 14 || minutes > 59 || (hours == 14 && minutes > 0))
            return std::nullopt;
        v.m_offsetKind = Offset::Minutes;
        // The sign covers hours and minutes together: -05:30 gives -330.
        v.m_offsetMinutes = (hours * 60 + minutes) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return v;
}

QString XSDateTime::toXml() const
{
    QString out = m_date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + m_time.toString(QStringLiteral("HH:mm:ss"));
    if (!m_fraction.isEmpty())
        out += QLatin1Char('.') + m_fraction;
    switch (m_offsetKind) {
    case Offset::None:
        break;
    case Offset::Utc:
        out += QLatin1Char('Z');
        break;
    case Offset::Minutes: {
        // Split without the sign, so -330 yields 5 and 30 and the sign is written once.
        const int minutes = m_offsetMinutes < 0 ? -m_offsetMinutes : m_offsetMinutes;
        out += QStringLiteral("%1%2:%3")
                   .arg(m_offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                   .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        break;
    }
    }
    return out;
}

QDateTime XSDateTime::toDateTime() const
{
    // Pads or cuts to three digits, without rounding: "5" gives 500 ms, "123987" gives 123.
    const int ms = m_fraction.isEmpty() ? 0 : QStringView(m_fraction).left(3).toString().leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t = m_time.addMSecs(ms);
    switch (m_offsetKind) {
    case Offset::None:
        return QDateTime(m_date, t);
    case Offset::Utc:
        return QDateTime(m_date, t, Qt::UTC);
    case Offset::Minutes:
        return QDateTime(m_date, t, Qt::OffsetFromUTC, m_offsetMinutes * 60);
    }
    return {};
}

} // namespace velto::services
