#include "services/Soap.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace velto::services {

using namespace catalog;

struct ContractAccess {
    static void store(Contract &c, int index, Value value)
    {
        c.m_values[std::size_t(index)] = std::move(value);
        c.m_specified[std::size_t(index)] = true;
    }
    static Value take(Contract &c, int index) { return std::move(c.m_values[std::size_t(index)]); }
};

namespace {

const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoap12Ns = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

constexpr int kMaxDepth = 256;

bool isLatin1Encoding(const QString &encoding) { return encoding.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0; }

// XML 1.0 cannot carry most control characters, not even as character references.
int firstUnwritable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return int(i);
        if (c == 0xFFFE || c == 0xFFFF)
            return int(i);
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return int(i);
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return int(i);
        }
    }
    return -1;
}

QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseDouble(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t == u"INF" || t == u"+INF")
        return std::numeric_limits<double>::infinity();
    if (t == u"-INF")
        return -std::numeric_limits<double>::infinity();
    if (t == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    // Only digits, signs, points and exponents: toDouble would also take "inf" and "nan".
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E')
            return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<bool> parseBoolean(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t == u"true" || t == u"1")
        return true;
    if (t == u"false" || t == u"0")
        return false;
    return std::nullopt;
}

std::optional<qint64> parseInteger(QStringView text, qint64 low, qint64 high)
{
    const QStringView t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

QString xsTypeOf(const QVariant &v)
{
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
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return QStringLiteral("long");
    case QMetaType::ULong:
    case QMetaType::ULongLong: return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? QStringLiteral("long") : QString();
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("double");
    case QMetaType::Bool: return QStringLiteral("boolean");
    case QMetaType::QDateTime: return QStringLiteral("dateTime");
    case QMetaType::QByteArray: return QStringLiteral("base64Binary");
    default: return QString();
    }
}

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

// Text as XML: a carriage return goes as a reference, since a reader turns a literal one into
// a line feed.
void writeCharacters(QXmlStreamWriter &out, const QString &text)
{
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', from)) {
        if (cr > from)
            out.writeCharacters(text.mid(from, cr - from));
        out.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from == 0)
        out.writeCharacters(text);
    else if (from < text.size())
        out.writeCharacters(text.mid(from));
}

