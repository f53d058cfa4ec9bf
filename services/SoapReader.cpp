// The SOAP reader: an operation's values from a request or response envelope, read
// incrementally from a device, every value checked against its registered type; hostile or
// broken XML is refused with a message naming the element.

#include "services/SoapLimits.h"
#include "services/SoapPrivate.h"

#include <QBuffer>
#include <QDateTime>
#include <QSet>

#include <cmath>
#include <limits>

namespace velto::services {

using namespace catalog;
using namespace Internal;

namespace {

// Gives nothing for text that is not a number, and the caller turns that into a refusal. INF, -INF
// and NaN are matched by exact case, so "inf" falls through to the character check and is refused
// there.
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
    // The character check lets shapes such as "1e", "--5" or an empty text through, and ok turns
    // those down. It is also false when the number overflows, so "1e999" is refused and does not
    // become infinity.
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// The four spellings are matched by exact case after trimming: "1" is true, while "True", "yes"
// and an empty element give nothing.
std::optional<bool> parseBoolean(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t == u"true" || t == u"1")
        return true;
    if (t == u"false" || t == u"0")
        return false;
    return std::nullopt;
}

// Both bounds are inclusive. Text that does not fit 64 bits already fails in toLongLong, so
// callers may pass the full qint64 range; with -32768 and 32767, "32767" is taken and "32768" is
// not. Fractions such as "5.0" and empty text give nothing.
std::optional<qint64> parseInteger(QStringView text, qint64 low, qint64 high)
{
    const QStringView t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// A cursor over one message. Its methods pass the position on to each other: a read starts on an
// element's start tag and, when it succeeds, ends on that element's end tag, from where nextChild
// goes on to the next sibling. The first failure is final, and next() then yields nothing but
// Invalid.
class Reader
{
public:
    // Keeps a reference to op and a pointer to device, so both must outlive the reader; the limits
    // are copied into the guard.
    Reader(const OperationInfo &op, QIODevice *device, const ReadLimits &limits)
        : m_op(op), m_rpc(op.binding == Binding::RpcEncoded), m_guard(device, limits)
    {
        // The XML reader pulls its bytes through the guard, not from the device itself, so both
        // limits hold for whatever is parsed.
        m_xml.setDevice(&m_guard);
        m_xml.setNamespaceProcessing(true);
    }

    // Records the error and returns false, so that a caller can write "return fail(...)". Only the
    // first message is kept: when next() refuses an entity, the caller's own "the XML ends early"
    // that follows changes nothing.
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

    // Every token must be fetched here and not from m_xml directly, since this is where the depth
    // and the namespace scope are kept in step with the position and where refused constructs are
    // caught.
    QXmlStreamReader::TokenType next()
    {
        if (failed())
            return QXmlStreamReader::Invalid;
        const auto t = m_xml.readNext();
        switch (t) {
        case QXmlStreamReader::StartElement:
            // The root element has depth 1, so 256 nested elements are accepted and the 257th is
            // refused. This also bounds the recursion of readValue, readObject and readArray,
            // which go one element deeper with each round.
            if (++m_depth > kMaxDepth) {
                fail(QStringLiteral("the XML nests deeper than %1 elements").arg(kMaxDepth));
                return QXmlStreamReader::Invalid;
            }
            // The mark is the scope's size before this element's own declarations. If the root
            // declares two prefixes and its child one, the marks are 0 and 2 and the scope holds 3
            // entries; the child's end tag cuts it back to 2, the root's to 0.
            m_marks.push_back(m_scope.size());
            // Iterated as const: a non-const loop would copy the list each time.
            for (const QXmlStreamNamespaceDeclaration &d : std::as_const(declarations = m_xml.namespaceDeclarations()))
                m_scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            // The element's own declarations are gone once its end tag is reached, so a prefix in
            // one of its attributes has to be resolved while still on the start tag, as xsiType()
            // does.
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
            // The end of the input comes early when the guard stopped it.
            fail(m_guard.refusal().isEmpty() ? QStringLiteral("malformed XML: %1").arg(m_xml.errorString()) : m_guard.refusal());
            return QXmlStreamReader::Invalid;
        default:
            break;
        }
        return t;
    }

    // From a start tag: to the next child's start tag (true), or past the end tag (false).
    bool nextChild()
    {
        // Text, comments and instructions between children are passed over. False means either the
        // parent's end tag or a failure, so a caller must ask failed() before it takes the list of
        // children as complete. The child returned must be read or skipped to its end tag before
        // the next call, otherwise its own children would be taken for siblings.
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
        // m_depth already counts the current element. For one at depth 3, its children move the
        // depth between 4 and 3, and only its own end tag brings it to 2 and ends the loop.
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
        // An empty element has no Characters token, so the text is cleared here and stays empty.
        out.clear();
        bool first = true;
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::Characters:
                // The text can come in several tokens, for instance when a comment splits it:
                // a<!-- x -->b is read as "ab".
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

    // Searches from the innermost declaration outwards, so a prefix declared again on a nearer
    // element hides the outer one. An empty prefix finds the default namespace; a prefix that is
    // not declared gives an empty string.
    QString namespaceOf(QStringView prefix) const
    {
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (it->first == prefix)
                return it->second;
        return {};
    }

    // Works only on a start tag, since the attributes are gone with the next token.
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
        // With xs bound to the XML Schema namespace, "xs:int" gives that namespace and "int". A
        // name without a prefix belongs to the default namespace in scope, which is what the empty
        // view asks for.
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
            // The guard can stop the bytes after the root element has closed, for example in a
            // long run of trailing blanks. The reader then sees a proper end of document, so the
            // refusal has to be asked for here.
            if (t == QXmlStreamReader::EndDocument)
                return m_guard.refusal().isEmpty() || fail(m_guard.refusal());
            if (t == QXmlStreamReader::Invalid)
                return false;
        }
    }

    // The start tag of the envelope's body content: the operation's wrapper.
    bool openBody(const QString &wrapper);
    // After the wrapper: the rest of the Body and of the envelope, to the end of the document.
    bool closeBody(const QString &wrapper);
    // The readers below share one contract: call them on the element's start tag; on true they
    // have filled `out` and stand on its end tag, on false the error is set. readValue is the
    // entry that picks among the others by type.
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
    // Declared before m_xml, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the guard is there for as long as the XML reader is.
    GuardedDevice m_guard;
    QXmlStreamReader m_xml;
    QString m_error;
    // The number of elements open at the current token; an end tag is already subtracted when
    // next() returns it.
    int m_depth = 0;
    // Prefix and namespace of each declaration in force, outermost first; the default namespace
    // has an empty prefix.
    std::vector<std::pair<QString, QString>> m_scope;
    // One entry for each open element: the size of m_scope to return to at its end tag.
    std::vector<std::size_t> m_marks;
    QXmlStreamNamespaceDeclarations declarations;
};

// Goes from the start of the document to the wrapper's start tag, where readParts takes over. A
// SOAP fault in the wrapper's place ends the read as an error carrying the fault's code and text.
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
    // The SOAP version is told by the envelope's namespace, not by its prefix, so each kind of
    // mismatch can get a message of its own.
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
        // nextChild also returns false after a failure, and that error must stand; only a proper
        // end of the envelope means that the Body is absent.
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
        // The children may come in any order. Those other than the code and the string, such as a
        // detail element, are skipped and do not show in the message.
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
    // Only the local name is compared, so the wrapper is accepted under whatever prefix or
    // namespace it comes with.
    if (m_xml.name() != wrapper)
        return fail(QStringLiteral("the Body holds %1 where %2 is expected").arg(m_xml.name().toString(), wrapper));
    return true;
}

