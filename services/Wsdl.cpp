/*
 * Builds the WSDL 1.1 description of one unit, SOAP and HTTP interfaces together, from the
 * registries. WsdlWriter first sorts types, result elements and interfaces into one Schema per
 * namespace, then prints schemas, messages, port types, bindings and the service. Its methods
 * print through the writer that m_w points at, so the same code can run into a discarded buffer,
 * to learn which namespaces it names, before it runs into the real document. Prefixes are given
 * out on first use and then stay fixed. The functions at the end choose an interface's binding
 * style and address and return the finished document.
 */
#include "services/Wsdl.h"

#include <QBuffer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QXmlStreamWriter>

namespace velto::services {

using namespace catalog;

namespace {

const QString kXs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kWsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
const QString kHttp = QStringLiteral("http://schemas.xmlsoap.org/wsdl/http/");
const QString kMime = QStringLiteral("http://schemas.xmlsoap.org/wsdl/mime/");
const QString kSoapEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kSoapHttp = QStringLiteral("http://schemas.xmlsoap.org/soap/http");

QString utf8(const char *s) { return QString::fromUtf8(s); }

// The schema type of a plain type; the schema reference is declared apart, as an element reference.
const char *plainSchemaName(Plain p)
{
    // Properties with the Reference flag do not get here, as writeProperty handles them first; a
    // schema in any other place is declared as anyType.
    return p == Plain::Schema || p == Plain::None ? "anyType" : plainXmlName(p);
}

// An element declared at the top of a schema: an element class, or the result element of an
// HTTP operation.
struct GlobalElement {
    QString name;
    // The type may live in another namespace than the element: a plain HTTP result is an element
    // of the interface's namespace with a type from xs.
    QString typeNs, typeName;
};

struct Schema {
    QString ns;
    QList<int> types;              // indices into the unit's types, one per XML name
    // Types and elements are tracked apart because XML Schema keeps their names apart: a type and
    // an element may both be called Row.
    QSet<QString> typeNames;
    QList<GlobalElement> elements;
    QSet<QString> elementNames;
    QList<int> wrapperInterfaces;  // interface entries whose wrapper elements live here
};

// Good for one call of write(): collect() appends to the lists and does not clear them. The
// registries are held by reference and must outlive the object.
class WsdlWriter
{
public:
    WsdlWriter(const Registries &r, int unit) : m_r(r), m_unitIndex(unit), m_unit(units[unit]) {}

    QByteArray write();

private:
    // --- what the document holds
    void collect();
    Schema &schemaFor(const QString &ns);
    void addElement(const QString &ns, const GlobalElement &e);
    // A type stores its namespace as an index within the unit; unitNamespace maps that to the
    // registry's index, and namespaceUri gives the text.
    QString typeNamespace(int type) const { return m_r.namespaceUri(m_r.unitNamespace(m_unitIndex, m_unit.types[type].ns)); }
    // The operations of all interfaces of a unit lie in one array: with firstOperation 5,
    // operation 2 of the interface is entry 7. Parameters are found in the same way through
    // firstParam.
    const Operation &operation(const InterfaceEntry &ie, int o) const { return m_unit.operations[ie.declaration->firstOperation + o]; }
    const Param &param(const Operation &op, int p) const { return m_unit.params[op.firstParam + p]; }
    // The global element an HTTP operation returns.
    GlobalElement httpResult(const InterfaceEntry &ie, const Operation &op, QString *ns) const;

    // --- names
    QString prefix(const QString &ns);
    QString qname(const QString &ns, const QString &local);
    QString typeQName(const TypeRef &ref);
    QString resultQName(const TypeRef &ref); // a Byte result is the byte array
    QString itemQName(const Type &array);

    // --- schema
    void writeSchema(const Schema &s);
    void writeSchemaContent(const Schema &s);
    void writeType(int index);
    void writeClass(const Type &t);
    void writeArray(const Type &t);
    void writeProperty(const Property &p);
    void writeWrappers(const InterfaceEntry &ie);
    void writeElement(const QString &name, const QString &type, int flags, bool repeated = false);

    // --- WSDL parts
    void writeMessages(const InterfaceEntry &ie);
    void writePortType(const InterfaceEntry &ie);
    void writeBinding(const InterfaceEntry &ie);
    void writePart(const QString &name, const QString &attribute, const QString &value);
    QString messageName(const InterfaceEntry &ie, const Operation &op, bool response) const;

