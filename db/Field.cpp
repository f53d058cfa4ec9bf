/*
 * Reads one column at the query's current row and converts it to the type asked for. The field
 * holds no data: text and number getters first ask the query for a direct cursor and read the
 * backend without a QVariant. When there is none, they convert what value() returns, choosing by
 * the type the QVariant really has. displayText() puts the display format on top.
 */
#include "Field.h"

#include "DbError.h"
#include "FormatFloat.h"
#include "Query.h"
#include "Backend.h"

namespace velto::db {

bool Field::isNull() const
{
    return m_query->fieldIsNull(m_index);
}

QVariant Field::value() const
{
    return m_query->fieldValue(m_index);
}

QString Field::asString() const
{
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        // Without a direct cursor the read falls through to value() below, which covers the other
        // field types as well.
        if (Cursor *c = m_query->directCursor(*this))
            return c->toString(m_query->m_row, m_index);
    }
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return formatDate(v.toDate());
    case QMetaType::QDateTime:
        return formatDateTime(v.toDateTime());
    case QMetaType::Double:
        return formatNumber(v.toDouble());
    default:
        return v.toString();
    }
}

double Field::asFloat() const
{
    if (m_type == FieldType::Float || m_type == FieldType::Integer || m_type == FieldType::LargeInt) {
        if (Cursor *c = m_query->directCursor(*this))
            return c->toDouble(m_query->m_row, m_index);   // 0 for NULL
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDate)
        return toDays(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return toDays(v.toDateTime());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // The default locale is tried before the C format, so the same text can depend on it:
        // under a German locale "1,5" is 1.5 and "1.234" is 1234, because the dot groups thousands
        // there.
        const double d = QLocale().toDouble(v.toString().trimmed(), &ok);
        if (ok)
            return d;
        const double c = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return c;
        throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    }
    return v.toDouble();
}

qint64 Field::asLargeInt() const
{
    if (m_type == FieldType::Integer || m_type == FieldType::LargeInt) {
        if (Cursor *c = m_query->directCursor(*this))
            return c->toInt64(m_query->m_row, m_index);   // 0 for NULL
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Cuts off the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Takes whole numbers only: "2.5" throws here, although asFloat() may accept it.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    // Dates end up here: asFloat() turns them into days and the cast drops the time of day.
    return qint64(asFloat());
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Numbers are taken as a day count, the reverse of what asFloat() does with dates.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return fromDays(v.toDouble());
    const QString s = v.toString().trimmed();
    // Text must be day first with four-digit years; a date alone gets midnight, so "05/03/2024" is
    // 5 March 2024 00:00:00.
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
    if (!dt.isValid())
        throw DbError(QStringLiteral("'%1' is not a valid date").arg(s));
    return dt;
}

QString Field::displayText() const
{
    if (isNull())
        return {};
    if (!m_displayFormat.isEmpty()) {
        const QVariant v = value();
        // The format follows the value's own type; text ignores it and goes on to asString().
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return formatFloat(m_displayFormat, v.toDouble());
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            // asDateTime() gives a plain date midnight, so a format with a time part still has one
            // to print.
            return asDateTime().toString(qtDatePicture(m_displayFormat));
        }
        default:
            break;
        }
    }
    return asString();
}

std::optional<QByteArrayView> Field::storedUtf8() const
{
    // Memo fields get no stored bytes, although asString() reads them directly.
    if (m_type != FieldType::String)
        return std::nullopt;
    Cursor *c = m_query->directCursor(*this);
    QByteArrayView text;
    if (!c || !c->utf8Text(m_query->m_row, m_index, &text))
        return std::nullopt;
    return text;
}

void Field::setValue(const QVariant &value)
{
    m_query->setFieldValue(m_index, value);
}

} // namespace velto::db