// Must be called on the wrapper's end tag, where readParts leaves off. The first loop runs to the
// end of the Body, the second to the end of the envelope, and finish() reads what follows the
// root.
bool Reader::closeBody(const QString &wrapper)
{
    // Other entries of the Body, and elements after it, are skipped as SOAP 1.1 allows; a
    // second answer is refused, since taking either one would be a guess.
    while (nextChild()) {
        if (m_xml.name() == wrapper)
            return fail(QStringLiteral("the Body holds a second %1").arg(wrapper));
        if (!skip())
            return false;
    }
    while (!failed() && nextChild()) {
        if (m_xml.name() == u"Body" && m_xml.namespaceUri() == kSoapNs)
            return fail(QStringLiteral("the envelope holds a second Body"));
        if (!skip())
            return false;
    }
    return !failed() && finish();
}

// Must be called on a start tag, and ends on the matching end tag. The element is added to what
// `text` already holds, which lets a caller collect several elements in one string by passing it
// again.
bool Reader::captureInto(QString &text)
{
    // One element and its subtree as text, prefixes as written. The namespaces it takes from
    // its ancestors (in names, and in QName values such as type="xs:string") are declared on
    // its root, so that the text stands on its own.
    QString captured;
    QXmlStreamWriter w(&captured);
    const int depth = m_depth;
    // Taken now because the reader moves on; its length is needed at the end to find the place for
    // the declarations.
    const QString rootName = m_xml.qualifiedName().toString();
    QSet<QString> declaredAtRoot, used;
    for (const QXmlStreamNamespaceDeclaration &d : m_xml.namespaceDeclarations())
        declaredAtRoot.insert(d.prefix().toString());
    // An element name without a colon uses the default namespace, noted as the empty prefix.
    // Attribute names without a colon belong to no namespace, so the loop below does not pass them
    // here.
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
        // The check comes after the copy, so that the root's own end tag is written too. For a
        // root at depth 5, its end tag brings m_depth to 4, is copied, and then ends the loop.
        if (m_depth < depth)
            break;
        const auto t = next();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            return fail(QStringLiteral("the XML ends early"));
    } while (true);
    QString declarations;
    QSet<QString> done;
    // The root's end tag has been passed, so m_scope now holds the ancestors' declarations alone.
    // Walking from the innermost and noting each prefix in `done` picks the binding that was in
    // force. Prefixes the root declares itself are left out, since the same attribute twice would
    // make the text malformed.
    for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it) {
        if (done.contains(it->first) || declaredAtRoot.contains(it->first) || !used.contains(it->first))
            continue;
        done.insert(it->first);
        QString uri = it->second;
        // The ampersand goes first; replaced later, it would also change the "&" of the references
        // just written and turn "&lt;" into "&amp;lt;".
        uri.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'"', QLatin1String("&quot;"));
        declarations += (it->first.isEmpty() ? QStringLiteral(" xmlns=\"") : QStringLiteral(" xmlns:") + it->first + QStringLiteral("=\""))
            + uri + QLatin1Char('"');
    }
    // The captured text starts with "<" and the root's name, so the declarations go right after
    // them: for "<xs:schema" the name has 9 characters and the place is 10.
    captured.insert(1 + rootName.size(), declarations);
    text += captured;
    return true;
}