    const Registries &m_r;
    const int m_unitIndex;
    const Unit &m_unit;
    // True as soon as one interface of the unit is RPC. It then decides the form of arrays and the
    // element form default for every schema of the document.
    bool m_rpc = false;
    QString m_tns;
    QList<int> m_interfaces; // interface entries of the unit
    QList<Schema> m_schemas;
    QHash<QString, QString> m_prefixes; // namespace → prefix
    // Decides the number in a new prefix, the order of the declarations on the root and the order
    // of the imports, so entries are only ever appended.
    QStringList m_prefixOrder;          // namespaces in prefix order
    // Points at a local writer of write() or writeSchema(), and is meaningful only while one of
    // them runs.
    QXmlStreamWriter *m_w = nullptr;
    // Null except during the dry run in writeSchema(); qname() and writeProperty() record into it
    // when it is set.
    QSet<QString> *m_refs = nullptr;    // namespaces the schema being written refers to
};

// Finds the schema of a namespace or creates it. The reference points into m_schemas and holds
// only until a schema for another namespace is appended. A new schema gets its prefix at once, so
// prefixes follow the order in which namespaces turn up.
Schema &WsdlWriter::schemaFor(const QString &ns)
{
    for (Schema &s : m_schemas)
        if (s.ns == ns)
            return s;
    m_schemas.append(Schema{ns, {}, {}, {}, {}, {}});
    prefix(ns);
    return m_schemas.last();
}

void WsdlWriter::addElement(const QString &ns, const GlobalElement &e)
{
    Schema &s = schemaFor(ns);
    // The first declaration of a name wins, so two HTTP operations of one interface that both
    // return a string share a single element.
    if (s.elementNames.contains(e.name))
        return;
    s.elementNames.insert(e.name);
    s.elements.append(e);
}

// To be called only for an operation that has a result. collect() uses the answer to declare the
// element and writeMessages() to refer to it, so both see the same name and namespace.
GlobalElement WsdlWriter::httpResult(const InterfaceEntry &ie, const Operation &op, QString *ns) const
{
    // A plain type has no namespace of the unit, so its element goes into that of the interface
    // and is named after the type: a string result gives an element called string of type
    // xs:string.
    if (op.result.plain != Plain::None) {
        *ns = ie.ns;
        const QString name = utf8(plainSchemaName(op.result.plain));
        return {name, kXs, name};
    }
    *ns = typeNamespace(op.result.type);
    const QString name = utf8(m_unit.types[op.result.type].xmlName);
    return {name, *ns, name};
}

void WsdlWriter::collect()
{
    for (int e = 0; e < m_r.interfaces().count(); ++e)
        if (m_r.interfaces().entry(e).unit == m_unitIndex)
            m_interfaces.append(e);
    // write() makes the same test and returns an empty document, so nothing below has to cope with
    // a unit without interfaces.
    if (m_interfaces.isEmpty())
        return;
    // The first interface gives the target namespace of the whole document. Its prefix is entered
    // by hand because port types, bindings and ports write tns: literally.
    m_tns = m_r.interfaces().entry(m_interfaces.first()).ns;
    m_prefixes.insert(m_tns, QStringLiteral("tns"));
    m_prefixOrder.append(m_tns);
    // Has to be settled before any schema is looked up: soapenc takes the second place in the
    // prefix order, ahead of the numbered prefixes.
    for (int e : m_interfaces)
        if (bindingStyle(*m_r.interfaces().entry(e).declaration) == BindingStyle::Rpc)
            m_rpc = true;
    if (m_rpc) {
        m_prefixes.insert(kSoapEnc, QStringLiteral("soapenc"));
        m_prefixOrder.append(kSoapEnc);
    }

    // The unit's types as registered: one schema type per namespace and XML name (a type class
    // and its element class, or two registrations of one array, share it).
    const TypeRegistry &types = m_r.types();
    for (const Registration &reg : m_r.log()) {
        if (reg.unit != m_unitIndex || (reg.type != RecordType::XSClass && reg.type != RecordType::XSInfo))
            continue;
        const TypeHandle h{reg.type == RecordType::XSClass, reg.entry};
        // Must stay a reference: the subtraction below finds the type's index from its address
        // within the unit's array, and a copy would have no place there.
        const Type &t = types.declaration(h);
        const int index = int(&t - m_unit.types);
        const QString ns = typeNamespace(index);
        const QString xml = utf8(t.xmlName);
        Schema &s = schemaFor(ns);
        // An element class adds no schema type of its own, only a global element whose type has
        // the same name and namespace.
        if (types.isElement(h)) {
            addElement(ns, {xml, ns, xml});
            continue;
        }
        if (s.typeNames.contains(xml))
            continue;
        s.typeNames.insert(xml);
        s.types.append(index);
    }

    for (int e : m_interfaces) {
        const InterfaceEntry &ie = m_r.interfaces().entry(e);
        const BindingStyle style = bindingStyle(*ie.declaration);
        // Document interfaces need wrapper elements and HTTP ones need elements for their results.
        // RPC interfaces add nothing here, since their message parts refer to types directly.
        if (style == BindingStyle::Document) {
            schemaFor(ie.ns).wrapperInterfaces.append(e);
        } else if (style == BindingStyle::HttpGet || style == BindingStyle::HttpPost) {
            for (int o = 0; o < ie.declaration->operationCount; ++o) {
                const Operation &op = operation(ie, o);
                if (!op.hasResult)
                    continue;
                QString ns;
                const GlobalElement el = httpResult(ie, op, &ns);
                addElement(ns, el);
            }
        }
    }
}

QString WsdlWriter::prefix(const QString &ns)
{
    auto it = m_prefixes.constFind(ns);
    if (it != m_prefixes.constEnd())
        return *it;
    // The number is the count of prefixes so far: after tns alone the first is q1, after tns and
    // soapenc it is q2.
    const QString p = QStringLiteral("q%1").arg(m_prefixOrder.size());
    m_prefixes.insert(ns, p);
    m_prefixOrder.append(ns);
    return p;
}

QString WsdlWriter::qname(const QString &ns, const QString &local)
{
    // xs is declared under a fixed prefix on the root and on each schema, so it neither takes a
    // number nor counts as a reference that needs an import.
    if (ns == kXs)
        return QStringLiteral("xs:") + local;
    if (m_refs)
        m_refs->insert(ns);
    return prefix(ns) + QLatin1Char(':') + local;
}

QString WsdlWriter::typeQName(const TypeRef &ref)
{
    if (ref.plain != Plain::None)
        return qname(kXs, utf8(plainSchemaName(ref.plain)));
    return qname(typeNamespace(ref.type), utf8(m_unit.types[ref.type].xmlName));
}

// Used for results only; a parameter or property of plain type Byte keeps the name that typeQName
// gives it.
QString WsdlWriter::resultQName(const TypeRef &ref)
{
    if (ref.plain == Plain::Byte)
        return QStringLiteral("xs:base64Binary");
    return typeQName(ref);
}

QString WsdlWriter::itemQName(const Type &array) { return typeQName(array.item); }

// --- schema

void WsdlWriter::writeElement(const QString &name, const QString &type, int flags, bool repeated)
{
    m_w->writeStartElement(QStringLiteral("xs:element"));
    m_w->writeAttribute(QStringLiteral("name"), name);
    m_w->writeAttribute(QStringLiteral("type"), type);
    // Without minOccurs and maxOccurs an element occurs exactly once. A repeated one may occur
    // zero times, which matches an empty list leaving no element in a message.
    if ((flags & Optional) || repeated)
        m_w->writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
    if (repeated)
        m_w->writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
    if (flags & Nillable)
        m_w->writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
    // Overrides the elementFormDefault of the schema for this one element.
    if (flags & Unqualified)
        m_w->writeAttribute(QStringLiteral("form"), QStringLiteral("unqualified"));
    m_w->writeEndElement();
}

void WsdlWriter::writeProperty(const Property &p)
{
    const QString name = utf8(p.name);
    if (p.flags & Reference) {
        // The dataset form: the schema of the rows, then the rows themselves. The object holds
        // the schema only, and the reader skips the rows, so they may be absent.
        if (m_refs)
            m_refs->insert(kXs);
        // An empty element still takes attributes until the next element is written, so the
        // attribute lines must follow their element directly.
        m_w->writeEmptyElement(QStringLiteral("xs:element"));
        m_w->writeAttribute(QStringLiteral("ref"), QStringLiteral("xs:schema"));
        m_w->writeEmptyElement(QStringLiteral("xs:any"));
        m_w->writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        m_w->writeAttribute(QStringLiteral("processContents"), QStringLiteral("lax"));
        return;
    }
    // An unbounded array is declared as its items, repeated under the property's name, just as the
    // SOAP writer sends it. The type kind is tested because an item type can be read only from an
    // array; anything else falls through to a single element.
    if ((p.flags & Unbounded) && p.type.plain == Plain::None && m_unit.types[p.type.type].kind == TypeKind::Array) {
        writeElement(name, itemQName(m_unit.types[p.type.type]), p.flags, true);
        return;
    }
    writeElement(name, typeQName(p.type), p.flags);
}

void WsdlWriter::writeClass(const Type &t)
{
    m_w->writeStartElement(QStringLiteral("xs:complexType"));
    m_w->writeAttribute(QStringLiteral("name"), utf8(t.xmlName));
    // A negative index means no base class. Otherwise the extension names the base, and the
    // sequence lists only the properties the class adds.
    if (t.base >= 0) {
        m_w->writeStartElement(QStringLiteral("xs:complexContent"));
        m_w->writeStartElement(QStringLiteral("xs:extension"));
        m_w->writeAttribute(QStringLiteral("base"), typeQName(TypeRef{Plain::None, false, t.base}));
    }
    m_w->writeStartElement(QStringLiteral("xs:sequence"));
    // Properties of all classes share one array: with first 12 and count 3, entries 12 to 14
    // belong to this class.
    for (int i = 0; i < t.count; ++i)
        writeProperty(m_unit.properties[t.first + i]);
    m_w->writeEndElement();
    if (t.base >= 0) {
        m_w->writeEndElement();
        m_w->writeEndElement();
    }
    m_w->writeEndElement();
}

void WsdlWriter::writeArray(const Type &t)
{
    const QString name = utf8(t.xmlName);
    if (t.item.plain == Plain::Byte) {
        // A byte array travels as one base64 text.
        m_w->writeStartElement(QStringLiteral("xs:simpleType"));
        m_w->writeAttribute(QStringLiteral("name"), name);
        m_w->writeEmptyElement(QStringLiteral("xs:restriction"));
        m_w->writeAttribute(QStringLiteral("base"), QStringLiteral("xs:base64Binary"));
        m_w->writeEndElement();
        return;
    }
    // Items that are objects (contracts, decimal and dateTime holders, variants) may be empty slots.
    const bool objectItems = t.item.plain == Plain::None ? m_unit.types[t.item.type].kind == TypeKind::Class
                                                         : (t.item.plain == Plain::Decimal || t.item.plain == Plain::DateTime
                                                            || t.item.plain == Plain::Variant);
    const int itemFlags = objectItems ? Nillable : 0;
    m_w->writeStartElement(QStringLiteral("xs:complexType"));
    m_w->writeAttribute(QStringLiteral("name"), name);
    if (m_rpc) {
        // SOAP encoding: items named `item`, the array's type and length in soapenc:arrayType.
        m_w->writeStartElement(QStringLiteral("xs:complexContent"));
        m_w->writeStartElement(QStringLiteral("xs:restriction"));
        m_w->writeAttribute(QStringLiteral("base"), qname(kSoapEnc, QStringLiteral("Array")));
        m_w->writeStartElement(QStringLiteral("xs:sequence"));
        // Name and form agree with the SOAP writer, which in encoded style sends items as `item`
        // without a namespace.
        writeElement(QStringLiteral("item"), itemQName(t), itemFlags | Unqualified, true);
        m_w->writeEndElement();
        m_w->writeEmptyElement(QStringLiteral("xs:attribute"));
        m_w->writeAttribute(QStringLiteral("ref"), qname(kSoapEnc, QStringLiteral("arrayType")));
        // The wsdl prefix in this attribute's name is declared by writeSchema() for RPC documents.
        // The brackets stay empty because the length is known only in a message, where the value
        // reads ns1:Row[3], for instance.
        m_w->writeAttribute(QStringLiteral("wsdl:arrayType"), itemQName(t) + QStringLiteral("[]"));
        m_w->writeEndElement();
        m_w->writeEndElement();
    } else {
        m_w->writeStartElement(QStringLiteral("xs:sequence"));
        writeElement(utf8(t.itemName), itemQName(t), itemFlags, true);
        m_w->writeEndElement();
    }
    m_w->writeEndElement();
}

void WsdlWriter::writeType(int index)
{
    const Type &t = m_unit.types[index];
    switch (t.kind) {
    case TypeKind::Class:
        writeClass(t);
        return;
    case TypeKind::Array:
        writeArray(t);
        return;
    case TypeKind::Enumeration:
    case TypeKind::String:
        m_w->writeStartElement(QStringLiteral("xs:simpleType"));
        m_w->writeAttribute(QStringLiteral("name"), utf8(t.xmlName));
        m_w->writeStartElement(QStringLiteral("xs:restriction"));
        m_w->writeAttribute(QStringLiteral("base"), QStringLiteral("xs:string"));
        // Both kinds restrict xs:string, but only an enumeration lists its permitted values. A
        // String type gets a bare restriction and so accepts any text under its own name.
        if (t.kind == TypeKind::Enumeration)
            for (int i = 0; i < t.count; ++i) {
                m_w->writeEmptyElement(QStringLiteral("xs:enumeration"));
                m_w->writeAttribute(QStringLiteral("value"), utf8(m_unit.literals[t.first + i]));
            }
        m_w->writeEndElement();
        m_w->writeEndElement();
        return;
    }
}

// Declares two elements per operation, Add and AddResponse for an operation Add. writeMessages()
// refers to them by names put together in the same way, so a change to the naming has to be made
// in both.
void WsdlWriter::writeWrappers(const InterfaceEntry &ie)
{
    for (int o = 0; o < ie.declaration->operationCount; ++o) {
        const Operation &op = operation(ie, o);
        for (bool response : {false, true}) {
            m_w->writeStartElement(QStringLiteral("xs:element"));
            m_w->writeAttribute(QStringLiteral("name"), utf8(op.name) + (response ? QStringLiteral("Response") : QString()));
            m_w->writeStartElement(QStringLiteral("xs:complexType"));
            // A sequence fixes the order: the result first, then the parameters as declared.
            // writeMessage() in the SOAP writer sends them in this order with the same test of the
            // modes. An operation with nothing to carry keeps an empty sequence.
            m_w->writeStartElement(QStringLiteral("xs:sequence"));
            // The mask passes on just the three flags that describe a single element; other method
            // and parameter flags do not reach writeElement().
            if (response && op.hasResult)
                writeElement(utf8(op.returnName), resultQName(op.result), op.methodFlags & (Optional | Nillable | Unqualified));
            for (int p = 0; p < op.paramCount; ++p) {
                const Param &par = param(op, p);
                const bool wanted = response ? par.mode != ParamMode::In : par.mode != ParamMode::Out;
                if (wanted)
                    writeElement(utf8(par.name), typeQName(par.type), par.record.flags & (Optional | Nillable | Unqualified));
            }
            m_w->writeEndElement();
            m_w->writeEndElement();
            m_w->writeEndElement();
        }
    }
}

// Runs more than once per schema, into discarded buffers and into the document. It must change
// nothing but the prefix table and the recorded references, or the dry runs would not foretell the
// real output.
void WsdlWriter::writeSchemaContent(const Schema &s)
{
    for (int t : s.types)
        writeType(t);
    for (const GlobalElement &e : s.elements) {
        m_w->writeEmptyElement(QStringLiteral("xs:element"));
        m_w->writeAttribute(QStringLiteral("name"), e.name);
        m_w->writeAttribute(QStringLiteral("type"), qname(e.typeNs, e.typeName));
        m_w->writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
    }
    for (int e : s.wrapperInterfaces)
        writeWrappers(m_r.interfaces().entry(e));
}

void WsdlWriter::writeSchema(const Schema &s)
{
    // A dry run finds the namespaces that the schema refers to, so that it can import them first.
    QSet<QString> refs;
    {
        // The scratch buffer is thrown away; what counts is what lands in `refs`. m_w and m_refs
        // are reset before the block ends, since they point at local objects.
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QXmlStreamWriter dry(&scratch);
        QXmlStreamWriter *real = m_w;
        m_w = &dry;
        m_refs = &refs;
        dry.writeStartElement(QStringLiteral("xs:schema"));
        writeSchemaContent(s);
        dry.writeEndElement();
        m_w = real;
        m_refs = nullptr;
    }
    // References within the schema's own namespace need no import.
    refs.remove(s.ns);
    QStringList imports(refs.begin(), refs.end());
    // The order of a QSet can differ from run to run, and sorting by prefix order keeps the
    // document the same each time. A namespace without an entry there, as xs usually is, gets
    // index -1 and comes first.
    std::sort(imports.begin(), imports.end(), [this](const QString &a, const QString &b) {
        return m_prefixOrder.indexOf(a) < m_prefixOrder.indexOf(b);
    });

    m_w->writeStartElement(QStringLiteral("xs:schema"));
    m_w->writeNamespace(kXs, QStringLiteral("xs"));
    // Names such as q1:Row in attribute values, and element names written with their prefix, are
    // not checked by QXmlStreamWriter. Each prefix used in the schema is therefore declared here
    // explicitly.
    m_w->writeNamespace(s.ns, prefix(s.ns));
    for (const QString &ns : imports)
        if (ns != kXs)
            m_w->writeNamespace(ns, prefix(ns));
    if (m_rpc)
        m_w->writeNamespace(kWsdl, QStringLiteral("wsdl"));
    m_w->writeAttribute(QStringLiteral("targetNamespace"), s.ns);
    // SOAP encoding names a struct's members without a namespace (local accessors).
    m_w->writeAttribute(QStringLiteral("elementFormDefault"), m_rpc ? QStringLiteral("unqualified") : QStringLiteral("qualified"));
    // Imports have to stand before the schema's other content. They give no location; the unit's
    // own namespaces are found in the sibling schemas of the same document.
    for (const QString &ns : imports) {
        m_w->writeEmptyElement(QStringLiteral("xs:import"));
        m_w->writeAttribute(QStringLiteral("namespace"), ns);
    }
    writeSchemaContent(s);
    m_w->writeEndElement();
}

// --- messages, port types, bindings

QString WsdlWriter::messageName(const InterfaceEntry &ie, const Operation &op, bool response) const
{
    // All messages of the document share one namespace, so the interface name keeps equal
    // operations of two interfaces apart: Calc and Add give Calc_AddRequest and Calc_AddResponse.
    return utf8(ie.declaration->name) + QLatin1Char('_') + utf8(op.name) + (response ? QStringLiteral("Response") : QStringLiteral("Request"));
}

void WsdlWriter::writePart(const QString &name, const QString &attribute, const QString &value)
{
    m_w->writeEmptyElement(QStringLiteral("wsdl:part"));
    m_w->writeAttribute(QStringLiteral("name"), name);
    m_w->writeAttribute(attribute, value);
}

void WsdlWriter::writeMessages(const InterfaceEntry &ie)
{
    const BindingStyle style = bindingStyle(*ie.declaration);
    for (int o = 0; o < ie.declaration->operationCount; ++o) {
        const Operation &op = operation(ie, o);
        // Both messages are written even if one has nothing to carry, because writePortType()
        // refers to both for every operation.
        for (bool response : {false, true}) {
            m_w->writeStartElement(QStringLiteral("wsdl:message"));
            m_w->writeAttribute(QStringLiteral("name"), messageName(ie, op, response));
            switch (style) {
            case BindingStyle::Document:
                // Document style has a single part, the wrapper element; RPC style below has one
                // part per value, given by type.
                writePart(QStringLiteral("parameters"), QStringLiteral("element"),
                          qname(ie.ns, utf8(op.name) + (response ? QStringLiteral("Response") : QString())));
                break;
            case BindingStyle::Rpc:
                if (response && op.hasResult)
                    writePart(QStringLiteral("return"), QStringLiteral("type"), resultQName(op.result));
                for (int p = 0; p < op.paramCount; ++p) {
                    const Param &par = param(op, p);
                    if (response ? par.mode != ParamMode::In : par.mode != ParamMode::Out)
                        writePart(utf8(par.name), QStringLiteral("type"), typeQName(par.type));
                }
                break;
            case BindingStyle::HttpGet:
            case BindingStyle::HttpPost:
                // An HTTP request lists all parameters whatever their mode, and the response
                // carries the result alone.
                if (!response) {
                    for (int p = 0; p < op.paramCount; ++p)
                        writePart(utf8(param(op, p).name), QStringLiteral("type"), typeQName(param(op, p).type));
                } else if (op.hasResult) {
                    QString ns;
                    const GlobalElement el = httpResult(ie, op, &ns);
                    // writeBinding() refers to this part by the name Body, so the two must change
                    // together.
                    writePart(QStringLiteral("Body"), QStringLiteral("element"), qname(ns, el.name));
                }
                break;
            }
            m_w->writeEndElement();
        }
    }
}

void WsdlWriter::writePortType(const InterfaceEntry &ie)
{
    m_w->writeStartElement(QStringLiteral("wsdl:portType"));
    m_w->writeAttribute(QStringLiteral("name"), utf8(ie.declaration->name));
    for (int o = 0; o < ie.declaration->operationCount; ++o) {
        const Operation &op = operation(ie, o);
        m_w->writeStartElement(QStringLiteral("wsdl:operation"));
        m_w->writeAttribute(QStringLiteral("name"), utf8(op.name));
        // Input before output is what makes this a request-response operation in WSDL 1.1; the
        // reverse order would mean that the service asks first.
        m_w->writeEmptyElement(QStringLiteral("wsdl:input"));
        m_w->writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + messageName(ie, op, false));
        m_w->writeEmptyElement(QStringLiteral("wsdl:output"));
        m_w->writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + messageName(ie, op, true));
        m_w->writeEndElement();
    }
    m_w->writeEndElement();
}

