#pragma once

// The runtime's holders of XML Schema values that a double or a QDateTime would change: a
// decimal keeps its digits exactly as written (0.1 stays 0.1), a dateTime keeps its fraction
// of a second and whether it carried an offset, and which one.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace velto::services {

// xs:decimal: [+-]? digits [. digits], at least one digit.
class XSDecimal
{
public:
    // nullopt when `text` is not an xs:decimal (surrounding XML whitespace is allowed).
    static std::optional<XSDecimal> fromXml(QStringView text);

    // The value as written, without the surrounding whitespace.
    const QString &toXml() const { return m_text; }
    // The canonical form: no '+', no leading zeros, no trailing fraction zeros, "0" for zero.
    QString canonical() const;
    // Same value, whatever the spelling (1.50 equals +01.5).
    bool sameValue(const XSDecimal &other) const { return canonical() == other.canonical(); }
    double toDouble() const { return m_text.toDouble(); }

private:
    QString m_text;
};

// xs:dateTime: [-]YYYY-MM-DDThh:mm:ss[.fraction][Z | (+|-)hh:mm].
class XSDateTime
{
public:
    enum class Offset { None, Utc, Minutes };

    static std::optional<XSDateTime> fromXml(QStringView text);

    QString toXml() const;
    QDate date() const { return m_date; }
    QTime time() const { return m_time; } // whole seconds; the fraction is kept apart
    const QString &fraction() const { return m_fraction; } // the digits after '.', as written
    Offset offsetKind() const { return m_offsetKind; }
    int offsetMinutes() const { return m_offsetMinutes; }
    // The instant: at its offset, or local time where the text carried none.
    QDateTime toDateTime() const;

private:
    QDate m_date;
    QTime m_time;
    QString m_fraction;
    Offset m_offsetKind = Offset::None;
    int m_offsetMinutes = 0;
};

} // namespace velto::services
