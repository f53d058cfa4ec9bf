// The SOAP writer: the request and response envelopes of an operation from its values, in
// document/literal or RPC/encoded style, in UTF-8 or ISO-8859-1 as the interface declares.

#include "services/SoapPrivate.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velto::services {

using namespace catalog;
using namespace Internal;

namespace {

// Gives NaN and the infinities the spellings of XML Schema, which QString::number does not
// produce. Other values take the shortest text that reads back as the same double: 0.1 goes as
// 0.1, not as 0.10000000000000001.
QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Picks the XML Schema type announced for a held variant. An empty string means that the type has
// no XML form, and writePlain turns that into an error. A type added here also needs a fitting
// text from variantText.
QString xsTypeOf(const QVariant &v)
{
    // XSDecimal and XSDateTime have no constant among the built-in type ids, so they are compared
    // here and cannot be cases of the switch.
    if (v.metaType() == QMetaType::fromType<XSDecimal>())
        return QStringLiteral("decimal");
    if (v.metaType() == QMetaType::fromType<XSDateTime>())
        return QStringLiteral("dateTime");
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar: return QStringLiteral("string");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return QStringLiteral("int");
    // xs:int ends at 2147483647, so an unsigned value such as 4294967295 needs long.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return QStringLiteral("long");
    case QMetaType::ULong:
    // xs:long ends at 9223372036854775807; a larger unsigned value yields the empty string and so
    // an error, not a wrapped number.
    case QMetaType::ULongLong: return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? QStringLiteral("long") : QString();
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("double");
    case QMetaType::Bool: return QStringLiteral("boolean");
    case QMetaType::QDateTime: return QStringLiteral("dateTime");
    case QMetaType::QByteArray: return QStringLiteral("base64Binary");
    default: return QString();
    }
}

// `xsType` has to be what xsTypeOf returned for the same variant: the branches convert by that
// name alone, except dateTime, which covers two held types.
QString variantText(const QVariant &v, const QString &xsType)
{
    if (xsType == QLatin1String("decimal"))
        return v.value<XSDecimal>().toXml();
    if (xsType == QLatin1String("dateTime")) {
        if (v.metaType() == QMetaType::fromType<XSDateTime>())
            return v.value<XSDateTime>().toXml();
        return v.toDateTime().toString(Qt::ISODateWithMs);
    }
    if (xsType == QLatin1String("double"))
        return doubleText(v.toDouble());
    if (xsType == QLatin1String("boolean"))
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (xsType == QLatin1String("base64Binary"))
        return QString::fromLatin1(v.toByteArray().toBase64());
    return v.toString();
}

// Where the XML writer puts its bytes: one array that grows by doubling. The writer hands over
// each tag in several small pieces, and a QBuffer resizes its array and keeps its position on
// every one of them: 15 % of the instructions of writing a large message.
class ByteSink : public QIODevice
{
public:
    // Unbuffered sends each write straight to writeData, so m_size already counts everything when
    // take() is called.
    ByteSink() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    // Cuts the array to the bytes in use before handing it over. Pointer and counts are cleared,
    // so that a later write allocates afresh instead of going through the old pointer.
    QByteArray take()
    {
        m_bytes.truncate(m_size);
        m_data = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_bytes);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Grows to the largest of the size needed, 4096 and twice the old capacity: with 4090 of
        // 4096 bytes used, 10 more need 4100 and the array goes to 8192. m_data must be fetched
        // again after a resize, since the bytes may have moved.
        if (size > m_capacity - m_size) {
            m_bytes.resize(std::max(m_size + size, std::max<qint64>(4096, m_capacity * 2)));
            m_data = m_bytes.data();
            m_capacity = m_bytes.size();
        }
        std::memcpy(m_data + m_size, data, std::size_t(size));
        m_size += size;
        return size;
    }

private:
    QByteArray m_bytes;
    char *m_data = nullptr;
    qint64 m_size = 0, m_capacity = 0;
};