// Copies one token keeping the prefixes as written: namespace declarations go out as the
// attributes they were, so that copied XML means what it meant where it came from.
void copyToken(const QXmlStreamReader &in, QXmlStreamWriter &out)
{
    switch (in.tokenType()) {
    case QXmlStreamReader::StartElement:
        out.writeStartElement(in.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration &d : in.namespaceDeclarations())
            out.writeAttribute(d.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + d.prefix().toString(),
                               d.namespaceUri().toString());
        for (const QXmlStreamAttribute &a : in.attributes())
            out.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        out.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (in.isCDATA())
            out.writeCDATA(in.text().toString());
        else
            writeCharacters(out, in.text().toString());
        break;
    case QXmlStreamReader::Comment:
        out.writeComment(in.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        out.writeProcessingInstruction(in.processingInstructionTarget().toString(), in.processingInstructionData().toString());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- writer

class Writer
{
public:
    Writer(const OperationInfo &op) : m_op(op), m_rpc(op.binding == Binding::RpcEncoded)
    {
        m_latin1 = isLatin1Encoding(op.encoding);
        if (m_latin1) {
            m_xml.setDevice(nullptr);
            m_text.reserve(4096);
            m_stringWriter = std::make_unique<QXmlStreamWriter>(&m_text);
        } else {
            m_buffer.setBuffer(&m_bytes);
            m_buffer.open(QIODevice::WriteOnly);
            m_xml.setDevice(&m_buffer);
        }
    }

    QXmlStreamWriter &xml() { return m_stringWriter ? *m_stringWriter : m_xml; }

    Result<QByteArray> finish()
    {
        if (!m_error.isEmpty())
            return Result<QByteArray>::failure(m_error);
        if (!m_latin1)
            return m_bytes;
        // The declaration names ISO-8859-1; characters beyond it go as references.
        QByteArray out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        out.reserve(out.size() + m_text.size() + 64);
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            char32_t c = m_text[i].unicode();
            if (c < 0x100) {
                out.append(char(c));
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < m_text.size()) {
                c = QChar::surrogateToUcs4(m_text[i].unicode(), m_text[i + 1].unicode());
                ++i;
            }
            out.append("&#").append(QByteArray::number(quint32(c))).append(';');
        }
        return out;
    }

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
        if (!m_latin1)
            w.writeStartDocument();
        w.writeNamespace(kSoapNs, QStringLiteral("soap"));
        w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
        w.writeNamespace(kXsNs, QStringLiteral("xs"));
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

    QString qname(const QString &ns, const QString &local)
    {
        auto it = m_prefix.constFind(ns);
        if (it == m_prefix.constEnd()) {
            const QString prefix = QStringLiteral("ns%1").arg(m_prefix.size() + 1);
            xml().writeNamespace(ns, prefix); // on the element just started
            it = m_prefix.insert(ns, prefix);
        }
        return *it + QLatin1Char(':') + local;
    }

    void writeXsiType(const QString &ns, const QString &local) { xml().writeAttribute(kXsiNs, QStringLiteral("type"), qname(ns, local)); }

    void writeNil(const QString &ns, const QString &name)
    {
        xml().writeStartElement(ns, name);
        xml().writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        xml().writeEndElement();
    }

    bool writeText(const QString &text, const QString &name)
    {
        const int bad = firstUnwritable(text);
        if (bad >= 0)
            return fail(QStringLiteral("the text of %1 holds a character that XML cannot carry (U+%2 at %3)")
                            .arg(name)
                            .arg(int(text[bad].unicode()), 4, 16, QLatin1Char('0'))
                            .arg(bad + 1));
        velto::services::writeCharacters(xml(), text);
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
    QByteArray m_bytes;
    QBuffer m_buffer;
    QString m_text;
    QXmlStreamWriter m_xml;
    std::unique_ptr<QXmlStreamWriter> m_stringWriter;
    QHash<QString, QString> m_prefix;
    QString m_error;
};

bool Writer::writePlain(const ValueType &type, const Value &value, const QString &ns, const QString &name)
{
    QXmlStreamWriter &w = xml();
    const QVariant v = value.toVariant();
    QString text;
    switch (type.kind) {
    case ValueKind::Text:
    case ValueKind::Enumeration:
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
        if (!v.isValid() || v.isNull()) {
            writeNil(ns, name);
            return true;
        }
        const QString xsType = xsTypeOf(v);
        if (xsType.isEmpty())
            return fail(QStringLiteral("%1: a variant of type %2 has no XML form").arg(name, QString::fromLatin1(v.typeName())));
        w.writeStartElement(ns, name);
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
    if (!writeText(text, name))
        return false;
    w.writeEndElement();
    return true;
}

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
        if (t == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
            return fail(QStringLiteral("%1: the stored schema nests deeper than %2 elements").arg(name).arg(kMaxDepth));
        if (t == QXmlStreamReader::EndElement)
            --depth;
        if (t == QXmlStreamReader::StartDocument || t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
            continue;
        if ((t == QXmlStreamReader::StartElement && depth == 1) || (t == QXmlStreamReader::EndElement && depth == 0))
            continue; // the wrapper
        copyToken(in, xml());
    }
    if (in.hasError())
        return fail(QStringLiteral("%1: the stored schema is not well-formed XML: %2").arg(name, in.errorString()));
    return true;
}

bool Writer::writeContent(const Contract &object)
{
    const ContractClass &cls = object.contractClass();
    for (int i = 0, n = cls.propertyCount(); i < n; ++i) {
        const PropertyInfo &p = cls.property(i);
        if (p.optional() && !object.specified(i))
            continue;
        if (!writeElement(p.type, object.get(i), m_rpc ? QString() : p.ns, p.name, p.flags, p.itemName))
            return false;
    }
    return true;
}

bool Writer::writeItem(const ValueType &type, const Value &value, const QString &ns, const QString &name)
{
    return writeElement(type, value, ns, name, Nillable, QString());
}

bool Writer::writeElement(const ValueType &type, const Value &value, const QString &ns, const QString &name, int flags,
                          const QString &itemName)
{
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
            w.writeAttribute(kEncNs, QStringLiteral("arrayType"),
                             qname(item.xmlNamespace(), item.xmlName()) + QStringLiteral("[%1]").arg(items.size()));
        }
        const QString itemNs = m_rpc ? QString() : type.xmlNamespace();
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

// ---------------------------------------------------------------- reader

class Reader
{
public:
    Reader(const OperationInfo &op, QIODevice *device) : m_op(op), m_rpc(op.binding == Binding::RpcEncoded)
    {
        m_xml.setDevice(device);
        m_xml.setNamespaceProcessing(true);
    }

    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = m_xml.lineNumber() > 0
                ? QStringLiteral("%1 (line %2, column %3)").arg(message).arg(m_xml.lineNumber()).arg(m_xml.columnNumber())
                : message;
        return false;
    }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    QXmlStreamReader::TokenType next()
    {
        if (failed())
            return QXmlStreamReader::Invalid;
        const auto t = m_xml.readNext();
        switch (t) {
        case QXmlStreamReader::StartElement:
            if (++m_depth > kMaxDepth) {
                fail(QStringLiteral("the XML nests deeper than %1 elements").arg(kMaxDepth));
                return QXmlStreamReader::Invalid;
            }
            m_marks.push_back(m_scope.size());
            // Iterated as const: a non-const loop would copy the list each time.
            for (const QXmlStreamNamespaceDeclaration &d : std::as_const(declarations = m_xml.namespaceDeclarations()))
                m_scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            m_scope.resize(m_marks.back());
            m_marks.pop_back();
            break;
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("a document type declaration is refused (no entity is expanded)"));
            return QXmlStreamReader::Invalid;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("an entity reference is refused"));
            return QXmlStreamReader::Invalid;
        case QXmlStreamReader::Invalid:
            fail(QStringLiteral("malformed XML: %1").arg(m_xml.errorString()));
            return QXmlStreamReader::Invalid;
        default:
            break;
        }
        return t;
    }

    // From a start tag: to the next child's start tag (true), or past the end tag (false).
    bool nextChild()
    {
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement: return false;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument: return fail(QStringLiteral("the XML ends early"));
            default: break;
            }
        }
    }

    // From a start tag to past its end tag.
    bool skip()
    {
        const int depth = m_depth;
        while (m_depth >= depth) {
            const auto t = next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                return fail(QStringLiteral("the XML ends early"));
        }
        return true;
    }

    // The text of a start tag's element, which must hold no elements. Ends on its end tag, so
    // that the element's name is at hand for an error.
    bool readText(QString &out)
    {
        out.clear();
        bool first = true;
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::Characters:
                if (first)
                    out = m_xml.text().toString();
                else
                    out.append(m_xml.text());
                first = false;
                break;
            case QXmlStreamReader::EndElement: return true;
            case QXmlStreamReader::StartElement:
                return fail(QStringLiteral("element %1 is where a value is expected").arg(m_xml.name().toString()));
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument: return fail(QStringLiteral("the XML ends early"));
            default: break;
            }
        }
    }

    QString namespaceOf(QStringView prefix) const
    {
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (it->first == prefix)
                return it->second;
        return {};
    }

    bool isNil() const
    {
        const QStringView nil = m_xml.attributes().value(kXsiNs, QStringLiteral("nil"));
        return nil == u"true" || nil == u"1";
    }

    // The xsi:type of the current start tag: namespace and local name; empty when none.
    std::pair<QString, QString> xsiType() const
    {
        const QStringView t = m_xml.attributes().value(kXsiNs, QStringLiteral("type")).trimmed();
        if (t.isEmpty())
            return {};
        const qsizetype colon = t.indexOf(u':');
        if (colon < 0)
            return {namespaceOf(QStringView()), t.toString()};
        return {namespaceOf(t.left(colon)), t.mid(colon + 1).toString()};
    }

    // Past the end of the document, so that XML broken after the part read is refused too.
    bool finish()
    {
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::EndDocument)
                return true;
            if (t == QXmlStreamReader::Invalid)
                return false;
        }
    }

    // The start tag of the envelope's body content: the operation's wrapper.
    bool openBody(const QString &wrapper);
    bool readValue(const ValueType &type, int flags, Value &out);
    bool readObject(const ValueType &type, Value &out);
    bool readPlain(const ValueType &type, Value &out);
    bool readVariant(Value &out);
    bool readArray(const ValueType &type, Value &out);
    bool readBytes(Value &out);
    bool captureInto(QString &text);
    // The wrapper's children into `message`: for a response, the result and the var and out
    // parameters; for a request, the in and var parameters.
    bool readParts(Message &message, bool response);

    QXmlStreamReader &xml() { return m_xml; }

