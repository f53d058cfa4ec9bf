#pragma once

// Contract objects: one generic remotable object whose layout comes from its registered class.
// Properties are reached by name or by index; base-class properties come first. An optional
// property carries a "specified" mark, false when the object is created and set by every
// write, which decides whether the element is written.
//
// Ownership: a contract object owns the objects in its object-typed properties (contracts,
// decimal and date-time holders) and the items of its arrays. Storing into a property hands
// the new value over and gives the value it replaces back to the caller, who then owns it.
// The destructor frees, for each class level from the most derived to the base: the items of
// each array property (first to last, properties in declaration order), then each object
// property in declaration order.
//
// Every call uses the process registries (services::registries()), registering the units
// first when that has not happened yet.

#include "services/CatalogData.h"
#include "services/Registry.h"
#include "services/Result.h"
#include "services/XSValues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <variant>
#include <vector>

namespace velto::services {

class Contract;
class ContractClass;
using ContractPtr = std::unique_ptr<Contract>;

enum class ValueKind : std::uint8_t {
    Text,
    Integer,
    Int64,
    SmallInt,
    Byte,
    Double,
    Boolean,
    Decimal,  // XSDecimal holder
    DateTime, // XSDateTime holder
    Variant,  // anyType
    Schema,   // the XML of a schema reference, as text
    Object,   // a contract class
    Array,    // an array type (an array of Byte is a byte string, base64 on the wire)
    Enumeration,
    Bytes, // a byte string where a byte is declared: the byte-array result; base64 on the wire
};

// The type of a property, parameter, result or array item.
struct ValueType {
    ValueKind kind = ValueKind::Text;
    int unit = -1;
    // Object: the class entry; Array, Enumeration and named string types: the type entry;
    // plain types: entry -1.
    TypeHandle type{false, -1};

    // The type a catalog reference of `unit` stands for.
    static ValueType of(int unit, const catalog::TypeRef &ref);

    bool isBytes() const; // Bytes, or an array of Byte
    ValueType item() const; // arrays: the item type
    QString itemName() const; // arrays: the array type's own item element name
    QString name() const;     // Integer, TXSDecimal, CTe4, ArrayOfint, ...
    QString xmlName() const;  // int, decimal, CTe, ArrayOfint, ...
    QString xmlNamespace() const; // XML Schema's for plain types
    const ContractClass *contractClass() const; // Object
    QStringList literals() const; // Enumeration
    bool operator==(const ValueType &) const = default;
};

struct PropertyInfo {
    QString name;
    ValueType type;
    int flags = 0;
    QString ns;       // the element's namespace: the declaring class's; empty when unqualified
    QString itemName; // array properties: the item element's name (see soap-wire rules)
    const ContractClass *declaredBy = nullptr;

    bool optional() const { return flags & catalog::Optional; }
    bool unbounded() const { return flags & catalog::Unbounded; }
    bool nillable() const { return flags & catalog::Nillable; }
    bool unqualified() const { return flags & catalog::Unqualified; }
};

// A registered class, resolved once: its properties with the base's first.
class ContractClass
{
public:
    static const ContractClass *at(int classEntry);
    // The class of that name in `unit`; without a unit, the first registration of the name.
    static const ContractClass *find(const QString &className, const QString &unit = {});

    int entry() const { return m_entry; }
    TypeHandle handle() const { return {true, m_entry}; }
    int unit() const { return m_unit; }
    const QString &name() const { return m_name; }
    const QString &xmlName() const { return m_xmlName; }
    const QString &ns() const { return m_ns; }
    bool isElement() const { return m_element; }
    // Element classes: their type class; derived classes: their base; else null.
    const ContractClass *base() const { return m_base; }
    bool derivesFrom(const ContractClass &other) const; // true for the class itself
    // Same namespace and XML name (a type class and its element class).
    bool sameXmlType(const ContractClass &other) const { return m_xmlName == other.m_xmlName && m_ns == other.m_ns; }

    int propertyCount() const { return int(m_properties.size()); }
    const PropertyInfo &property(int index) const { return m_properties[std::size_t(index)]; }
    int indexOf(QStringView name) const; // -1 when the class has none
    // The index of the first property this class declares (inherited ones come before).
    int firstOwnProperty() const { return m_firstOwn; }

private:
    friend class ContractModel;
    int m_entry = -1, m_unit = -1, m_firstOwn = 0;
    bool m_element = false;
    QString m_name, m_xmlName, m_ns;
    const ContractClass *m_base = nullptr;
    std::vector<PropertyInfo> m_properties;
};

// What a property, parameter, result or array item holds. Move-only: it owns the objects in it.
class Value
{
public:
    enum class Held : std::uint8_t { Nothing, Plain, Decimal, DateTime, Object, Array, Bytes };

