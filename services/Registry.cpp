/*
 * Turns the constant catalog tables into registries that can be searched by name, GUID, XML name
 * or class name. Registration walks the units in table order, resolves their namespaces through
 * the settings, appends entries with their index keys, and logs what was registered. Entries refer
 * to the tables instead of copying the declarations, so lookups hand out entry numbers or handles
 * that the other methods turn into text on demand. Namespaces, entries and log are shared through
 * Registries and stay empty until registration has run, which has to come before any lookup.
 */
#include "services/Registry.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QSet>

// The threshold is warning: refused settings are reported by default, while the debug line that
// closes registration appears only when the category is turned up.
Q_LOGGING_CATEGORY(lcServices, "velto.services", QtWarningMsg)

namespace velto::services {

using namespace catalog;

namespace {

// A string_view cannot be built from a null pointer, so a null table string becomes the empty key.
std::string_view view(const char *s) { return s ? std::string_view(s) : std::string_view(); }

// Keys are looked up as UTF-8, the form the constant tables hold.
struct Utf8Key {
    explicit Utf8Key(const QString &s) : bytes(s.toUtf8()) {}
    std::string_view key() const { return {bytes.constData(), std::size_t(bytes.size())}; }
    QByteArray bytes;
};

// Several units may declare the same name, so a key leads to a list of entry numbers, in
// registration order; an unknown key gives an empty list.
template <typename Map>
QList<int> lookup(const Map &map, const QString &key)
{
    const Utf8Key k(key);
    const auto it = map.find(k.key());
    if (it == map.end())
        return {};
    return QList<int>(it->second.begin(), it->second.end());
}

const char *plainName(Plain p, bool wideText)
{
    switch (p) {
    case Plain::String: return wideText ? "WideString" : "string";
    case Plain::Int: return "Integer";
    case Plain::Long: return "Int64";
    case Plain::Short: return "SmallInt";
    case Plain::Byte: return "Byte";
    case Plain::Double: return "Double";
    case Plain::Boolean: return "Boolean";
    case Plain::Decimal: return "TXSDecimal";
    case Plain::DateTime: return "TXSDateTime";
    case Plain::Variant: return "Variant";
    case Plain::Schema: return "IXMLDocument";
    case Plain::None: break;
    }
    return "";
}


QString modeName(ParamMode m)
{
    switch (m) {
    case ParamMode::In: return QStringLiteral("in");
    case ParamMode::Var: return QStringLiteral("var");
    case ParamMode::Out: return QStringLiteral("out");
    }
    return {};
}

const Unit &unitAt(int i) { return units[i]; }

} // namespace

const char *plainXmlName(catalog::Plain p)
{
    switch (p) {
    case Plain::String: return "string";
    case Plain::Int: return "int";
    case Plain::Long: return "long";
    case Plain::Short: return "short";
    case Plain::Byte: return "unsignedByte";
    case Plain::Double: return "double";
    case Plain::Boolean: return "boolean";
    case Plain::Decimal: return "decimal";
    case Plain::DateTime: return "dateTime";
    case Plain::Variant: return "anyType";
    case Plain::Schema: return "schema";
    case Plain::None: break;
    }
    return "";
}

// --- interface registry

QString InterfaceRegistry::name(int i) const { return QString::fromUtf8(entry(i).declaration->name); }

QList<int> InterfaceRegistry::findByName(const QString &name) const { return lookup(m_byName, name); }

// The argument is upper-cased but registerUnit stores the tables' GUIDs untouched, so those must
// be in upper case to be found.
QList<int> InterfaceRegistry::findByGuid(const QString &guid) const { return lookup(m_byGuid, guid.toUpper()); }

MethodRecord InterfaceRegistry::methodRecord(int e, int operation) const
{
    const InterfaceEntry &ie = entry(e);
    // operation counts from the interface's first one, while the unit keeps the operations of its
    // interfaces in one array: with firstOperation 10, operation 2 is element 12. The index is not
    // checked against operationCount.
    const Operation &op = ie.source->operations[ie.declaration->firstOperation + operation];
    return {QString::fromUtf8(op.name), QString(),
            QStringLiteral("[ReturnName=\"%1\"]").arg(QString::fromUtf8(op.returnName)), op.methodFlags};
}

ParamRecord InterfaceRegistry::paramRecord(int e, int operation, int param) const
{
    const InterfaceEntry &ie = entry(e);
    const Operation &op = ie.source->operations[ie.declaration->firstOperation + operation];
    // A negative param stands for the result, the same -1 that the log uses for a result's record.
    if (param < 0)
        return {QString::fromUtf8(op.name), QString::fromUtf8(op.returnName), QString(),
                m_owner->recordAttribute(ie.unit, op.resultRecord), op.resultRecord.flags};
    const Param &p = ie.source->params[op.firstParam + param];
    return {QString::fromUtf8(op.name), QString::fromUtf8(p.name), QString(), m_owner->recordAttribute(ie.unit, p.record),
            p.record.flags};
}

QList<OperationView> InterfaceRegistry::operations(int e) const
{
    const InterfaceEntry &ie = entry(e);
    QList<OperationView> result;
    for (int o = 0; o < ie.declaration->operationCount; ++o) {
        const Operation &op = ie.source->operations[ie.declaration->firstOperation + o];
        OperationView v;
        v.name = QString::fromUtf8(op.name);
        for (int p = 0; p < op.paramCount; ++p) {
            const Param &param = ie.source->params[op.firstParam + p];
            v.params.append({QString::fromUtf8(param.name), m_owner->typeName(ie.unit, param.type), modeName(param.mode)});
            // Parameters without a record are left out, so positions in records do not match
            // positions in params; the result's record, if there is one, comes last.
            if (param.record.kind != RecordKind::None)
                v.records.append(paramRecord(e, o, p));
        }
        v.hasResult = op.hasResult;
        if (op.hasResult)
            v.result = m_owner->typeName(ie.unit, op.result);
        if (ie.source->methodRecords)
            v.method = methodRecord(e, o);
        if (op.resultRecord.kind != RecordKind::None)
            v.records.append(paramRecord(e, o, -1));
        result.append(v);
    }
    return result;
}

// --- type registry

QList<int> TypeRegistry::findClass(const QString &className) const { return lookup(m_byClass, className); }

QList<TypeHandle> TypeRegistry::find(const QString &ns, const QString &xmlName) const
{
    // An unregistered namespace has no index, so the search can end here; otherwise the key is the
    // pair of index and XML name. One list may hold both class and non-class handles.
    const int nsIndex = m_owner->namespaceIndex(ns);
    if (nsIndex < 0)
        return {};
    const Utf8Key k(xmlName);
    const auto it = m_byXml.find(PairKey{nsIndex, k.key()});
    if (it == m_byXml.end())
        return {};
    return QList<TypeHandle>(it->second.begin(), it->second.end());
}

int TypeRegistry::unitOf(TypeHandle h) const
{
    return h.isClass ? m_classes[std::size_t(h.entry)].unit : m_infos[std::size_t(h.entry)].unit;
}

const Type &TypeRegistry::declaration(TypeHandle h) const
{
    // Class and non-class entries are numbered separately from 0, so an entry number means nothing
    // without isClass. An element class and its type class reach the same declaration.
    const Entry &e = h.isClass ? m_classes[std::size_t(h.entry)] : m_infos[std::size_t(h.entry)];
    return unitAt(e.unit).types[e.type];
}

QList<PropertyView> TypeRegistry::properties(int classEntry) const
{
    const Entry &e = m_classes[std::size_t(classEntry)];
    QList<PropertyView> result;
    if (e.element)
        return result; // an element class declares nothing of its own
    const Unit &u = unitAt(e.unit);
    const Type &t = u.types[e.type];
    result.reserve(t.count);
    for (int i = 0; i < t.count; ++i) {
        const Property &p = u.properties[t.first + i];
        PropertyView v;
        v.name = QString::fromUtf8(p.name);
        v.type = m_owner->typeName(e.unit, p.type);
        v.xmlType = m_owner->xmlTypeName(e.unit, p.type);
        v.typeNamespace = m_owner->xmlTypeNamespace(e.unit, p.type);
        v.flags = p.flags;
        if (p.itemName)
            v.itemName = QString::fromUtf8(p.itemName);
        result.append(v);
    }
    return result;
}

QStringList TypeRegistry::literals(int infoEntry) const
{
    const Entry &e = m_infos[std::size_t(infoEntry)];
    const Unit &u = unitAt(e.unit);
    const Type &t = u.types[e.type];
    QStringList result;
    // first and count index literals for an enumeration but properties for a class, so another
    // kind must not reach the loop.
    if (t.kind != TypeKind::Enumeration)
        return result;
    for (int i = 0; i < t.count; ++i)
        result.append(QString::fromUtf8(u.literals[t.first + i]));
    return result;
}

// Three cases give nullopt alike: an element class, a property the type does not declare itself,
// and one without an item name. The name is matched as UTF-8 bytes, case included.
std::optional<QString> TypeRegistry::arrayItemName(int classEntry, const QString &property) const
{
    const Entry &e = m_classes[std::size_t(classEntry)];
    const Unit &u = unitAt(e.unit);
    const Type &t = u.types[e.type];
    if (e.element)
        return std::nullopt;
    const QByteArray name = property.toUtf8();
    for (int i = 0; i < t.count; ++i) {
        const Property &p = u.properties[t.first + i];
        if (name == p.name)
            return p.itemName ? std::optional<QString>(QString::fromUtf8(p.itemName)) : std::nullopt;
    }
    return std::nullopt;
}

TypeView TypeRegistry::view(TypeHandle h) const
{
    const Entry &e = h.isClass ? m_classes[std::size_t(h.entry)] : m_infos[std::size_t(h.entry)];
    const Unit &u = unitAt(e.unit);
    const Type &t = u.types[e.type];
    TypeView v;
    v.unit = QString::fromUtf8(u.name);
    v.ns = m_owner->namespaceUri(e.ns);
    v.xmlName = QString::fromUtf8(t.xmlName);
    v.chosen = t.chosen;
    if (h.isClass) {
        v.kind = e.element ? QStringLiteral("element") : QStringLiteral("class");
        v.name = QString::fromUtf8(e.element ? t.elementName : t.name);
        // An element class shows its type class as base, both coming from one declaration. A type
        // class looks up its base by position in the same unit; a negative position means it has
        // none.
        if (e.element)
            v.base = QString::fromUtf8(t.name);
        else if (t.base >= 0)
            v.base = QString::fromUtf8(u.types[t.base].name);
        v.properties = properties(h.entry);
    } else {
        v.name = QString::fromUtf8(t.name);
        switch (t.kind) {
        case TypeKind::Array:
            v.kind = QStringLiteral("array");
            v.itemType = m_owner->typeName(e.unit, t.item);
            v.itemName = QString::fromUtf8(t.itemName);
            break;
        case TypeKind::Enumeration:
            v.kind = QStringLiteral("enumeration");
            v.literals = literals(h.entry);
            break;
        default:
            v.kind = QStringLiteral("string");
            break;
        }
    }
    if (v.xmlName != v.name)
        v.xmlNameArgument = v.xmlName;
    return v;
}

// --- registries

Registries::Registries()
{
    // The member registries call back through this pointer for namespaces and type names, so a
    // Registries has to stay at the address where it was built.
    m_interfaces.m_owner = this;
    m_types.m_owner = this;
}

int Registries::unitCount() const { return catalog::unitCount; }

QString Registries::unitName(int unit) const { return QString::fromUtf8(units[unit].name); }

int Registries::unitIndex(const QString &name) const
{
    const QByteArray n = name.toUtf8();
    for (int i = 0; i < catalog::unitCount; ++i)
        if (n == units[i].name)
            return i;
    return -1;
}

// An index is the position in m_namespaces, matched by exact text: the same URI with and without a
// closing slash is two namespaces. -1 when unknown.
int Registries::namespaceIndex(const QString &uri) const { return int(m_namespaces.indexOf(uri)); }

QString Registries::typeName(int unit, const TypeRef &ref) const
{
    const Unit &u = units[unit];
    if (ref.plain != Plain::None)
        return QString::fromLatin1(plainName(ref.plain, u.wideText));
    const Type &t = u.types[ref.type];
    return QString::fromUtf8(ref.element ? t.elementName : t.name);
}

QString Registries::xmlTypeName(int unit, const TypeRef &ref) const
{
    if (ref.plain != Plain::None)
        return QString::fromLatin1(plainXmlName(ref.plain));
    return QString::fromUtf8(units[unit].types[ref.type].xmlName);
}

QString Registries::xmlTypeNamespace(int unit, const TypeRef &ref) const
{
    if (ref.plain != Plain::None)
        return QStringLiteral("http://www.w3.org/2001/XMLSchema");
    // A type's ns is a position in its unit's own list; unitNamespace maps it to one in
    // m_namespaces, so this needs a registered unit.
    return m_namespaces[unitNamespace(unit, units[unit].types[ref.type].ns)];
}

QString Registries::recordAttribute(int unit, const Record &r) const
{
    // None and Empty both give no text but are not the same: for None the callers make no record,
    // for Empty they make one with an empty attribute.
    switch (r.kind) {
    case RecordKind::None:
    case RecordKind::Empty:
        return {};
    case RecordKind::Namespace:
        return QStringLiteral("[Namespace=\"%1\"]").arg(m_namespaces[unitNamespace(unit, r.ns)]);
    case RecordKind::NamespaceItem:
        return QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"%2\"]")
            .arg(m_namespaces[unitNamespace(unit, r.ns)], QString::fromUtf8(r.itemName));
    case RecordKind::Item:
        return QStringLiteral("[ArrayItemName=\"%1\"]").arg(QString::fromUtf8(r.itemName));
    }
    return {};
}

