#pragma once

// The two process-wide registries of the SOAP runtime: the interface registry (invokable
// interfaces, their default SOAP actions, invoke options, method and parameter records) and
// the type registry (contract classes, array types, enumerations and named string types,
// array-item names). The binding units register into them once, at load, in unit order; the
// registries keep every registration in the order received and answer look-ups by hash.
//
// Registered data points into the constant catalog tables: nothing is copied or parsed at
// load. The registries live as long as the library that holds them.

#include "services/CatalogData.h"
#include "services/Namespaces.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velto::services {

enum class RecordType : std::uint8_t {
    Interface,         // RegisterInterface
    DefaultSoapAction, // RegisterDefaultSOAPAction
    InvokeOptions,     // RegisterInvokeOptions
    MethodInfo,        // RegisterMethodInfo
    ParamInfo,         // RegisterParamInfo
    XSClass,           // RegisterXSClass
    XSInfo,            // RegisterXSInfo
    ExternalPropName,  // RegisterExternalPropName
};

// One registration call, as received.
struct Registration {
    RecordType type;
    std::uint8_t unit;
    std::uint16_t entry;    // interface entry (interface, action, option, method, parameter records);
                            // class entry (XSClass, ExternalPropName); type entry (XSInfo)
    std::int16_t operation; // MethodInfo, ParamInfo: operation of the interface
    std::int16_t index;     // ParamInfo: parameter, -1 for the result element; ExternalPropName: property
};

struct MethodRecord {
    QString operation, externalName, returnAttribute;
    int flags = 0;
};

struct ParamRecord {
    QString operation, parameter, externalName, attribute;
    int flags = 0;
};

struct ParamView {
    QString name, type, mode; // mode: in, var or out
};

struct OperationView {
    QString name;
    QList<ParamView> params;
    bool hasResult = false;
    QString result;
    std::optional<MethodRecord> method;
    QList<ParamRecord> records; // parameter records, the result element's last
};

struct PropertyView {
    QString name;
    QString type;          // the property's type: string, WideString, Integer, ..., or a class/array/enum name
    QString xmlType;       // its XML type name
    QString typeNamespace; // its XML type's namespace (XML Schema's for plain types)
    int flags = 0;
    std::optional<QString> itemName; // array properties with an array-item name
};

// A registered type: a class (type or element class), an array, an enumeration or a string type.
struct TypeView {
    QString unit;
    QString kind; // class, element, array, enumeration, string
    QString name, ns, xmlName;
    QString xmlNameArgument; // the XML name as registered: empty where it equals the name
    QString base;            // element classes: their type class; derived classes: their base
    bool chosen = false;
    QList<PropertyView> properties; // declared by the class itself
    QStringList literals;
    QString itemType, itemName; // arrays
};

struct InterfaceEntry {
    int unit;
    const catalog::Unit *source;
    const catalog::Interface *declaration;
    QString ns;
    QString soapAction;
};

class Registries;

class InterfaceRegistry
{
public:
    int count() const { return int(m_entries.size()); }
    const InterfaceEntry &entry(int i) const { return m_entries[std::size_t(i)]; }
    QString name(int i) const;
    // Entries in registration order.
    QList<int> findByName(const QString &name) const;
    QList<int> findByGuid(const QString &guid) const;
    QList<OperationView> operations(int entry) const;
    MethodRecord methodRecord(int entry, int operation) const;
    ParamRecord paramRecord(int entry, int operation, int param) const; // param -1: result element

private:
    friend class Registries;
    std::vector<InterfaceEntry> m_entries;
    std::unordered_map<std::string_view, std::vector<int>> m_byName, m_byGuid;
    const Registries *m_owner = nullptr;
};

// A registered type: a class entry (XSClass) or a type entry (XSInfo).
struct TypeHandle {
    bool isClass;
    int entry;
    bool operator==(const TypeHandle &) const = default;
};