private:
    const OperationInfo &m_op;
    bool m_rpc;
    QXmlStreamReader m_xml;
    QString m_error;
    int m_depth = 0;
    std::vector<std::pair<QString, QString>> m_scope;
    std::vector<std::size_t> m_marks;
    QXmlStreamNamespaceDeclarations declarations;
};

bool Reader::openBody(const QString &wrapper)
{
    // The root element.
    for (;;) {
        const auto t = next();
        if (t == QXmlStreamReader::StartElement)
            break;
        if (t == QXmlStreamReader::Invalid)
            return false;
        if (t == QXmlStreamReader::EndDocument)
            return fail(QStringLiteral("no XML element"));
    }
    if (m_xml.name() != u"Envelope" || m_xml.namespaceUri() != kSoapNs) {
        if (m_xml.name() == u"Envelope" && m_xml.namespaceUri() == kSoap12Ns)
            return fail(QStringLiteral("a SOAP 1.2 envelope (%1): only SOAP 1.1 is understood").arg(kSoap12Ns));
        if (m_xml.name() == u"Envelope")
            return fail(QStringLiteral("an envelope of an unknown SOAP version (%1)").arg(m_xml.namespaceUri().toString()));
        return fail(QStringLiteral("not a SOAP envelope: the root element is %1").arg(m_xml.qualifiedName().toString()));
    }
    // Header (skipped) and Body.
    bool inBody = false;
    while (!inBody) {
        if (!nextChild())
            return failed() ? false : fail(QStringLiteral("the envelope has no Body"));
        if (m_xml.name() == u"Body" && m_xml.namespaceUri() == kSoapNs)
            inBody = true;
        else if (!skip())
            return false;
    }
    if (!nextChild())
        return failed() ? false : fail(QStringLiteral("the Body is empty: no %1 element").arg(wrapper));
    if (m_xml.name() == u"Fault" && m_xml.namespaceUri() == kSoapNs) {
        QString code, text;
        while (nextChild()) {
            if (m_xml.name() == u"faultcode") {
                if (!readText(code))
                    return false;
            } else if (m_xml.name() == u"faultstring") {
                if (!readText(text))
                    return false;
            } else if (!skip()) {
                return false;
            }
        }
        if (failed())
            return false;
        return fail(QStringLiteral("SOAP fault %1: %2").arg(code.trimmed(), text.trimmed()));
    }
    if (m_xml.name() != wrapper)
        return fail(QStringLiteral("the Body holds %1 where %2 is expected").arg(m_xml.name().toString(), wrapper));
    return true;
}