// Writes one message: startEnvelope, the operation's elements, endEnvelope, finish. The first
// error sticks, later writeElement calls then do nothing, and finish() returns the error instead
// of the bytes. That is why a method may return false and leave its element open.
class Writer
{
public:
    Writer(const OperationInfo &op) : m_op(op), m_rpc(op.binding == Binding::RpcEncoded)
    {
        // In Qt 6 QXmlStreamWriter writes UTF-8 to a device. An ISO-8859-1 message is therefore
        // built as a QString first, and finish() turns it into bytes.
        m_latin1 = isLatin1Encoding(op.encoding);
        if (m_latin1) {
            m_xml.setDevice(nullptr);
            m_text.reserve(4096);
            m_stringWriter = std::make_unique<QXmlStreamWriter>(&m_text);
        } else {
            m_xml.setDevice(&m_sink);
        }
    }

    // All output has to go through here, as m_xml has no device when the message is built in
    // m_text.
    QXmlStreamWriter &xml() { return m_stringWriter ? *m_stringWriter : m_xml; }

    // To be called once, after endEnvelope: in UTF-8 it empties the sink.
    Result<QByteArray> finish()
    {
        if (!m_error.isEmpty())
            return Result<QByteArray>::failure(m_error);
        if (!m_latin1)
            return m_sink.take();
        // The declaration names ISO-8859-1; characters beyond it go as references.
        QByteArray out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        out.reserve(out.size() + m_text.size() + 64);
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            char32_t c = m_text[i].unicode();
            // The first 256 code points are the byte values of ISO-8859-1, so U+00E9 goes as the
            // one byte E9.
            if (c < 0x100) {
                out.append(char(c));
                continue;
            }
            // A character stored as a surrogate pair must become one reference: D83D DE00 is
            // U+1F600 and goes as number 128512. References to the two halves would not be
            // well-formed XML.
            if (QChar::isHighSurrogate(c) && i + 1 < m_text.size()) {
                c = QChar::surrogateToUcs4(m_text[i].unicode(), m_text[i + 1].unicode());
                ++i;
            }
            out.append("&#").append(QByteArray::number(quint32(c))).append(';');
        }
        return out;
    }

    // Returns false so that a caller can fail and return in one statement. Later messages are
    // dropped in favour of the first.
    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    bool failed() const { return !m_error.isEmpty(); }

    void startEnvelope()
    {
        QXmlStreamWriter &w = xml();
        // For ISO-8859-1 finish() puts the declaration in front; writing one here too would give
        // the message two.
        if (!m_latin1)
            w.writeStartDocument();
        // Declarations made while no start tag is open wait for the next one, so these and the
        // ones below land on Envelope.
        w.writeNamespace(kSoapNs, QStringLiteral("soap"));
        w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
        w.writeNamespace(kXsNs, QStringLiteral("xs"));
        // m_prefix serves qname(), that is, names inside attribute values. The soap and xsi
        // prefixes are missing from it because they occur only in element and attribute names,
        // which the XML writer prefixes itself.
        m_prefix.insert(kXsNs, QStringLiteral("xs"));
        if (m_rpc) {
            w.writeNamespace(kEncNs, QStringLiteral("soapenc"));
            m_prefix.insert(kEncNs, QStringLiteral("soapenc"));
        }
        // Every namespace of the unit on the envelope, so that no element declares its own.
        const Registries &r = registries();
        const int unit = r.interfaces().entry(m_op.interfaceEntry).unit;
        const Unit &u = units[unit];
        int n = 0;
        for (int i = 0; i < u.namespaceCount; ++i) {
            const QString &uri = r.namespaceUri(r.unitNamespace(unit, i));
            // A namespace that already has a prefix uses up no number: next to xs, two others
            // become ns1 and ns2.
            if (m_prefix.contains(uri))
                continue;
            const QString prefix = QStringLiteral("ns%1").arg(++n);
            m_prefix.insert(uri, prefix);
            w.writeNamespace(uri, prefix);
        }
        w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
        w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    }

    void endEnvelope()
    {
        xml().writeEndElement();
        xml().writeEndElement();
        xml().writeEndDocument();
    }

    // To the XML writer a qualified name in an attribute value is plain text, so its prefix is
    // looked up and, if need be, declared by hand.
    QString qname(const QString &ns, const QString &local)
    {
        auto it = m_prefix.constFind(ns);
        if (it == m_prefix.constEnd()) {
            // The table holds xs besides the numbered prefixes, so this number is always a new
            // one: xs, ns1 and ns2 are three entries, and the next prefix is ns4.
            const QString prefix = QStringLiteral("ns%1").arg(m_prefix.size() + 1);
            xml().writeNamespace(ns, prefix); // on the element just started
            it = m_prefix.insert(ns, prefix);
        }
        return *it + QLatin1Char(':') + local;
    }

    // Needs a start tag that is still open. qname() runs before the attribute is begun, so a
    // declaration that it adds goes out first.
    void writeXsiType(const QString &ns, const QString &local) { xml().writeAttribute(kXsiNs, QStringLiteral("type"), qname(ns, local)); }

    void writeNil(const QString &ns, const QString &name)
    {
        xml().writeStartElement(ns, name);
        xml().writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        xml().writeEndElement();
    }

    bool writeText(const QString &text, const QString &name)
    {
        // Most texts hold no control character and no surrogate: one look at each character
        // tells, and they go out as they are.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                // Carriage returns, surrogates and everything from U+E000 up miss this test and go
                // to firstUnwritable below.
                return (c.unicode() >= 0x20 && c.unicode() < 0xD800) || c == u'\n' || c == u'\t';
            })) {
            xml().writeCharacters(text);
            return true;
        }
        const qsizetype bad = firstUnwritable(text);
        // The position counts from 1: a U+0001 at index 2 is reported as U+0001 at 3.
        if (bad >= 0)
            return fail(QStringLiteral("the text of %1 holds a character that XML cannot carry (U+%2 at %3)")
                            .arg(name)
                            .arg(int(text[bad].unicode()), 4, 16, QLatin1Char('0'))
                            .arg(bad + 1));
        Internal::writeCharacters(xml(), text);
        return true;
    }

    // One element for a value of `type`; `flags` are the property's or parameter's.
    bool writeElement(const ValueType &type, const Value &value, const QString &ns, const QString &name, int flags,
                      const QString &itemName);
    bool writeItem(const ValueType &type, const Value &value, const QString &ns, const QString &name);
    bool writeContent(const Contract &object);
    bool writeSchema(const QString &xmlText, const QString &name);
    bool writePlain(const ValueType &type, const Value &value, const QString &ns, const QString &name);