// Tallies the log and not the tables, so everything is zero before registration. Each call scans
// the whole log.
UnitCounts Registries::counts(int unit) const
{
    UnitCounts c;
    for (const Registration &r : m_log) {
        if (r.unit != unit)
            continue;
        switch (r.type) {
        case RecordType::Interface:
            ++c.interfaces;
            // Operations reach the log only through their method records, which a unit may lack,
            // so their number is taken from the declaration.
            c.operations += m_interfaces.entry(r.entry).declaration->operationCount;
            break;
        case RecordType::MethodInfo: ++c.methodRecords; break;
        case RecordType::ParamInfo: ++c.paramRecords; break;
        case RecordType::ExternalPropName: ++c.arrayItemNames; break;
        case RecordType::XSClass:
            ++(m_types.m_classes[r.entry].element ? c.elementClasses : c.typeClasses);
            break;
        case RecordType::XSInfo: {
            const TypeRegistry::Entry &e = m_types.m_infos[r.entry];
            switch (units[unit].types[e.type].kind) {
            case TypeKind::Array: ++c.arrays; break;
            case TypeKind::Enumeration: ++c.enumerations; break;
            default: ++c.otherTypes; break;
            }
            break;
        }
        default:
            break;
        }
    }
    return c;
}

void Registries::registerUnits(const NamespaceSettings &settings)
{
    // The first call decides: a later one returns at once, even with other settings, which keeps
    // the entries from being added twice.
    if (m_registered)
        return;
    m_registered = true;
    m_log.reserve(2700);
    m_types.m_classes.reserve(1200);
    m_types.m_infos.reserve(500);
    m_types.m_byClass.reserve(1024);
    m_types.m_byXml.reserve(1024);
    m_unitNamespaces.resize(std::size_t(catalog::unitCount));
    for (int u = 0; u < catalog::unitCount; ++u)
        registerUnit(u, settings);
    qCDebug(lcServices, "registered %d units: %d registrations", catalog::unitCount, int(m_log.size()));
}