bool Reader::captureInto(QString &text)
{
    // One element and its subtree as text, prefixes as written. The namespaces it takes from
    // its ancestors (in names, and in QName values such as type="xs:string") are declared on
    // its root, so that the text stands on its own.
    QString captured;
    QXmlStreamWriter w(&captured);
    const int depth = m_depth;
    const QString rootName = m_xml.qualifiedName().toString();
    QSet<QString> declaredAtRoot, used;
    for (const QXmlStreamNamespaceDeclaration &d : m_xml.namespaceDeclarations())
        declaredAtRoot.insert(d.prefix().toString());
    const auto usePrefix = [&](QStringView qname) {
        const qsizetype colon = qname.indexOf(u':');
        used.insert(colon < 0 ? QString() : qname.left(colon).toString());
    };
    const auto useValue = [&](QStringView value) {
        const qsizetype colon = value.indexOf(u':');
        if (colon > 0 && colon < 64 && !value.left(colon).contains(u' ') && !value.left(colon).contains(u'/'))
            used.insert(value.left(colon).toString());
    };
    do {
        if (m_xml.isStartElement()) {
            usePrefix(m_xml.qualifiedName());
            for (const QXmlStreamAttribute &a : m_xml.attributes()) {
                if (a.qualifiedName().contains(u':'))
                    usePrefix(a.qualifiedName());
                useValue(a.value());
            }
        }
        copyToken(m_xml, w);
        if (m_depth < depth)
            break;
        const auto t = next();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            return fail(QStringLiteral("the XML ends early"));
    } while (true);
    QString declarations;
    QSet<QString> done;
    for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it) {
        if (done.contains(it->first) || declaredAtRoot.contains(it->first) || !used.contains(it->first))
            continue;
        done.insert(it->first);
        QString uri = it->second;
        uri.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'"', QLatin1String("&quot;"));
        declarations += (it->first.isEmpty() ? QStringLiteral(" xmlns=\"") : QStringLiteral(" xmlns:") + it->first + QStringLiteral("=\""))
            + uri + QLatin1Char('"');
    }
    captured.insert(1 + rootName.size(), declarations);
    text += captured;
    return true;
}

bool Reader::readVariant(Value &out)
{
    const auto [ns, local] = xsiType();
    const QString name = m_xml.name().toString();
    QString text;
    if (!readText(text))
        return false;
    const auto wrong = [&](const char *what) {
        return fail(QStringLiteral("element %1: \"%2\" is not %3").arg(name, text.left(80), QLatin1String(what)));
    };
    if (local.isEmpty() || (ns == kXsNs && local == QLatin1String("string"))) {
        out = Value::plain(text);
        return true;
    }
    if (ns == kXsNs) {
        if (local == QLatin1String("int") || local == QLatin1String("short") || local == QLatin1String("byte")
            || local == QLatin1String("unsignedByte") || local == QLatin1String("unsignedShort")) {
            const auto n = parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            if (!n)
                return wrong("an int");
            out = Value::plain(int(*n));
            return true;
        }
        if (local == QLatin1String("long") || local == QLatin1String("unsignedInt") || local == QLatin1String("integer")) {
            const auto n = parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
            if (!n)
                return wrong("a long");
            out = Value::plain(qint64(*n));
            return true;
        }
        if (local == QLatin1String("double") || local == QLatin1String("float")) {
            const auto d = parseDouble(text);
            if (!d)
                return wrong("a double");
            out = Value::plain(*d);
            return true;
        }
        if (local == QLatin1String("boolean")) {
            const auto b = parseBoolean(text);
            if (!b)
                return wrong("a boolean");
            out = Value::plain(*b);
            return true;
        }
        if (local == QLatin1String("decimal")) {
            const auto d = XSDecimal::fromXml(text);
            if (!d)
                return wrong("a decimal");
            out = Value::plain(QVariant::fromValue(*d));
            return true;
        }
        if (local == QLatin1String("dateTime")) {
            const auto d = XSDateTime::fromXml(text);
            if (!d)
                return wrong("a dateTime");
            out = Value::plain(QVariant::fromValue(*d));
            return true;
        }
        if (local == QLatin1String("base64Binary")) {
            auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || firstUnwritable(text) >= 0)
                return wrong("base64Binary");
            out = Value::plain(decoded.decoded);
            return true;
        }
    }
    // Another simple type: its text.
    out = Value::plain(text);
    return true;
}