private:
    const OperationInfo &m_op;
    bool m_rpc;
    bool m_latin1 = false;
    // The sink and the text are declared ahead of the writers that point at them, so the writers
    // are destroyed first.
    ByteSink m_sink;
    QString m_text;
    QXmlStreamWriter m_xml;
    std::unique_ptr<QXmlStreamWriter> m_stringWriter;
    QHash<QString, QString> m_prefix;
    QString m_error;
};

// Writes the kinds that consist of one text. A Decimal or DateTime must not be empty here, as its
// pointer is dereferenced; writeElement deals with empty ones beforehand.
bool Writer::writePlain(const ValueType &type, const Value &value, const QString &ns, const QString &name)
{
    QXmlStreamWriter &w = xml();
    // Read when the value holds no variant: a text then goes as an empty element, a number as 0, a
    // boolean as false.
    static const QVariant none;
    const QVariant &v = value.heldVariant() ? *value.heldVariant() : none;
    QString text;
    const QString *written = &text;
    switch (type.kind) {
    case ValueKind::Text:
    case ValueKind::Enumeration:
        // The text as held: a copy costs two atomic reference counts, which show in the time
        // of a large message though hardly in its instructions.
        if (v.typeId() == QMetaType::QString)
            written = static_cast<const QString *>(v.constData());
        else
            text = v.toString();
        break;
    case ValueKind::Integer:
    case ValueKind::Int64:
    case ValueKind::SmallInt:
    case ValueKind::Byte:
        text = QString::number(v.toLongLong());
        break;
    case ValueKind::Double:
        text = doubleText(v.toDouble());
        break;
    case ValueKind::Boolean:
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case ValueKind::Decimal:
        text = value.decimal()->toXml();
        break;
    case ValueKind::DateTime:
        text = value.dateTime()->toXml();
        break;
    case ValueKind::Variant: {
        // An empty variant goes as nil whatever the flags of the property are; they do not reach
        // this method.
        if (!v.isValid() || v.isNull()) {
            writeNil(ns, name);
            return true;
        }
        const QString xsType = xsTypeOf(v);
        if (xsType.isEmpty())
            return fail(QStringLiteral("%1: a variant of type %2 has no XML form").arg(name, QString::fromLatin1(v.typeName())));
        w.writeStartElement(ns, name);
        // The declared type does not tell what a variant holds, so the type is named in both
        // styles, for example xs:int for a held int.
        writeXsiType(kXsNs, xsType);
        if (!writeText(variantText(v, xsType), name))
            return false;
        w.writeEndElement();
        return true;
    }
    default:
        return fail(QStringLiteral("%1: not a plain value").arg(name));
    }
    w.writeStartElement(ns, name);
    if (m_rpc)
        writeXsiType(type.xmlNamespace(), type.xmlName());
    if (!writeText(*written, name))
        return false;
    w.writeEndElement();
    return true;
}

