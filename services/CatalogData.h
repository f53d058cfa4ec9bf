#pragma once

// The binding units as constant tables. services/generator writes them from the catalog files
// at build time; the registries read them in place at load, without parsing or copying.
// Indices refer into the tables of the same unit.

#include <cstdint>

namespace velto::services::catalog {

// How a namespace of a unit is formed; the values of the settings come from Namespaces.
enum class NamespaceKind : std::uint8_t {
    Contract, // data-contract base followed by `value` (a path)
    Service,  // the placeholder service namespace
    Arrays,   // the serialization-arrays namespace
    Stream,   // the message-stream namespace
    Vendor,   // the vendor host named by `value`, followed by `suffix`
    Uri,      // `value` as it is
};

struct Namespace {
    NamespaceKind kind;
    const char *value;
    const char *suffix;
};

// XML Schema types that a property, parameter or result can have besides a unit's own types.
enum class Plain : std::uint8_t {
    None, // a type of the unit (TypeRef::type)
    String, Int, Long, Short, Byte, Double, Boolean, Decimal, DateTime, Variant, Schema,
};

struct TypeRef {
    Plain plain;
    bool element;       // the element class of `type` rather than its type class
    std::int16_t type;  // index into Unit::types when plain is None, else -1
};

enum class TypeKind : std::uint8_t { Class, Array, Enumeration, String };

// Property flags, as the registry records them.
enum PropertyFlag : std::uint8_t {
    Optional = 1,
    Unbounded = 2,
    Nillable = 4,
    Unqualified = 8,
    Reference = 128,
};

struct Property {
    const char *name;
    TypeRef type;
    std::uint8_t flags;
    const char *itemName; // array properties: the item element's name; nullptr for none
};

struct Type {
    TypeKind kind;
    const char *name;        // the class or type name
    const char *xmlName;     // the XML name
    std::uint16_t ns;        // index into Unit::namespaces
    const char *elementName; // classes paired with an element class: its name, else nullptr
    std::int16_t base;       // classes derived from another contract class: its index, else -1
    std::uint16_t first;     // classes: first property; enumerations: first literal
    std::uint16_t count;     // properties or literals
    TypeRef item;            // arrays: the item type
    const char *itemName;    // arrays: the name of each item element
    bool chosen;             // content chosen by the catalog where the service leaves it open
};

enum class ParamMode : std::uint8_t { In, Var, Out };

// How a parameter or result record's attribute string is formed.
enum class RecordKind : std::uint8_t {
    None,          // no record
    Empty,         // an empty attribute string
    Namespace,     // [Namespace="ns"]
    NamespaceItem, // [Namespace="ns", ArrayItemName="item"]
    Item,          // [ArrayItemName="item"]
};

struct Record {
    RecordKind kind;
    std::uint16_t ns;
    const char *itemName;
    std::uint8_t flags;
};

struct Param {
    const char *name;
    TypeRef type;
    ParamMode mode;
    Record record;
};

struct Operation {
    const char *name;
    bool hasResult;
    TypeRef result;
    std::uint16_t firstParam;
    std::uint16_t paramCount;
    const char *returnName;   // the result element
    std::uint8_t methodFlags; // flags of the method record
    Record resultRecord;
};

struct Interface {
    const char *name;
    const char *guid;
    std::uint16_t ns;
    const char *encoding;
    bool actionFromNamespace; // the action is the namespace followed by `action`
    const char *action;       // the template, or its suffix; "" for none
    bool document;            // invoke option ioDocument
    std::uint16_t firstOperation;
    std::uint16_t operationCount;
};

struct Unit {
    const char *name;
    const char *file;      // the catalog file it comes from
    bool methodRecords;    // registers method and parameter records
    bool wideText;         // text properties are WideString
    const Namespace *namespaces;
    std::uint16_t namespaceCount;
    const Interface *interfaces;
    std::uint16_t interfaceCount;
    const Operation *operations;
    const Param *params;
    const Type *types;
    std::uint16_t typeCount;
    const Property *properties;
    const char *const *literals;
};

// The fourteen units in registration order.
extern const Unit units[];
extern const int unitCount;

} // namespace velto::services::catalog