bool Reader::readPlain(const ValueType &type, Value &out)
{
    QString text;
    if (!readText(text))
        return false;
    // On the end tag: its name is the element's.
    const auto wrong = [&](const QString &what) {
        return fail(QStringLiteral("element %1: \"%2\" is not %3").arg(m_xml.name().toString(), text.left(80), what));
    };
    switch (type.kind) {
    case ValueKind::Text:
        out = Value::plain(std::move(text));
        return true;
    case ValueKind::Integer: {
        const auto n = parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!n)
            return wrong(QStringLiteral("an int"));
        out = Value::plain(int(*n));
        return true;
    }
    case ValueKind::Int64: {
        const auto n = parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        if (!n)
            return wrong(QStringLiteral("a long"));
        out = Value::plain(qint64(*n));
        return true;
    }
    case ValueKind::SmallInt: {
        const auto n = parseInteger(text, -32768, 32767);
        if (!n)
            return wrong(QStringLiteral("a short"));
        out = Value::plain(QVariant::fromValue(qint16(*n)));
        return true;
    }
    case ValueKind::Byte: {
        const auto n = parseInteger(text, 0, 255);
        if (!n)
            return wrong(QStringLiteral("an unsignedByte"));
        out = Value::plain(QVariant::fromValue(quint8(*n)));
        return true;
    }
    case ValueKind::Double: {
        const auto d = parseDouble(text);
        if (!d)
            return wrong(QStringLiteral("a double"));
        out = Value::plain(*d);
        return true;
    }
    case ValueKind::Boolean: {
        const auto b = parseBoolean(text);
        if (!b)
            return wrong(QStringLiteral("a boolean"));
        out = Value::plain(*b);
        return true;
    }
    case ValueKind::Decimal: {
        auto d = XSDecimal::fromXml(text);
        if (!d)
            return wrong(QStringLiteral("a decimal"));
        out = Value::decimal(std::move(*d));
        return true;
    }
    case ValueKind::DateTime: {
        auto d = XSDateTime::fromXml(text);
        if (!d)
            return wrong(QStringLiteral("a dateTime"));
        out = Value::dateTime(std::move(*d));
        return true;
    }
    case ValueKind::Enumeration: {
        const QString literal = text.trimmed();
        if (!type.literals().contains(literal))
            return fail(QStringLiteral("element %1: \"%2\" is not a literal of the enumeration %3")
                            .arg(m_xml.name().toString(), literal.left(80), type.xmlName()));
        out = Value::plain(literal);
        return true;
    }
    case ValueKind::Array: // bytes are read by readBytes

    default:
        return fail(QStringLiteral("element %1: not a plain value").arg(m_xml.name().toString()));
    }
}

bool Reader::readBytes(Value &out)
{
    // Decoded slice by slice as the text arrives: a file of many megabytes is never held
    // again as a second text.
    QByteArray bytes, pending;
    bool bad = false;
    const auto take = [&](QStringView text) {
        bytes.reserve(bytes.size() + text.size() / 4 * 3 + 3);
        for (qsizetype from = 0; from < text.size() && !bad; from += 65536) {
            for (QChar c : text.mid(from, 65536)) {
                if (c.isSpace())
                    continue;
                if (c.unicode() > 127) {
                    bad = true;
                    return;
                }
                pending.append(char(c.unicode()));
            }
            const qsizetype whole = pending.size() - pending.size() % 4;
            if (whole == 0)
                continue;
            auto decoded = QByteArray::fromBase64Encoding(pending.left(whole), QByteArray::AbortOnBase64DecodingErrors);
            // Padding may only close the text.
            if (!decoded || (pending.left(whole).contains('=') && whole != pending.size()))
                bad = true;
            bytes.append(decoded.decoded);
            pending.remove(0, whole);
        }
    };
    for (;;) {
        switch (next()) {
        case QXmlStreamReader::Characters:
            take(m_xml.text());
            break;
        case QXmlStreamReader::EndElement:
            if (bad || !pending.isEmpty())
                return fail(QStringLiteral("element %1: the text is not base64Binary").arg(m_xml.name().toString()));
            out = Value::bytes(std::move(bytes));
            return true;
        case QXmlStreamReader::StartElement:
            return fail(QStringLiteral("element %1 is where a value is expected").arg(m_xml.name().toString()));
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument: return fail(QStringLiteral("the XML ends early"));
        default: break;
        }
    }
}

bool Reader::readArray(const ValueType &type, Value &out)
{
    const ValueType item = type.item();
    std::vector<Value> items;
    while (nextChild()) {
        Value v;
        if (!readValue(item, Nillable, v))
            return false;
        items.push_back(std::move(v));
    }
    if (failed())
        return false;
    out = Value::array(std::move(items));
    return true;
}

