// The operations of the registered interfaces as the SOAP writer and reader see them, and
// what the writer, the reader and the example requests share. The writer is in SoapWriter.cpp,
// the reader in SoapReader.cpp (its limits in SoapLimits.cpp), the example values in
// SoapExamples.cpp.

#include "services/SoapPrivate.h"

namespace velto::services {

using namespace catalog;

namespace Internal {

// The comparison ignores case, so "iso-8859-1" matches too; any other spelling, such as "latin1",
// does not, and OperationInfo::find then settles on UTF-8.
bool isLatin1Encoding(const QString &encoding) { return encoding.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0; }

// Writes text with each carriage return as the reference &#13;. An XML parser turns a literal CR,
// or CR LF, into a single LF, so a raw one would not survive the trip. "a\r\nb" goes out as "a",
// &#13;, then "\nb".
void writeCharacters(QXmlStreamWriter &out, const QString &text)
{
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', from)) {
        // Skips the empty run before a leading CR or between two adjacent ones.
        if (cr > from)
            out.writeCharacters(text.mid(from, cr - from));
        out.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    // Still 0 only when no CR was found, since a CR at index 0 already moves it to 1. Text that
    // ends in a CR leaves nothing to write after the loop.
    if (from == 0)
        out.writeCharacters(text);
    else if (from < text.size())
        out.writeCharacters(text.mid(from));
}

// Repeats the reader's current token on the writer without advancing the reader, so the caller
// drives the loop. Elements and attributes go out under their qualified names, which keeps the
// source's prefixes instead of letting the writer make up its own.
void copyToken(const QXmlStreamReader &in, QXmlStreamWriter &out)
{
    switch (in.tokenType()) {
    case QXmlStreamReader::StartElement:
        out.writeStartElement(in.qualifiedName().toString());
        // With namespace processing on, the reader reports declarations apart from the ordinary
        // attributes, so they are written back by hand: an empty prefix gives "xmlns", prefix "a"
        // gives "xmlns:a".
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
    // Other tokens, such as the start and end of the document, write nothing, so a copied piece
    // can sit inside a document that the writer has already begun.
    default:
        break;
    }
}

bool isSoap(const OperationInfo &op) { return op.binding == Binding::Document || op.binding == Binding::RpcEncoded; }

// Meant for operations that isSoap rejects: any binding other than HttpGet is worded as POST.
Result<OperationInfo> httpRefused(const OperationInfo &op)
{
    return Result<OperationInfo>::failure(QStringLiteral("%1 is an HTTP %2 interface: its operations carry no SOAP envelope")
                                              .arg(op.interfaceName, op.binding == Binding::HttpGet ? QStringLiteral("GET")
                                                                                                    : QStringLiteral("POST")));
}

} // namespace Internal

using namespace Internal;

Result<OperationInfo> OperationInfo::find(const QString &interfaceName, const QString &operation)
{
    // Makes the look-up work even if nothing has triggered registration yet; repeated calls
    // register nothing more.
    registerUnits();
    const Registries &r = registries();
    const QList<int> entries = r.interfaces().findByName(interfaceName);
    if (entries.isEmpty())
        return Result<OperationInfo>::failure(QStringLiteral("no interface %1 is registered").arg(interfaceName));
    const int e = entries.first();
    const InterfaceEntry &ie = r.interfaces().entry(e);
    const Interface &itf = *ie.declaration;
    const Unit &u = *ie.source;
    // An interface's operations are a contiguous run in its unit's table: with firstOperation 40,
    // operation 2 is entry 42. Parameters are laid out the same way from firstParam.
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
        // The replacement works in place, so it runs on a copy and the registry's action stays a
        // template. For operation Echo, "urn:x#%operationName%" becomes "urn:x#Echo"; an action
        // without the placeholder is kept as it is.
        op.soapAction = QString(ie.soapAction).replace(QLatin1String("%operationName%"), operation);
        op.encoding = isLatin1Encoding(QLatin1String(itf.encoding)) ? QStringLiteral("ISO-8859-1") : QStringLiteral("UTF-8");
        // The order matters: the document option wins over the name, and the HttpGet and HttpPost
        // suffixes are looked at only for interfaces without it. What remains is RPC/encoded.
        if (itf.document)
            op.binding = Binding::Document;
        else if (interfaceName.endsWith(QLatin1String("HttpGet")))
            op.binding = Binding::HttpGet;
        else if (interfaceName.endsWith(QLatin1String("HttpPost")))
            op.binding = Binding::HttpPost;
        else
            op.binding = Binding::RpcEncoded;
        const bool document = op.binding == Binding::Document;
        // An item name in the parameter's own record takes precedence over the one its array type
        // declares; types that are not arrays get an empty name.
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
            // Without a record the flags are 0, which in document style leaves the element
            // qualified with the interface's namespace.
            info.flags = param.record.kind == RecordKind::None ? 0 : param.record.flags;
            if (document && !(info.flags & Unqualified))
                info.ns = ie.ns;
            info.itemName = itemNameOf(info.type, param.record);
            op.params.append(info);
        }
        if (decl.hasResult) {
            ParameterInfo info;
            // Only document style uses the declared return name; the other bindings get the fixed
            // name "return".
            info.name = document ? QString::fromUtf8(decl.returnName) : QStringLiteral("return");
            info.type = ValueType::of(ie.unit, decl.result);
            // A byte result stands for a byte array (a file), base64 on the wire.
            if (info.type.kind == ValueKind::Byte)
                info.type.kind = ValueKind::Bytes;
            info.mode = ParamMode::Out;
            // The result's flags come from the method's record; its own record supplies just the
            // item name.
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
    // Splits at the first dot, so "A.B.C" looks for operation "B.C" in interface "A". The check
    // below turns away a missing dot (-1), a leading one (0) and a trailing one.
    const qsizetype dot = qualifiedName.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == qualifiedName.size() - 1)
        return Result<OperationInfo>::failure(QStringLiteral("\"%1\" is not INTERFACE.OPERATION").arg(qualifiedName));
    return find(qualifiedName.left(dot), qualifiedName.mid(dot + 1));
}

Message emptyMessage(const OperationInfo &op)
{
    // Values are pushed in the order of op.params, so index i means the same parameter in both
    // lists. Without a result, m.result keeps its default value.
    Message m;
    m.params.reserve(std::size_t(op.params.size()));
    for (const ParameterInfo &p : op.params)
        m.params.push_back(initialValue(p.type));
    if (op.result)
        m.result = initialValue(op.result->type);
    return m;
}

QStringList formFields(const OperationInfo &op)
{
    QStringList fields;
    // Tests for "not out" rather than "in", so var parameters are listed as well.
    for (const ParameterInfo &p : op.params)
        if (p.mode != ParamMode::Out)
            fields << p.name;
    return fields;
}

} // namespace velto::services