class TypeRegistry
{
public:
    int classCount() const { return int(m_classes.size()); }
    int infoCount() const { return int(m_infos.size()); }
    // Class entries with this class name, in registration order.
    QList<int> findClass(const QString &className) const;
    // Every registration of a namespace and XML name, classes and other types, earlier units first.
    QList<TypeHandle> find(const QString &ns, const QString &xmlName) const;
    TypeView view(TypeHandle handle) const;
    QList<PropertyView> properties(int classEntry) const;
    QStringList literals(int infoEntry) const;
    // The item name of an array property of a class; nullopt when it has none.
    std::optional<QString> arrayItemName(int classEntry, const QString &property) const;
    int unitOf(TypeHandle handle) const;
    // The catalog entry behind a registration, for code that builds objects from it.
    const catalog::Type &declaration(TypeHandle handle) const;
    bool isElement(TypeHandle handle) const { return handle.isClass && m_classes[std::size_t(handle.entry)].element; }

private:
    friend class Registries;
    struct Entry {
        std::uint8_t unit;
        bool element;
        std::uint16_t type; // index into the unit's types
        std::uint16_t ns;   // index into Registries' namespace list
    };
    struct PairKey {
        int ns;
        std::string_view xml;
        bool operator==(const PairKey &) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey &k) const noexcept
        {
            return std::hash<std::string_view>()(k.xml) * 31u + std::size_t(k.ns);
        }
    };
    std::vector<Entry> m_classes, m_infos;
    std::unordered_map<std::string_view, std::vector<int>> m_byClass;
    std::unordered_map<PairKey, std::vector<TypeHandle>, PairHash> m_byXml;
    const Registries *m_owner = nullptr;
};

// Counts of one unit's registrations, with the columns of the integrators' summary.
struct UnitCounts {
    int interfaces = 0, operations = 0, typeClasses = 0, elementClasses = 0, arrays = 0, enumerations = 0,
        otherTypes = 0, arrayItemNames = 0, methodRecords = 0, paramRecords = 0;
};

class Registries
{
public:
    Registries();
    Registries(const Registries &) = delete;
    Registries &operator=(const Registries &) = delete;

    // Registers the catalog's units in order; a second call does nothing.
    void registerUnits(const NamespaceSettings &settings);
    bool registered() const { return m_registered; }

    const InterfaceRegistry &interfaces() const { return m_interfaces; }
    const TypeRegistry &types() const { return m_types; }
    const std::vector<Registration> &log() const { return m_log; }

    int unitCount() const;
    QString unitName(int unit) const;
    int unitIndex(const QString &name) const; // -1 when unknown
    UnitCounts counts(int unit) const;

    const QString &namespaceUri(int index) const { return m_namespaces[index]; }
    int namespaceIndex(const QString &uri) const; // -1 when no registration uses it
    // The namespace of a unit's own namespace table entry.
    int unitNamespace(int unit, int local) const { return m_unitNamespaces[std::size_t(unit)][std::size_t(local)]; }

    // Readable description of a reference in a unit (a property's, parameter's or result's type).
    QString typeName(int unit, const catalog::TypeRef &ref) const;
    QString xmlTypeName(int unit, const catalog::TypeRef &ref) const;
    QString xmlTypeNamespace(int unit, const catalog::TypeRef &ref) const;
    QString recordAttribute(int unit, const catalog::Record &record) const;

private:
    void registerUnit(int unit, const NamespaceSettings &settings);

    bool m_registered = false;
    InterfaceRegistry m_interfaces;
    TypeRegistry m_types;
    std::vector<Registration> m_log;
    QStringList m_namespaces;
    std::vector<std::vector<int>> m_unitNamespaces;
};

// The XML Schema name of a plain type ("int", "dateTime"; "schema" for the schema reference).
const char *plainXmlName(catalog::Plain p);

// The library's registries.
Registries &registries();

// The load routine's call: registers every unit once, with the namespace settings of the
// environment; each refused setting is logged as a warning (category velto.services).
void registerUnits();

// The namespace and endpoint settings of the environment that are refused, one message each
// naming the variable (the endpoints of the interfaces that `registries` holds); their
// defaults are in force.
QStringList settingRefusals(const Registries &registries);

} // namespace velto::services