bool Reader::readObject(const ValueType &type, Value &out)
{
    const ContractClass *declared = type.contractClass();
    if (!declared)
        return fail(QStringLiteral("element %1: no registered class").arg(m_xml.name().toString()));
    const ContractClass *cls = declared;
    const auto [typeNs, typeName] = xsiType();
    const QString elementName = m_xml.name().toString();
    if (!typeName.isEmpty() && !(typeNs == declared->ns() && typeName == declared->xmlName())) {
        const ContractClass *found = nullptr;
        for (const TypeHandle &h : registries().types().find(typeNs, typeName)) {
            const ContractClass *c = h.isClass ? ContractClass::at(h.entry) : nullptr;
            if (!c || !c->derivesFrom(*declared))
                continue;
            if (!found || (c->unit() == declared->unit() && found->unit() != declared->unit()))
                found = c;
        }
        if (!found)
            return fail(QStringLiteral("element %1: xsi:type %2 is not a class derived from %3")
                            .arg(elementName, typeName, declared->xmlName()));
        cls = found;
    }
    ContractPtr object = Contract::create(*cls);
    const int n = cls->propertyCount();
    std::vector<bool> seen(std::size_t(n), false);
    int schema = -1; // a schema reference takes the unknown elements after it (its xs:any)
    int cursor = 0;
    while (nextChild()) {
        const QStringView local = m_xml.name();
        int i = -1;
        // Elements come in declaration order: look from the last one first.
        for (int k = 0; k < n && i < 0; ++k) {
            const int j = (cursor + k) % n;
            if (cls->property(j).name == local)
                i = j;
        }
        if (i < 0 && local == u"schema")
            for (int j = 0; j < n && i < 0; ++j)
                if (cls->property(j).type.kind == ValueKind::Schema)
                    i = j;
        if (i < 0) {
            if (schema >= 0) {
                QString text = object->get(schema).toVariant().toString();
                if (!captureInto(text))
                    return false;
                ContractAccess::store(*object, schema, Value::plain(text));
            } else if (!skip()) {
                return false;
            }
            continue;
        }
        cursor = i;
        const PropertyInfo &p = cls->property(i);
        if (p.type.kind == ValueKind::Schema) {
            QString text = seen[std::size_t(i)] ? object->get(i).toVariant().toString() : QString();
            if (!captureInto(text))
                return false;
            ContractAccess::store(*object, i, Value::plain(text));
            seen[std::size_t(i)] = true;
            schema = i;
            continue;
        }
        if (p.type.kind == ValueKind::Array && p.unbounded() && !p.type.isBytes()) {
            Value item;
            if (!readValue(p.type.item(), Nillable, item))
                return false;
            Value all = seen[std::size_t(i)] ? ContractAccess::take(*object, i) : Value::array({});
            all.items().push_back(std::move(item));
            ContractAccess::store(*object, i, std::move(all));
            seen[std::size_t(i)] = true;
            continue;
        }
        Value v;
        if (!readValue(p.type, p.flags, v))
            return false;
        ContractAccess::store(*object, i, std::move(v));
        seen[std::size_t(i)] = true;
    }
    if (failed())
        return false;
    for (int i = 0; i < n; ++i) {
        const PropertyInfo &p = cls->property(i);
        if (!seen[std::size_t(i)] && !p.optional())
            return fail(QStringLiteral("element %1 of %2 is missing").arg(p.name, elementName));
    }
    out = Value::object(std::move(object));
    return true;
}

bool Reader::readValue(const ValueType &type, int flags, Value &out)
{
    Q_UNUSED(flags);
    if (isNil()) {
        if (!skip())
            return false;
        out = initialValue(type);
        return true;
    }
    switch (type.kind) {
    case ValueKind::Object: return readObject(type, out);
    case ValueKind::Variant: return readVariant(out);
    case ValueKind::Schema: {
        QString text;
        if (!captureInto(text))
            return false;
        out = Value::plain(text);
        return true;
    }
    case ValueKind::Bytes:
    case ValueKind::Array:
        if (type.isBytes())
            return readBytes(out);
        return readArray(type, out);
    default: return readPlain(type, out);
    }
}

bool Reader::readParts(Message &message, bool response)
{
    const int n = int(m_op.params.size());
    std::vector<bool> seen(std::size_t(n), false);
    bool resultSeen = false;
    const auto wanted = [&](const ParameterInfo &p) {
        return response ? p.mode != ParamMode::In : p.mode != ParamMode::Out;
    };
    while (nextChild()) {
        const QStringView local = m_xml.name();
        if (response && m_op.result && !resultSeen && (local == m_op.result->name)) {
            if (!readValue(m_op.result->type, m_op.result->flags, message.result))
                return false;
            resultSeen = true;
            continue;
        }
        int i = -1;
        for (int k = 0; k < n && i < 0; ++k)
            if (!seen[std::size_t(k)] && wanted(m_op.params[k]) && m_op.params[k].name == local)
                i = k;
        if (i < 0) {
            if (!skip())
                return false;
            continue;
        }
        if (!readValue(m_op.params[i].type, m_op.params[i].flags, message.params[std::size_t(i)]))
            return false;
        seen[std::size_t(i)] = true;
    }
    if (failed())
        return false;
    if (response && m_op.result && !resultSeen && !(m_op.result->flags & (Optional | Nillable)))
        return fail(QStringLiteral("element %1 of %2 is missing").arg(m_op.result->name, m_op.name + QStringLiteral("Response")));
    for (int i = 0; i < n; ++i) {
        const ParameterInfo &p = m_op.params[i];
        if (wanted(p) && !seen[std::size_t(i)] && !p.nillable())
            return fail(QStringLiteral("element %1 of %2 is missing")
                            .arg(p.name, response ? m_op.name + QStringLiteral("Response") : m_op.name));
    }
    return true;
}

// ---------------------------------------------------------------- examples

