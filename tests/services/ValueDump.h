/*
 * Turns a Value into one line of text by recursing through arrays and contract objects, so that a
 * single string comparison covers a whole object graph. Scalars carry a prefix for their type.
 */
#pragma once

// Contract values as comparable text: classes, which optional properties are specified, and
// values. The SOAP tests and the reader's fuzz target compare what went in with what came back.

#include "services/Contract.h"
#include "services/XSValues.h"

#include <QString>
#include <QVariant>

namespace velto::services::test {

inline QString dump(const Value &v)
{
    switch (v.held()) {
    case Value::Held::Nothing: return QStringLiteral("~");
    case Value::Held::Plain: {
        const QVariant p = v.toVariant();
        // The XS types are tested before the fallback, whose toString() yields an empty string for
        // a type without a string conversion.
        if (p.metaType() == QMetaType::fromType<XSDecimal>())
            return QStringLiteral("decimal:") + p.value<XSDecimal>().toXml();
        if (p.metaType() == QMetaType::fromType<XSDateTime>())
            return QStringLiteral("dateTime:") + p.value<XSDateTime>().toXml();
        // Uses the same prefix as Held::Bytes below, so both ways of holding bytes compare equal.
        if (p.typeId() == QMetaType::QByteArray)
            return QStringLiteral("bytes:") + QString::fromLatin1(p.toByteArray().toBase64());
        return QString::fromLatin1(p.typeName()) + u':' + p.toString();
    }
    case Value::Held::Decimal: return QStringLiteral("TXSDecimal:") + v.decimal()->toXml();
    case Value::Held::DateTime: return QStringLiteral("TXSDateTime:") + v.dateTime()->toXml();
    case Value::Held::Bytes: return QStringLiteral("bytes:") + QString::fromLatin1(v.bytes().toBase64());
    case Value::Held::Array: {
        QString out = QStringLiteral("[");
        for (const Value &i : v.items())
            out += dump(i) + u',';
        return out + u']';
    }
    case Value::Held::Object: {
        const Contract &c = *v.object();
        QString out = c.contractClass().name() + u'{';
        // An unspecified property prints as "Name?;", one specified with nothing as "Name=~;", so
        // the two stay distinct.
        for (int i = 0; i < c.propertyCount(); ++i)
            out += c.property(i).name + (c.specified(i) ? u'=' + dump(c.get(i)) : QStringLiteral("?")) + u';';
        return out + u'}';
    }
    }
    return {};
}

} // namespace velto::services::test