void WsdlWriter::writeBinding(const InterfaceEntry &ie)
{
    const BindingStyle style = bindingStyle(*ie.declaration);
    const bool soap = style == BindingStyle::Document || style == BindingStyle::Rpc;
    const QString name = utf8(ie.declaration->name);
    m_w->writeStartElement(QStringLiteral("wsdl:binding"));
    m_w->writeAttribute(QStringLiteral("name"), name + QStringLiteral("Binding"));
    m_w->writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + name);
    if (soap) {
        m_w->writeEmptyElement(QStringLiteral("soap:binding"));
        m_w->writeAttribute(QStringLiteral("style"), style == BindingStyle::Rpc ? QStringLiteral("rpc") : QStringLiteral("document"));
        m_w->writeAttribute(QStringLiteral("transport"), kSoapHttp);
    } else {
        m_w->writeEmptyElement(QStringLiteral("http:binding"));
        m_w->writeAttribute(QStringLiteral("verb"), style == BindingStyle::HttpGet ? QStringLiteral("GET") : QStringLiteral("POST"));
    }
    for (int o = 0; o < ie.declaration->operationCount; ++o) {
        const Operation &op = operation(ie, o);
        const QString opName = utf8(op.name);
        m_w->writeStartElement(QStringLiteral("wsdl:operation"));
        m_w->writeAttribute(QStringLiteral("name"), opName);
        if (soap) {
            m_w->writeEmptyElement(QStringLiteral("soap:operation"));
            QString action = ie.soapAction;
            // The placeholder may occur anywhere in the configured action:
            // urn:calc/%operationName% becomes urn:calc/Add for the operation Add. The replacement
            // works on a copy, so the next operation finds the placeholder again.
            action.replace(QStringLiteral("%operationName%"), opName);
            m_w->writeAttribute(QStringLiteral("soapAction"), action);
            m_w->writeAttribute(QStringLiteral("style"), style == BindingStyle::Rpc ? QStringLiteral("rpc") : QStringLiteral("document"));
            for (const char *direction : {"wsdl:input", "wsdl:output"}) {
                m_w->writeStartElement(QLatin1String(direction));
                m_w->writeEmptyElement(QStringLiteral("soap:body"));
                if (style == BindingStyle::Rpc) {
                    m_w->writeAttribute(QStringLiteral("use"), QStringLiteral("encoded"));
                    m_w->writeAttribute(QStringLiteral("encodingStyle"), kSoapEnc);
                    // The parts of an RPC message are types without an element of their own, so
                    // the namespace of the operation element has to be given here.
                    m_w->writeAttribute(QStringLiteral("namespace"), ie.ns);
                } else {
                    m_w->writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
                }
                m_w->writeEndElement();
            }
        } else {
            m_w->writeEmptyElement(QStringLiteral("http:operation"));
            // The location is relative to the address of the port: Add is reached at that address
            // followed by /Add.
            m_w->writeAttribute(QStringLiteral("location"), QLatin1Char('/') + opName);
            m_w->writeStartElement(QStringLiteral("wsdl:input"));
            if (style == BindingStyle::HttpGet) {
                m_w->writeEmptyElement(QStringLiteral("http:urlEncoded"));
            } else {
                m_w->writeEmptyElement(QStringLiteral("mime:content"));
                m_w->writeAttribute(QStringLiteral("type"), QStringLiteral("application/x-www-form-urlencoded"));
            }
            m_w->writeEndElement();
            m_w->writeStartElement(QStringLiteral("wsdl:output"));
            // Without a result the message has no Body part, and the output element stays empty.
            if (op.hasResult) {
                m_w->writeEmptyElement(QStringLiteral("mime:mimeXml"));
                m_w->writeAttribute(QStringLiteral("part"), QStringLiteral("Body"));
            }
            m_w->writeEndElement();
        }
        m_w->writeEndElement();
    }
    m_w->writeEndElement();
}