Value exampleValue(const ValueType &type, std::vector<const ContractClass *> &path);

ContractPtr exampleOf(const ContractClass &cls, std::vector<const ContractClass *> &path)
{
    ContractPtr object = Contract::create(cls);
    path.push_back(&cls);
    for (int i = 0; i < cls.propertyCount(); ++i) {
        const PropertyInfo &p = cls.property(i);
        Value v = exampleValue(p.type, path);
        // A class met again further down stays empty there: one level deep.
        if (v.isNothing() && p.type.kind == ValueKind::Object && p.optional() && !p.nillable())
            continue;
        ContractAccess::store(*object, i, std::move(v));
    }
    path.pop_back();
    return object;
}

Value exampleValue(const ValueType &type, std::vector<const ContractClass *> &path)
{
    switch (type.kind) {
    case ValueKind::Text: return Value::plain(QStringLiteral("texto"));
    case ValueKind::Integer: return Value::plain(1);
    case ValueKind::Int64: return Value::plain(qint64(1));
    case ValueKind::SmallInt: return Value::plain(QVariant::fromValue(qint16(1)));
    case ValueKind::Byte: return Value::plain(QVariant::fromValue(quint8(1)));
    case ValueKind::Double: return Value::plain(1.5);
    case ValueKind::Boolean: return Value::plain(true);
    case ValueKind::Decimal: return Value::decimal(*XSDecimal::fromXml(u"1234.56"));
    case ValueKind::DateTime: return Value::dateTime(*XSDateTime::fromXml(u"2026-01-31T12:30:00-03:00"));
    case ValueKind::Variant: return Value::plain(QStringLiteral("texto"));
    case ValueKind::Schema:
        return Value::plain(QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>"));
    case ValueKind::Enumeration: {
        const QStringList l = type.literals();
        return Value::plain(l.isEmpty() ? QString() : l.first());
    }
    case ValueKind::Object: {
        const ContractClass *cls = type.contractClass();
        if (!cls)
            return Value();
        int seen = 0;
        for (const ContractClass *c : path)
            if (c->sameXmlType(*cls))
                ++seen;
        if (seen >= 2)
            return Value();
        return Value::object(exampleOf(*cls, path));
    }
    case ValueKind::Bytes:
    case ValueKind::Array: {
        if (type.isBytes())
            return Value::bytes(QByteArrayLiteral("exemplo"));
        std::vector<Value> items;
        Value item = exampleValue(type.item(), path);
        if (!item.isNothing())
            items.push_back(std::move(item));
        return Value::array(std::move(items));
    }
    }
    return Value();
}

Result<OperationInfo> httpRefused(const OperationInfo &op)
{
    return Result<OperationInfo>::failure(QStringLiteral("%1 is an HTTP %2 interface: its operations carry no SOAP envelope")
                                              .arg(op.interfaceName, op.binding == Binding::HttpGet ? QStringLiteral("GET")
                                                                                                    : QStringLiteral("POST")));
}

template <typename T>
Result<T> refusedFor(const OperationInfo &op)
{
    return Result<T>::failure(httpRefused(op).error());
}

bool isSoap(const OperationInfo &op) { return op.binding == Binding::Document || op.binding == Binding::RpcEncoded; }

Result<Message> readMessage(const OperationInfo &op, QIODevice *device, bool response)
{
    if (!isSoap(op))
        return refusedFor<Message>(op);
    if (!device || !device->isReadable())
        return Result<Message>::failure(QStringLiteral("no readable XML"));
    Reader reader(op, device);
    Message message = emptyMessage(op);
    const QString wrapper = response ? op.name + QStringLiteral("Response") : op.name;
    if (!reader.openBody(wrapper) || !reader.readParts(message, response) || !reader.finish())
        return Result<Message>::failure(reader.error());
    return message;
}

} // namespace

// ---------------------------------------------------------------- public