// Writes the stored elements straight into the open parent; `name` appears in errors only. Tokens
// copied before an error do not get out, since finish() then returns the error alone.
bool Writer::writeSchema(const QString &xmlText, const QString &name)
{
    if (xmlText.isEmpty())
        return true;
    // Stored as text, written again token by token: it is parsed, never pasted in.
    QXmlStreamReader in(QStringLiteral("<r>") + xmlText + QStringLiteral("</r>"));
    int depth = 0;
    while (!in.atEnd()) {
        const auto t = in.readNext();
        if (t == QXmlStreamReader::DTD)
            return fail(QStringLiteral("%1: the stored schema holds a document type declaration").arg(name));
        // The wrapper is level 1, so an element b inside a stored element a is at depth 3.
        if (t == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
            return fail(QStringLiteral("%1: the stored schema nests deeper than %2 elements").arg(name).arg(kMaxDepth));
        if (t == QXmlStreamReader::EndElement)
            --depth;
        if (t == QXmlStreamReader::StartDocument || t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
            continue;
        // The depth has been updated by now: the wrapper starts at 1 and ends at 0, whereas a top
        // stored element ends at 1 and is copied.
        if ((t == QXmlStreamReader::StartElement && depth == 1) || (t == QXmlStreamReader::EndElement && depth == 0))
            continue; // the wrapper
        copyToken(in, xml());
    }
    // atEnd() also turns true on a parse error, so the loop alone cannot tell a complete text from
    // a broken one.
    if (in.hasError())
        return fail(QStringLiteral("%1: the stored schema is not well-formed XML: %2").arg(name, in.errorString()));
    return true;
}

bool Writer::writeContent(const Contract &object)
{
    const ContractClass &cls = object.contractClass();
    for (int i = 0, n = cls.propertyCount(); i < n; ++i) {
        const PropertyInfo &p = cls.property(i);
        // Only optional properties can be left out. An empty one that is not optional goes on to
        // writeElement, which chooses between nil and an error.
        if (p.optional() && !object.specified(i))
            continue;
        if (!writeElement(p.type, object.get(i), m_rpc ? QString() : p.ns, p.name, p.flags, p.itemName))
            return false;
    }
    return true;
}

// Items count as nillable whatever the array's flags are, so an empty slot keeps its place: three
// items with the second empty still give three elements. The empty item name leaves a nested array
// to the one of its own type.
bool Writer::writeItem(const ValueType &type, const Value &value, const QString &ns, const QString &name)
{
    return writeElement(type, value, ns, name, Nillable, QString());
}

bool Writer::writeElement(const ValueType &type, const Value &value, const QString &ns, const QString &name, int flags,
                          const QString &itemName)
{
    // Lets writeMessage ignore the results of its calls: after an error nothing more is written.
    if (failed())
        return false;
    QXmlStreamWriter &w = xml();
    switch (type.kind) {
    case ValueKind::Object: {
        const Contract *object = value.object();
        if (!object) {
            if (m_rpc || (flags & Nillable)) {
                writeNil(ns, name);
                return true;
            }
            return fail(QStringLiteral("%1 is required and holds no object").arg(name));
        }
        w.writeStartElement(ns, name);
        const ContractClass &actual = object->contractClass();
        const ContractClass *declared = type.contractClass();
        // Literal style names the type only if the object's class differs from the declared one,
        // as a derived class does; otherwise the schema already tells it.
        if (m_rpc || !declared || !actual.sameXmlType(*declared))
            writeXsiType(actual.ns(), actual.xmlName());
        if (!writeContent(*object))
            return false;
        w.writeEndElement();
        return true;
    }
    case ValueKind::Decimal:
    case ValueKind::DateTime:
        if (value.isNothing()) {
            if (m_rpc || (flags & Nillable)) {
                writeNil(ns, name);
                return true;
            }
            return fail(QStringLiteral("%1 is required and holds no %2").arg(name, type.xmlName()));
        }
        return writePlain(type, value, ns, name);
    case ValueKind::Schema:
        return writeSchema(value.toVariant().toString(), name);
    case ValueKind::Bytes:
    case ValueKind::Array: {
        if (type.isBytes()) {
            w.writeStartElement(ns, name);
            if (m_rpc)
                writeXsiType(kXsNs, QStringLiteral("base64Binary"));
            w.writeCharacters(QString::fromLatin1(value.bytes().toBase64()));
            w.writeEndElement();
            return true;
        }
        const ValueType item = type.item();
        const std::vector<Value> &items = value.items();
        // No element surrounds these items: each carries the property's own name, and an empty
        // list leaves no trace in the message.
        if (flags & Unbounded) {
            for (const Value &v : items)
                if (!writeItem(item, v, ns, name))
                    return false;
            return true;
        }
        w.writeStartElement(ns, name);
        if (m_rpc) {
            // The array's own type, a restriction of soapenc:Array: the schema accepts no other.
            writeXsiType(type.xmlNamespace(), type.xmlName());
            // The value is the item type with the count: three items of a type ns1:Row give
            // ns1:Row[3].
            w.writeAttribute(kEncNs, QStringLiteral("arrayType"),
                             qname(item.xmlNamespace(), item.xmlName()) + QStringLiteral("[%1]").arg(items.size()));
        }
        const QString itemNs = m_rpc ? QString() : type.xmlNamespace();
        // The item name given with the property or parameter wins over that of the array type. The
        // choice yields a temporary, which the const reference keeps alive.
        const QString &itemElement = m_rpc ? QStringLiteral("item") : (itemName.isEmpty() ? type.itemName() : itemName);
        for (const Value &v : items)
            if (!writeItem(item, v, itemNs, itemElement))
                return false;
        w.writeEndElement();
        return true;
    }
    default:
        return writePlain(type, value, ns, name);
    }
}

} // namespace

namespace Internal {

// `params` holds one value per declared parameter, in declaration order, for both directions.
// `result` may be null except in the response of an operation that has a result.
Result<QByteArray> writeMessage(const OperationInfo &op, const std::vector<Value> &params, const Value *result, bool response,
                                bool indent)
{
    if (!isSoap(op))
        return refusedFor<QByteArray>(op);
    if (params.size() != std::size_t(op.params.size()))
        return Result<QByteArray>::failure(
            QStringLiteral("%1 takes %2 parameters, %3 given").arg(op.name).arg(op.params.size()).arg(params.size()));
    Writer w(op);
    if (indent) {
        w.xml().setAutoFormatting(true);
        w.xml().setAutoFormattingIndent(2);
    }
    const bool rpc = op.binding == Binding::RpcEncoded;
    w.startEnvelope();
    w.xml().writeStartElement(op.ns, response ? op.name + QStringLiteral("Response") : op.name);
    if (rpc)
        w.xml().writeAttribute(kSoapNs, QStringLiteral("encodingStyle"), kEncNs);
    // The result precedes the parameters, the order in which WsdlWriter::writeWrappers declares
    // them.
    if (response && op.result)
        w.writeElement(op.result->type, *result, op.result->ns, op.result->name, op.result->flags, op.result->itemName);
    for (int i = 0; i < op.params.size(); ++i) {
        const ParameterInfo &p = op.params[i];
        // Given a with mode In, b with mode Out and c with neither, the request carries a and c,
        // the response b and c.
        if (response ? p.mode == ParamMode::In : p.mode == ParamMode::Out)
            continue;
        // Plain-typed parameters are always written; an empty object goes as nil where allowed.
        w.writeElement(p.type, params[std::size_t(i)], p.ns, p.name, p.flags | (rpc ? Nillable : 0), p.itemName);
    }
    w.xml().writeEndElement();
    w.endEnvelope();
    return w.finish();
}

} // namespace Internal

Result<QByteArray> writeRequest(const OperationInfo &op, const std::vector<Value> &params)
{
    return writeMessage(op, params, nullptr, false);
}

Result<QByteArray> writeResponse(const OperationInfo &op, const Message &message)
{
    // message.params needs an entry for In parameters too: they are not written, but writeMessage
    // checks the count.
    return writeMessage(op, message.params, &message.result, true);
}

} // namespace velto::services