// The order of the steps matters: collect() fills the lists, the dry run completes the prefix
// table, and only then can the root element be written.
QByteArray WsdlWriter::write()
{
    collect();
    if (m_interfaces.isEmpty())
        return {};
    // Every prefix is known before the root element declares them: a dry run of the schemas
    // and messages names the namespaces that they refer to.
    {
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QXmlStreamWriter dry(&scratch);
        m_w = &dry;
        // The schemas run before the messages, as in the real document. A namespace first named
        // after the root has been written would get a prefix that the root does not declare.
        for (const Schema &s : std::as_const(m_schemas))
            writeSchemaContent(s);
        for (int e : std::as_const(m_interfaces))
            writeMessages(m_r.interfaces().entry(e));
    }

    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    // Replaces the pointer to the dry writer, which was destroyed with the block above.
    m_w = &w;
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("wsdl:definitions"));
    w.writeNamespace(kWsdl, QStringLiteral("wsdl"));
    w.writeNamespace(kSoap, QStringLiteral("soap"));
    w.writeNamespace(kHttp, QStringLiteral("http"));
    w.writeNamespace(kMime, QStringLiteral("mime"));
    w.writeNamespace(kXs, QStringLiteral("xs"));
    // From here on the table is complete, so each prefix that a message uses is declared on the
    // root.
    for (const QString &ns : std::as_const(m_prefixOrder))
        w.writeNamespace(ns, m_prefixes.value(ns));
    w.writeAttribute(QStringLiteral("name"), utf8(m_unit.name));
    w.writeAttribute(QStringLiteral("targetNamespace"), m_tns);

    w.writeStartElement(QStringLiteral("wsdl:types"));
    for (const Schema &s : std::as_const(m_schemas))
        if (!s.types.isEmpty() || !s.elements.isEmpty() || !s.wrapperInterfaces.isEmpty())
            writeSchema(s);
    w.writeEndElement();

    // Messages, port types, bindings and service each refer back to names from the group before,
    // and stand in the order that WSDL 1.1 lays down.
    for (int e : std::as_const(m_interfaces))
        writeMessages(m_r.interfaces().entry(e));
    for (int e : std::as_const(m_interfaces))
        writePortType(m_r.interfaces().entry(e));
    for (int e : std::as_const(m_interfaces))
        writeBinding(m_r.interfaces().entry(e));

    w.writeStartElement(QStringLiteral("wsdl:service"));
    w.writeAttribute(QStringLiteral("name"), utf8(m_unit.name));
    for (int e : std::as_const(m_interfaces)) {
        const InterfaceEntry &ie = m_r.interfaces().entry(e);
        const QString name = utf8(ie.declaration->name);
        const BindingStyle style = bindingStyle(*ie.declaration);
        w.writeStartElement(QStringLiteral("wsdl:port"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + name + QStringLiteral("Binding"));
        // The element differs by style, but the location written next applies to either of them.
        w.writeEmptyElement(style == BindingStyle::Document || style == BindingStyle::Rpc ? QStringLiteral("soap:address")
                                                                                           : QStringLiteral("http:address"));
        w.writeAttribute(QStringLiteral("location"), serviceAddress(name));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    m_w = nullptr;
    return out;
}

} // namespace

// The end of the name decides first: an interface called CalcHttpGet is bound to HTTP GET whatever
// its `document` flag says. Only other names are told apart by the flag, so renaming an interface
// can change its protocol.
BindingStyle bindingStyle(const Interface &declaration)
{
    const QByteArray name(declaration.name);
    if (name.endsWith("HttpGet"))
        return BindingStyle::HttpGet;
    if (name.endsWith("HttpPost"))
        return BindingStyle::HttpPost;
    return declaration.document ? BindingStyle::Document : BindingStyle::Rpc;
}

// A configured address wins; an empty one counts as not configured and gives way to the default.
QString serviceAddress(const QString &interfaceName)
{
    const QString configured = endpointAddress(interfaceName);
    return configured.isEmpty() ? defaultEndpointAddress(interfaceName) : configured;
}

QByteArray wsdlDocument(const Registries &registries, int unit)
{
    // An index out of range gives an empty array, the same answer as a unit without interfaces, so
    // a caller cannot tell the two apart.
    if (unit < 0 || unit >= registries.unitCount())
        return {};
    return WsdlWriter(registries, unit).write();
}

} // namespace velto::services