Result<OperationInfo> OperationInfo::find(const QString &interfaceName, const QString &operation)
{
    registerUnits();
    const Registries &r = registries();
    const QList<int> entries = r.interfaces().findByName(interfaceName);
    if (entries.isEmpty())
        return Result<OperationInfo>::failure(QStringLiteral("no interface %1 is registered").arg(interfaceName));
    const int e = entries.first();
    const InterfaceEntry &ie = r.interfaces().entry(e);
    const Interface &itf = *ie.declaration;
    const Unit &u = *ie.source;
    for (int o = 0; o < itf.operationCount; ++o) {
        const Operation &decl = u.operations[itf.firstOperation + o];
        if (operation != QLatin1String(decl.name))
            continue;
        OperationInfo op;
        op.interfaceEntry = e;
        op.index = o;
        op.interfaceName = interfaceName;
        op.name = operation;
        op.ns = ie.ns;
        op.soapAction = QString(ie.soapAction).replace(QLatin1String("%operationName%"), operation);
        op.encoding = isLatin1Encoding(QLatin1String(itf.encoding)) ? QStringLiteral("ISO-8859-1") : QStringLiteral("UTF-8");
        if (itf.document)
            op.binding = Binding::Document;
        else if (interfaceName.endsWith(QLatin1String("HttpGet")))
            op.binding = Binding::HttpGet;
        else if (interfaceName.endsWith(QLatin1String("HttpPost")))
            op.binding = Binding::HttpPost;
        else
            op.binding = Binding::RpcEncoded;
        const bool document = op.binding == Binding::Document;
        const auto itemNameOf = [](const ValueType &t, const Record &rec) {
            if (t.kind != ValueKind::Array)
                return QString();
            return rec.itemName ? QString::fromUtf8(rec.itemName) : t.itemName();
        };
        for (int p = 0; p < decl.paramCount; ++p) {
            const Param &param = u.params[decl.firstParam + p];
            ParameterInfo info;
            info.name = QString::fromUtf8(param.name);
            info.type = ValueType::of(ie.unit, param.type);
            info.mode = param.mode;
            info.flags = param.record.kind == RecordKind::None ? 0 : param.record.flags;
            if (document && !(info.flags & Unqualified))
                info.ns = ie.ns;
            info.itemName = itemNameOf(info.type, param.record);
            op.params.append(info);
        }
        if (decl.hasResult) {
            ParameterInfo info;
            info.name = document ? QString::fromUtf8(decl.returnName) : QStringLiteral("return");
            info.type = ValueType::of(ie.unit, decl.result);
            // A byte result stands for a byte array (a file), base64 on the wire.
            if (info.type.kind == ValueKind::Byte)
                info.type.kind = ValueKind::Bytes;
            info.mode = ParamMode::Out;
            info.flags = decl.methodFlags;
            if (document && !(info.flags & Unqualified))
                info.ns = ie.ns;
            info.itemName = itemNameOf(info.type, decl.resultRecord);
            op.result = info;
        }
        return op;
    }
    return Result<OperationInfo>::failure(QStringLiteral("%1 has no operation %2").arg(interfaceName, operation));
}

Result<OperationInfo> OperationInfo::find(const QString &qualifiedName)
{
    const qsizetype dot = qualifiedName.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == qualifiedName.size() - 1)
        return Result<OperationInfo>::failure(QStringLiteral("\"%1\" is not INTERFACE.OPERATION").arg(qualifiedName));
    return find(qualifiedName.left(dot), qualifiedName.mid(dot + 1));
}

Message emptyMessage(const OperationInfo &op)
{
    Message m;
    m.params.reserve(std::size_t(op.params.size()));
    for (const ParameterInfo &p : op.params)
        m.params.push_back(initialValue(p.type));
    if (op.result)
        m.result = initialValue(op.result->type);
    return m;
}

namespace {

Result<QByteArray> writeMessage(const OperationInfo &op, const std::vector<Value> &params, const Value *result, bool response,
                                bool indent = false)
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
    if (response && op.result)
        w.writeElement(op.result->type, *result, op.result->ns, op.result->name, op.result->flags, op.result->itemName);
    for (int i = 0; i < op.params.size(); ++i) {
        const ParameterInfo &p = op.params[i];
        if (response ? p.mode == ParamMode::In : p.mode == ParamMode::Out)
            continue;
        // Plain-typed parameters are always written; an empty object goes as nil where allowed.
        w.writeElement(p.type, params[std::size_t(i)], p.ns, p.name, p.flags | (rpc ? Nillable : 0), p.itemName);
    }
    w.xml().writeEndElement();
    w.endEnvelope();
    return w.finish();
}

} // namespace

Result<QByteArray> writeRequest(const OperationInfo &op, const std::vector<Value> &params)
{
    return writeMessage(op, params, nullptr, false);
}

Result<QByteArray> writeResponse(const OperationInfo &op, const Message &message)
{
    return writeMessage(op, message.params, &message.result, true);
}

Result<Message> readResponse(const OperationInfo &op, QIODevice *device) { return readMessage(op, device, true); }

Result<Message> readResponse(const OperationInfo &op, const QByteArray &xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readMessage(op, &buffer, true);
}

Result<Message> readRequest(const OperationInfo &op, QIODevice *device) { return readMessage(op, device, false); }

Result<Message> readRequest(const OperationInfo &op, const QByteArray &xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readMessage(op, &buffer, false);
}

ContractPtr exampleObject(const ContractClass &cls)
{
    std::vector<const ContractClass *> path;
    return exampleOf(cls, path);
}

Message exampleMessage(const OperationInfo &op)
{
    Message m;
    std::vector<const ContractClass *> path;
    for (const ParameterInfo &p : op.params)
        m.params.push_back(exampleValue(p.type, path));
    if (op.result)
        m.result = exampleValue(op.result->type, path);
    return m;
}

Result<QByteArray> exampleRequest(const OperationInfo &op)
{
    if (!isSoap(op))
        return refusedFor<QByteArray>(op);
    const Message m = exampleMessage(op);
    return writeMessage(op, m.params, nullptr, false, true); // indented: it is read by people
}

QStringList formFields(const OperationInfo &op)
{
    QStringList fields;
    for (const ParameterInfo &p : op.params)
        if (p.mode != ParamMode::Out)
            fields << p.name;
    return fields;
}

} // namespace velto::services