    Value() = default; // nothing: no object, an absent value
    Value(Value &&) noexcept = default;
    Value &operator=(Value &&) noexcept = default;
    ~Value();

    // Texts, numbers, booleans, variants, enumeration literals (as text) and schema XML.
    static Value plain(QVariant value);
    static Value decimal(XSDecimal value);
    static Value decimal(std::unique_ptr<XSDecimal> holder);
    static Value dateTime(XSDateTime value);
    static Value dateTime(std::unique_ptr<XSDateTime> holder);
    static Value object(ContractPtr object);
    static Value array(std::vector<Value> items);
    static Value bytes(QByteArray bytes);

    Held held() const { return Held(m_data.index()); }
    bool isNothing() const { return held() == Held::Nothing; }

    // Each accessor answers for its own kind: an empty QVariant, null or empty otherwise.
    QVariant toVariant() const;
    // The plain value as held, without a copy; null when the value is not plain.
    const QVariant *heldVariant() const { return std::get_if<QVariant>(&m_data); }
    const XSDecimal *decimal() const;
    const XSDateTime *dateTime() const;
    Contract *object() const;
    const std::vector<Value> &items() const;
    std::vector<Value> &items(); // makes the value an (empty) array first when it is not one
    QByteArray bytes() const;

    ContractPtr takeObject();
    std::unique_ptr<XSDecimal> takeDecimal();
    std::unique_ptr<XSDateTime> takeDateTime();

private:
    std::variant<std::monostate, QVariant, std::unique_ptr<XSDecimal>, std::unique_ptr<XSDateTime>, ContractPtr,
                 std::vector<Value>, QByteArray>
        m_data;
};

class Contract
{
public:
    static ContractPtr create(const ContractClass &cls);
    // Null when no class of that name is registered (in that unit).
    static ContractPtr create(const QString &className, const QString &unit = {});

    Contract(const Contract &) = delete;
    Contract &operator=(const Contract &) = delete;
    ~Contract();

    const ContractClass &contractClass() const { return *m_class; }
    int propertyCount() const { return m_class->propertyCount(); }
    int indexOf(QStringView name) const { return m_class->indexOf(name); }
    const PropertyInfo &property(int index) const { return m_class->property(index); }

    // A new object holds for each property: "" / 0 / false, the first enumeration literal, an
    // empty array, a null variant, and no object or holder.
    const Value &get(int index) const { return m_values[std::size_t(index)]; }
    const Value &get(QStringView name) const; // a Nothing value when there is no such property
    // True once an optional property has been written; always true for the others.
    bool specified(int index) const;
    bool specified(QStringView name) const;

    // Stores `value` and marks the property specified. The value must fit the property's type
    // (objects of the declared class or one derived from it; numbers in range; a registered
    // enumeration literal). Gives back what the property held, now the caller's; on an error
    // the property keeps its value and `value` is dropped.
    Result<Value> set(int index, Value value);
    Result<Value> set(QStringView name, Value value);
    Result<Value> set(QStringView name, const QVariant &plainValue) { return set(name, Value::plain(plainValue)); }

private:
    friend struct ContractAccess; // the reader fills objects it has already checked
    explicit Contract(const ContractClass &cls);
    struct Blank {};
    // Every property holding nothing yet, for the reader, which gives each one a value.
    Contract(const ContractClass &cls, Blank);
    const ContractClass *m_class;
    std::vector<Value> m_values;
    std::vector<bool> m_specified;
};

// Whether `value` may be stored where `type` is declared; the reason when not.
Result<Value> checkedValue(const ValueType &type, Value value);
// The value a new property, parameter or array item of `type` holds.
Value initialValue(const ValueType &type);

namespace Internal {
// Called as a contract object frees what it owns, just before each free: the owner, the
// property, and the array item (-1 for an object property). For tests of the release order.
using ReleaseHook = void (*)(const Contract &owner, int property, int item);
void setReleaseHook(ReleaseHook hook);
} // namespace Internal

} // namespace velto::services
