#pragma once

#include "Types.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace velto::db {

class Query;

// One column of an open query, read at the query's current row. Owned by the query;
// valid until the query is closed.
class Field
{
public:
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }

    // Caption for grids and reports; the field name unless set.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // Float fields: a number format ("##,###,##0.00"); date fields: a date format ("dd/mm/yyyy").
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    bool isNull() const;
    QVariant value() const;  // QDate for Date, QDateTime for DateTime, null QVariant for NULL
    QString asString() const;    // empty for NULL; dates in the short date format
    double asFloat() const;      // 0 for NULL; dates as days since 30/12/1899
    qint64 asLargeInt() const;
    int asInteger() const;
    QDateTime asDateTime() const;
    // The text a grid or report shows: asString() with the display format applied.
    QString displayText() const;
    // The text of a text field as the database holds it (UTF-8), for walks that write it on
    // without a QString: empty when the value is not stored text (null, another type) or is
    // edited in the query; then displayText() gives it. Valid until the query moves.
    std::optional<QByteArrayView> storedUtf8() const;

    // Cached edit of the current row: kept by the query in memory, never written to the
    // database. Needs Query::edit() first; Query::post() keeps it, Query::cancel() drops it.
    void setValue(const QVariant &value);
    void setAsString(const QString &value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }

private:
    friend class Query;
    Field(Query *query, int index, QString name, FieldType type)
        : m_query(query), m_index(index), m_name(std::move(name)), m_type(type) {}

    Query *m_query;
    int m_index;
    QString m_name;
    FieldType m_type;
    bool m_direct = true;   // the backend's type is the field's: values can be read without conversion
    QString m_displayLabel;
    QString m_displayFormat;
};

} // namespace velto::db