void Registries::registerUnit(int unit, const NamespaceSettings &settings)
{
    const Unit &u = units[unit];
    // The unit is stored in 8 bits and entry and type numbers in 16, so the catalog must stay
    // within 256 units and 65536 entries per registry list; beyond that the casts would wrap.
    const auto uid = std::uint8_t(unit);
    std::vector<int> &nsMap = m_unitNamespaces[std::size_t(unit)];
    nsMap.reserve(u.namespaceCount);
    for (int i = 0; i < u.namespaceCount; ++i) {
        const QString uri = settings.resolve(u.namespaces[i]);
        // URIs are pooled across units: one already present is reused. If this unit's second
        // namespace is found at position 7, nsMap[1] becomes 7, and overrides that make two roles
        // equal give them one index.
        qsizetype index = m_namespaces.indexOf(uri);
        if (index < 0) {
            index = m_namespaces.size();
            m_namespaces.append(uri);
        }
        nsMap.push_back(int(index));
    }

    // Interfaces, each with its action and option, then its method and parameter records.
    for (int i = 0; i < u.interfaceCount; ++i) {
        const Interface &itf = u.interfaces[i];
        const auto e = std::uint16_t(m_interfaces.m_entries.size());
        const QString ns = m_namespaces[nsMap[itf.ns]];
        const QString action = itf.actionFromNamespace ? ns + QString::fromUtf8(itf.action) : QString::fromUtf8(itf.action);
        m_interfaces.m_entries.push_back({unit, &u, &itf, ns, action});
        m_interfaces.m_byName[view(itf.name)].push_back(e);
        m_interfaces.m_byGuid[view(itf.guid)].push_back(e);
        m_log.push_back({RecordType::Interface, uid, e, -1, -1});
        m_log.push_back({RecordType::DefaultSoapAction, uid, e, -1, -1});
        if (itf.document)
            m_log.push_back({RecordType::InvokeOptions, uid, e, -1, -1});
        if (!u.methodRecords)
            continue;
        for (int o = 0; o < itf.operationCount; ++o) {
            const Operation &op = u.operations[itf.firstOperation + o];
            m_log.push_back({RecordType::MethodInfo, uid, e, std::int16_t(o), -1});
            for (int p = 0; p < op.paramCount; ++p)
                if (u.params[op.firstParam + p].record.kind != RecordKind::None)
                    m_log.push_back({RecordType::ParamInfo, uid, e, std::int16_t(o), std::int16_t(p)});
            if (op.resultRecord.kind != RecordKind::None)
                m_log.push_back({RecordType::ParamInfo, uid, e, std::int16_t(o), -1});
        }
    }

    // Array types, enumerations and string types; then the classes, each type class before its
    // element class; then the array-item names of the classes' properties.
    for (int t = 0; t < u.typeCount; ++t) {
        const Type &type = u.types[t];
        if (type.kind == TypeKind::Class)
            continue;
        const int e = int(m_types.m_infos.size());
        const auto ns = std::uint16_t(nsMap[type.ns]);
        m_types.m_infos.push_back({uid, false, std::uint16_t(t), ns});
        m_types.m_byXml[{ns, view(type.xmlName)}].push_back({false, e});
        m_log.push_back({RecordType::XSInfo, uid, std::uint16_t(e), -1, -1});
    }
    const std::size_t firstClassRecord = m_log.size();
    for (int t = 0; t < u.typeCount; ++t) {
        const Type &type = u.types[t];
        if (type.kind != TypeKind::Class)
            continue;
        const auto ns = std::uint16_t(nsMap[type.ns]);
        std::vector<TypeHandle> &pair = m_types.m_byXml[{ns, view(type.xmlName)}];
        for (bool element : {false, true}) {
            // A type with an element name yields two entries in a row, say 40 and 41, under the
            // same XML name and with the same t; without one, just the first.
            if (element && !type.elementName)
                break;
            const int e = int(m_types.m_classes.size());
            m_types.m_classes.push_back({uid, element, std::uint16_t(t), ns});
            m_types.m_byClass[view(element ? type.elementName : type.name)].push_back(e);
            pair.push_back({true, e});
            m_log.push_back({RecordType::XSClass, uid, std::uint16_t(e), -1, -1});
        }
    }
    // The upper bound is fixed here because the loop below appends to the log it is reading; the
    // range holds nothing but class records.
    const std::size_t lastClassRecord = m_log.size();
    for (std::size_t r = firstClassRecord; r < lastClassRecord; ++r) {
        // Copied, not referenced: push_back can move the log's storage while reg is still in use.
        const Registration reg = m_log[r];
        const TypeRegistry::Entry &e = m_types.m_classes[reg.entry];
        // Its type class has the same declaration, so item names would be logged twice.
        if (e.element)
            continue;
        const Type &type = u.types[e.type];
        for (int p = 0; p < type.count; ++p)
            if (u.properties[type.first + p].itemName)
                m_log.push_back({RecordType::ExternalPropName, uid, reg.entry, -1, std::int16_t(p)});
    }
}