// The type comes from the message here, not from the contract: xsi:type decides what the value
// becomes. The element must hold text only, as readText refuses child elements.
bool Reader::readVariant(Value &out)
{
    // Read before readText, which moves to the end tag, where the attributes and the element's own
    // namespace declarations are no longer available.
    const auto [ns, local] = xsiType();
    const QString name = m_xml.name().toString();
    QString text;
    if (!readText(text))
        return false;
    const auto wrong = [&](const char *what) {
        return fail(QStringLiteral("element %1: \"%2\" is not %3").arg(name, text.left(80), QLatin1String(what)));
    };
    // Without an xsi:type the value is taken as a string. The text is kept as it came, surrounding
    // blanks included.
    if (local.isEmpty() || (ns == kXsNs && local == QLatin1String("string"))) {
        out = Value::plain(text);
        return true;
    }
    if (ns == kXsNs) {
        // All five names give an int, checked against the 32-bit range.
        if (local == QLatin1String("int") || local == QLatin1String("short") || local == QLatin1String("byte")
            || local == QLatin1String("unsignedByte") || local == QLatin1String("unsignedShort")) {
            const auto n = parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            if (!n)
                return wrong("an int");
            out = Value::plain(int(*n));
            return true;
        }
        // unsignedInt goes up to 4294967295, which an int cannot hold, so it is read as 64 bits.
        // An xs:integer outside the 64-bit range is refused.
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

// Reads a value whose type the contract fixes; an xsi:type on the element is not looked at. Text
// is kept exactly as it came, while numbers, booleans and enumeration literals are trimmed before
// they are checked.
bool Reader::readPlain(const ValueType &type, Value &out)
{
    QString text;
    if (!readText(text))
        return false;
    // On the end tag: its name is the element's.
    const auto wrong = [&](const QString &what) {
        // The value is cut to 80 characters so that a huge text does not end up in the error
        // message.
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
        // The check above makes the cast lossless, and fromValue keeps the variant's type as
        // qint16; passing the plain number would make it an int.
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
        // The comparison is exact in case, and what is stored is the literal's text, not a number.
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

// `pending` carries the characters that do not yet make a group of four, over slices and over
// tokens, so a group may be split anywhere in the text. White space is dropped and does not count
// towards a group.
bool Reader::readBytes(Value &out)
{
    // Decoded slice by slice as the text arrives: a file of many megabytes is never held
    // again as a second text.
    QByteArray bytes, pending;
    bool bad = false;
    const auto take = [&](QStringView text) {
        // Four characters of base64 give three bytes, hence the estimate; the 3 covers an
        // incomplete group.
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
            // Only whole groups are decoded: with 10 characters pending, 8 are decoded into 6
            // bytes and 2 wait for the next slice.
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
            // Characters left over mean that the length is no multiple of four, as in "QUI". Bad
            // text is reported only here, on the end tag, because there the element's name is at
            // hand. An empty element gives empty bytes.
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

// Each child is one item, whatever its name; an element without children gives an empty array.
// Items may be nil, and then hold the initial value of their type.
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

// Fills a contract object from the element's children. They are accepted in any order; unknown
// ones are skipped or kept as schema text, a repeated single value is refused, and so is an absent
// property that is not optional.
bool Reader::readObject(const ValueType &type, Value &out)
{
    const ContractClass *declared = type.contractClass();
    if (!declared)
        return fail(QStringLiteral("element %1: no registered class").arg(m_xml.name().toString()));
    const ContractClass *cls = declared;
    // Taken before the children are read, as is the element's name, since both belong to the start
    // tag and the messages further down still need the name.
    const auto [typeNs, typeName] = xsiType();
    const QString elementName = m_xml.name().toString();
    // An xsi:type that names the declared class itself needs no lookup. Another one must lead to a
    // registered class derived from the declared one, so the object built can stand wherever the
    // declared type is expected.
    if (!typeName.isEmpty() && !(typeNs == declared->ns() && typeName == declared->xmlName())) {
        const ContractClass *found = nullptr;
        for (const TypeHandle &h : registries().types().find(typeNs, typeName)) {
            const ContractClass *c = h.isClass ? ContractClass::at(h.entry) : nullptr;
            if (!c || !c->derivesFrom(*declared))
                continue;
            // Several classes can share a namespace and a name. The first that fits is kept until
            // one from the declared class's unit turns up: with matches from another unit, then
            // the same unit, the second wins, and later ones no longer replace it.
            if (!found || (c->unit() == declared->unit() && found->unit() != declared->unit()))
                found = c;
        }
        if (!found)
            return fail(QStringLiteral("element %1: xsi:type %2 is not a class derived from %3")
                            .arg(elementName, typeName, declared->xmlName()));
        cls = found;
    }
    // The blank object's properties hold nothing yet, so it must not be handed out before
    // fillUnset below has given values to those not read.
    ContractPtr object = ContractAccess::blank(*cls);
    const int n = cls->propertyCount();
    std::vector<bool> seen(std::size_t(n), false);
    int schema = -1; // a schema reference takes the unknown elements after it (its xs:any)
    int cursor = 0;
    while (nextChild()) {
        const QStringView local = m_xml.name();
        int i = -1;
        // Elements come in declaration order: look from the last one first. The lengths are
        // compared first, inline: most names differ in length.
        for (int k = 0; k < n && i < 0; ++k) {
            // With 5 properties and the cursor at 3, the order is 3, 4, 0, 1, 2. Starting at the
            // last match finds a repeated element at once and the next in order on the second try.
            // A class without properties never gets here, so n is not zero.
            const int j = (cursor + k) % n;
            const QString &name = cls->property(j).name;
            if (name.size() == local.size() && name == local)
                i = j;
        }
        // A child called "schema" that matches no property by name goes to the first property of
        // kind Schema, if the class has one.
        if (i < 0 && local == u"schema")
            for (int j = 0; j < n && i < 0; ++j)
                if (cls->property(j).type.kind == ValueKind::Schema)
                    i = j;
        // Before any schema has been read, an unknown element is skipped; after one, its XML is
        // appended to the schema property's text.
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
            // A schema property may occur repeatedly: each further element is appended to the text
            // stored so far.
            QString text = seen[std::size_t(i)] ? object->get(i).toVariant().toString() : QString();
            if (!captureInto(text))
                return false;
            ContractAccess::store(*object, i, Value::plain(text));
            seen[std::size_t(i)] = true;
            schema = i;
            continue;
        }
        // An unbounded array has no element around its items; they are repeated siblings, so two
        // Row elements become one array of two. Bytes are left out because they come as one base64
        // element.
        if (p.type.kind == ValueKind::Array && p.unbounded() && !p.type.isBytes()) {
            Value item;
            if (!readValue(p.type.item(), Nillable, item))
                return false;
            // The array is moved out, extended and moved back, so that a long list is not copied
            // for each item. Until store() runs the property is hollow, which is why the item is
            // read first.
            Value all = seen[std::size_t(i)] ? ContractAccess::take(*object, i) : Value::array({});
            all.items().push_back(std::move(item));
            ContractAccess::store(*object, i, std::move(all));
            seen[std::size_t(i)] = true;
            continue;
        }
        if (seen[std::size_t(i)])
            return fail(QStringLiteral("element %1 of %2 appears more than once").arg(p.name, elementName));
        Value v;
        if (!readValue(p.type, p.flags, v))
            return false;
        ContractAccess::store(*object, i, std::move(v));
        seen[std::size_t(i)] = true;
    }
    if (failed())
        return false;
    // After this loop only optional properties can still be unset, and fillUnset gives them their
    // initial values.
    for (int i = 0; i < n; ++i) {
        const PropertyInfo &p = cls->property(i);
        if (!seen[std::size_t(i)] && !p.optional())
            return fail(QStringLiteral("element %1 of %2 is missing").arg(p.name, elementName));
    }
    ContractAccess::fillUnset(*object, seen);
    out = Value::object(std::move(object));
    return true;
}

bool Reader::readValue(const ValueType &type, int flags, Value &out)
{
    Q_UNUSED(flags);
    // Nil is looked at before the type, so it works alike for each kind: whatever the element
    // holds is skipped and the value becomes the type's initial one.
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
        // Bytes can also be declared as an array type, so the kind alone does not decide between
        // base64 text and child elements.
        if (type.isBytes())
            return readBytes(out);
        return readArray(type, out);
    default: return readPlain(type, out);
    }
}

// Must be called on the wrapper's start tag, and ends on its end tag. `message.params` is indexed
// like the operation's parameters and must already have a slot for each; the slots of parameters
// not expected in this direction are left as they were.
bool Reader::readParts(Message &message, bool response)
{
    const int n = int(m_op.params.size());
    std::vector<bool> seen(std::size_t(n), false);
    bool resultSeen = false;
    const auto wanted = [&](const ParameterInfo &p) {
        // A var parameter passes both tests, so it is read from the request and from the response.
        return response ? p.mode != ParamMode::In : p.mode != ParamMode::Out;
    };
    const QString wrapper = response ? m_op.name + QStringLiteral("Response") : m_op.name;
    while (nextChild()) {
        const QStringView local = m_xml.name();
        // The result is tried before the parameters, so an element with its name always goes to
        // the result.
        if (response && m_op.result && local == m_op.result->name) {
            if (resultSeen)
                return fail(QStringLiteral("element %1 of %2 appears more than once").arg(m_op.result->name, wrapper));
            if (!readValue(m_op.result->type, m_op.result->flags, message.result))
                return false;
            resultSeen = true;
            continue;
        }
        int i = -1;
        for (int k = 0; k < n && i < 0; ++k)
            if (wanted(m_op.params[k]) && m_op.params[k].name == local)
                i = k;
        // Elements of other names are skipped, and so is a parameter that belongs to the other
        // direction, such as an out parameter in a request.
        if (i < 0) {
            if (!skip())
                return false;
            continue;
        }
        if (seen[std::size_t(i)])
            return fail(QStringLiteral("element %1 of %2 appears more than once").arg(m_op.params[i].name, wrapper));
        if (!readValue(m_op.params[i].type, m_op.params[i].flags, message.params[std::size_t(i)]))
            return false;
        seen[std::size_t(i)] = true;
    }
    if (failed())
        return false;
    // The result may be absent if its flags hold Optional or Nillable; a parameter further down
    // may be absent if it is nillable. Absent ones keep the value the message came with.
    if (response && m_op.result && !resultSeen && !(m_op.result->flags & (Optional | Nillable)))
        return fail(QStringLiteral("element %1 of %2 is missing").arg(m_op.result->name, wrapper));
    for (int i = 0; i < n; ++i) {
        const ParameterInfo &p = m_op.params[i];
        if (wanted(p) && !seen[std::size_t(i)] && !p.nillable())
            return fail(QStringLiteral("element %1 of %2 is missing").arg(p.name, wrapper));
    }
    return true;
}

// The device must already be open for reading, and it stays the caller's. It is read to the end of
// the document, not just to the last value.
Result<Message> readMessage(const OperationInfo &op, QIODevice *device, bool response,
                            const ReadLimits &limits = ReadLimits::fromEnvironment())
{
    if (!isSoap(op))
        return refusedFor<Message>(op);
    if (!device || !device->isReadable())
        return Result<Message>::failure(QStringLiteral("no readable XML"));
    Reader reader(op, device, limits);
    Message message = emptyMessage(op);
    const QString wrapper = response ? op.name + QStringLiteral("Response") : op.name;
    // The three steps must run in this order, each starting where the one before stopped, and the
    // first failure ends the chain. As closeBody reads to the end of the document, no message is
    // returned from XML that breaks after its values.
    if (!reader.openBody(wrapper) || !reader.readParts(message, response) || !reader.closeBody(wrapper))
        return Result<Message>::failure(reader.error());
    return message;
}

// The environment is read once, and the same limits serve the check here and the guard. Reading
// from memory then goes the same way as reading from a device.
Result<Message> readMessage(const OperationInfo &op, const QByteArray &xml, bool response)
{
    // Refused before any of it is read.
    const ReadLimits limits = ReadLimits::fromEnvironment();
    // With the default of 128 MB, 134217728 bytes pass and one more is refused. An operation that
    // is not SOAP is let through to the other overload, so that it gets the refusal meant for it
    // and not one about size.
    if (isSoap(op) && xml.size() > limits.messageBytes())
        return Result<Message>::failure(limits.tooLarge());
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readMessage(op, &buffer, response, limits);
}

} // namespace

// A response is expected in an element named after the operation with "Response" added, and gives
// the result and the var and out parameters.
Result<Message> readResponse(const OperationInfo &op, QIODevice *device) { return readMessage(op, device, true); }

Result<Message> readResponse(const OperationInfo &op, const QByteArray &xml) { return readMessage(op, xml, true); }

// A request is expected in an element with the operation's own name, and gives the in and var
// parameters; the result is not looked for.
Result<Message> readRequest(const OperationInfo &op, QIODevice *device) { return readMessage(op, device, false); }

Result<Message> readRequest(const OperationInfo &op, const QByteArray &xml) { return readMessage(op, xml, false); }

} // namespace velto::services