Registries &registries()
{
    // Built on the first call and shared by the whole process; it holds no entries until
    // registerUnits() has run.
    static Registries instance;
    return instance;
}

void registerUnits()
{
    Registries &r = registries();
    if (r.registered())
        return;
    // Registration comes first because settingRefusals walks the registered interfaces to find
    // endpoint variables. The early return above also means that later calls do not repeat the
    // warnings.
    r.registerUnits(NamespaceSettings::fromEnvironment());
    for (const QString &refusal : settingRefusals(r))
        qCWarning(lcServices, "%s", qUtf8Printable(refusal));
}

// Reads the environment afresh, so it reflects the variables as they are now, not as they were at
// registration. Namespace refusals come first, then endpoints in interface order.
QStringList settingRefusals(const Registries &registries)
{
    QStringList refused = NamespaceSettings::fromEnvironment().refused;
    // The endpoint variable depends on the interface name alone, so a name declared by several
    // units is checked and reported once.
    QSet<QString> done;
    for (int e = 0; e < registries.interfaces().count(); ++e) {
        const QString name = QString::fromUtf8(registries.interfaces().entry(e).declaration->name);
        if (done.contains(name))
            continue;
        done.insert(name);
        QString refusal;
        endpointAddress(name, &refusal);
        if (!refusal.isEmpty())
            refused << refusal;
    }
    return refused;
}

} // namespace velto::services
