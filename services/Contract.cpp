/*
 * Turns the catalog's per-unit type tables into resolved class layouts, and keeps contract objects
 * as rows of typed values laid out by them. The first lookup builds one process-wide model, which
 * is handed out only as const afterwards. A catalog type reference becomes a ValueType, and that
 * decides a property's starting value, which values it accepts and which names its type shows.
 * Writes go by index or name through the type check, which may convert the value, before the old
 * value is swapped out and returned. Destruction walks the same layout backwards by class level,
 * reporting to an optional global hook.
 */
#include "services/Contract.h"

#include <QHash>

#include <limits>
#include <mutex>

namespace velto::services {

using namespace catalog;

// Every registered class resolved once, and the way from a unit's type index to its entries.
class ContractModel
{
public:
    static const ContractModel &instance()
    {
        // The constructor runs on the first call, and C++ makes other threads wait for it. Code
        // that runs inside the constructor must not come back here, because re-entering the
        // initialization of a local static is undefined.
        static const ContractModel model;
        return model;
    }

    // Gives -1 when that unit has no such class. The type class and the element class of one
    // declaration share the type index and differ only in `element`.
    int classEntry(int unit, int type, bool element) const
    {
        return m_classByType.value(key(unit, type, element), -1);
    }
    int infoEntry(int unit, int type) const { return m_infoByType.value(key(unit, type, false), -1); }
    // Accepts the -1 of a failed lookup and answers null, so callers can pass an entry on without
    // testing it first.
    const ContractClass *at(int entry) const
    {
        return entry >= 0 && entry < int(m_classes.size()) ? m_classes[std::size_t(entry)].get() : nullptr;
    }

    ValueType valueType(int unit, const TypeRef &ref) const;
    const QStringList &literals(int infoEntry) const
    {
        static const QStringList none;
        return infoEntry >= 0 && infoEntry < int(m_literals.size()) ? m_literals[std::size_t(infoEntry)] : none;
    }

private:
    // Packs the three parts into one number: bit 0 is the element mark, bits 1 to 19 the type
    // index, and the unit starts at bit 20. Unit 3, type 5, element gives 3145728 + 10 + 1 =
    // 3145739. Keys stay distinct only while a unit has fewer than 524288 types.
    static qint64 key(int unit, int type, bool element) { return (qint64(unit) << 20) | (qint64(type) << 1) | (element ? 1 : 0); }

    ContractModel()
    {
        // Must come first: the table sizes and declarations below are read from the registries.
        registerUnits();
        const Registries &r = registries();
        const TypeRegistry &types = r.types();
        m_literals.resize(std::size_t(types.infoCount()));
        for (int e = 0; e < types.infoCount(); ++e) {
            const TypeHandle h{false, e};
            m_literals[std::size_t(e)] = types.literals(e);
            const int unit = types.unitOf(h);
            // The declaration is an element of its unit's `types` array, so subtracting the
            // array's start gives the type index that catalog references use.
            m_infoByType.insert(key(unit, int(&types.declaration(h) - units[unit].types), false), e);
        }
        // Both lookup tables must be complete before the first resolve(), since a property may
        // refer to a class or array type with a higher entry than its own class.
        m_classes.resize(std::size_t(types.classCount()));
        for (int e = 0; e < types.classCount(); ++e) {
            const TypeHandle h{true, e};
            const int unit = types.unitOf(h);
            m_classByType.insert(key(unit, int(&types.declaration(h) - units[unit].types), types.isElement(h)), e);
            m_classes[std::size_t(e)] = std::make_unique<ContractClass>();
        }
        // Bases are registered before the classes that derive from them, but resolve them in any order.
        for (int e = 0; e < types.classCount(); ++e)
            resolve(e);
    }

    // Fills in one class, resolving its base first through recursion. A class already reached
    // through a derived one is skipped when the constructor's loop gets to it.
    void resolve(int e)
    {
        ContractClass &c = *m_classes[std::size_t(e)];
        // An entry of -1 means not resolved yet, so m_entry doubles as the visited mark.
        if (c.m_entry >= 0)
            return;
        const Registries &r = registries();
        const TypeRegistry &types = r.types();
        const TypeHandle h{true, e};
        const int unit = types.unitOf(h);
        const Unit &u = units[unit];
        const Type &t = types.declaration(h);
        const int typeIndex = int(&t - u.types);
        c.m_entry = e;
        c.m_unit = unit;
        c.m_element = types.isElement(h);
        c.m_name = QString::fromUtf8(c.m_element ? t.elementName : t.name);
        c.m_xmlName = QString::fromUtf8(t.xmlName);
        c.m_ns = r.namespaceUri(r.unitNamespace(unit, t.ns));
        int baseEntry = -1;
        // An element class takes the type class of the same declaration as its base, whereas a
        // type class uses the declared base index, negative when there is none.
        if (c.m_element)
            baseEntry = classEntry(unit, typeIndex, false);
        else if (t.base >= 0)
            baseEntry = classEntry(unit, t.base, false);
        if (baseEntry >= 0) {
            resolve(baseEntry);
            c.m_base = m_classes[std::size_t(baseEntry)].get();
            // Inherited properties are copied, so one index means the same property in the base
            // and in each class derived from it. `declaredBy` still points at the declaring class
            // in the copies.
            c.m_properties = c.m_base->m_properties;
        }
        // With three inherited properties and two of its own, a class gets 3 here and its own
        // properties take indexes 3 and 4. The destructor of Contract relies on this split.
        c.m_firstOwn = int(c.m_properties.size());
        // The properties of an element class all come from its type class. Its first own index
        // therefore equals its property count, which makes its own range empty.
        if (c.m_element)
            return;
        for (int i = 0; i < t.count; ++i) {
            const Property &p = u.properties[t.first + i];
            PropertyInfo info;
            info.name = QString::fromUtf8(p.name);
            // Calls the member function directly because ValueType::of() would ask for the model
            // that is still being built. An object type needs only the class entry, not the
            // resolved class, so classes may refer to each other in a circle.
            info.type = valueType(unit, p.type);
            info.flags = p.flags;
            if (!(p.flags & Unqualified))
                info.ns = c.m_ns;
            // A name given on the property wins over the array type's own item name. itemName() is
            // usable at this point because it reads only the registries; item() and isBytes() go
            // through the model and are not.
            if (info.type.kind == ValueKind::Array)
                info.itemName = p.itemName ? QString::fromUtf8(p.itemName) : info.type.itemName();
            info.declaredBy = &c;
            c.m_properties.push_back(std::move(info));
        }
    }

    // Held by pointer, so a class keeps its address for the life of the model. Contracts, `m_base`
    // and `declaredBy` store that address, and derivesFrom() compares it.
    std::vector<std::unique_ptr<ContractClass>> m_classes;
    QHash<qint64, int> m_classByType, m_infoByType;
    std::vector<QStringList> m_literals; // enumerations' literals, read once
};

namespace {

const ContractModel &model() { return ContractModel::instance(); }

// One hook for the whole process, read without locking. Change it only while no other thread is
// destroying contracts.
Internal::ReleaseHook g_releaseHook = nullptr;

// Needs a type with an entry of 0 or more; plain types carry -1 and have no declaration to look
// up.
const Type &declarationOf(const ValueType &t) { return registries().types().declaration(t.type); }

// Describes a value for an error message, with the text cut to 60 characters so that a long string
// or document does not flood it.
QString describe(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("nothing");
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString().left(60) + QLatin1Char('"');
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.typeName()), v.toString().left(60));
}

// Booleans, QChar and numeric text are not listed, so none of them is taken as a number: true is
// refused for an Integer rather than stored as 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isNumeric(const QVariant &v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Accepts any integer width, tests the range in 64 bits and stores the result under exactly the
// metatype `as`. For a Byte, an int 200 comes back as an unsigned char, while 300 exceeds the
// upper limit of 255 and fails.
Result<Value> integral(const QVariant &v, qint64 low, qint64 high, const ValueType &type, QMetaType::Type as)
{
    bool ok = isIntegral(v);
    qint64 n = 0;
    if (ok && v.typeId() == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong();
        // Tested before the cast result is used, because large unsigned values wrap:
        // 18446744073709551615 becomes -1 and would otherwise pass the range of an Integer.
        ok = u <= qulonglong(std::numeric_limits<qint64>::max());
        n = qint64(u);
    } else if (ok) {
        n = v.toLongLong();
    }
    if (!ok || n < low || n > high)
        return Result<Value>::failure(QStringLiteral("%1 does not fit %2").arg(describe(v), type.name()));
    QVariant out(n);
    out.convert(QMetaType(as));
    return Value::plain(out);
}

} // namespace

// --- ValueType

ValueType ValueType::of(int unit, const TypeRef &ref) { return model().valueType(unit, ref); }

// Also used while the model is being built, so it reaches the tables through `this`.
ValueType ContractModel::valueType(int unit, const TypeRef &ref) const
{
    // Plain types return with entry -1, which is what later tells them from declared ones. A
    // declared string type is also Text but carries an entry, and so keeps its own name and
    // namespace.
    ValueType t;
    t.unit = unit;
    switch (ref.plain) {
    case Plain::String: t.kind = ValueKind::Text; return t;
    case Plain::Int: t.kind = ValueKind::Integer; return t;
    case Plain::Long: t.kind = ValueKind::Int64; return t;
    case Plain::Short: t.kind = ValueKind::SmallInt; return t;
    case Plain::Byte: t.kind = ValueKind::Byte; return t;
    case Plain::Double: t.kind = ValueKind::Double; return t;
    case Plain::Boolean: t.kind = ValueKind::Boolean; return t;
    case Plain::Decimal: t.kind = ValueKind::Decimal; return t;
    case Plain::DateTime: t.kind = ValueKind::DateTime; return t;
    case Plain::Variant: t.kind = ValueKind::Variant; return t;
    case Plain::Schema: t.kind = ValueKind::Schema; return t;
    case Plain::None: break;
    }
    const Type &decl = units[unit].types[ref.type];
    switch (decl.kind) {
    case TypeKind::Class:
        t.kind = ValueKind::Object;
        // The reference itself says whether it means the element class or the type class of the
        // declaration.
        t.type = {true, classEntry(unit, ref.type, ref.element)};
        break;
    case TypeKind::Array:
        t.kind = ValueKind::Array;
        t.type = {false, infoEntry(unit, ref.type)};
        break;
    case TypeKind::Enumeration:
        t.kind = ValueKind::Enumeration;
        t.type = {false, infoEntry(unit, ref.type)};
        break;
    case TypeKind::String:
        t.kind = ValueKind::Text;
        t.type = {false, infoEntry(unit, ref.type)};
        break;
    }
    return t;
}

bool ValueType::isBytes() const
{
    // Asking any other kind for its item would yield the default Text type, so the kind is tested
    // first.
    return kind == ValueKind::Bytes || (kind == ValueKind::Array && item().kind == ValueKind::Byte);
}

ValueType ValueType::item() const
{
    if (kind != ValueKind::Array)
        return {};
    return of(unit, declarationOf(*this).item);
}

QString ValueType::itemName() const
{
    if (kind != ValueKind::Array)
        return {};
    return QString::fromUtf8(declarationOf(*this).itemName);
}

QString ValueType::name() const
{
    switch (kind) {
    case ValueKind::Text:
        // A declared string type shows its own name. For the plain one the unit's setting chooses
        // the wording, and a type without a unit falls back to \"string\".
        if (type.entry >= 0)
            return QString::fromUtf8(declarationOf(*this).name);
        return unit >= 0 && units[unit].wideText ? QStringLiteral("WideString") : QStringLiteral("string");
    case ValueKind::Integer: return QStringLiteral("Integer");
    case ValueKind::Int64: return QStringLiteral("Int64");
    case ValueKind::SmallInt: return QStringLiteral("SmallInt");
    case ValueKind::Byte: return QStringLiteral("Byte");
    case ValueKind::Double: return QStringLiteral("Double");
    case ValueKind::Boolean: return QStringLiteral("Boolean");
    case ValueKind::Decimal: return QStringLiteral("TXSDecimal");
    case ValueKind::DateTime: return QStringLiteral("TXSDateTime");
    case ValueKind::Variant: return QStringLiteral("Variant");
    case ValueKind::Schema: return QStringLiteral("IXMLDocument");
    case ValueKind::Bytes: return QStringLiteral("TByteDynArray");
    case ValueKind::Object:
        if (const ContractClass *c = contractClass())
            return c->name();
        return {};
    case ValueKind::Array:
    case ValueKind::Enumeration:
        return QString::fromUtf8(declarationOf(*this).name);
    }
    return {};
}

QString ValueType::xmlName() const
{
    switch (kind) {
    case ValueKind::Text:
        return type.entry >= 0 ? QString::fromUtf8(declarationOf(*this).xmlName) : QStringLiteral("string");
    case ValueKind::Integer: return QStringLiteral("int");
    case ValueKind::Int64: return QStringLiteral("long");
    case ValueKind::SmallInt: return QStringLiteral("short");
    case ValueKind::Byte: return QStringLiteral("unsignedByte");
    case ValueKind::Double: return QStringLiteral("double");
    case ValueKind::Boolean: return QStringLiteral("boolean");
    case ValueKind::Decimal: return QStringLiteral("decimal");
    case ValueKind::DateTime: return QStringLiteral("dateTime");
    case ValueKind::Variant: return QStringLiteral("anyType");
    case ValueKind::Schema: return QStringLiteral("schema");
    case ValueKind::Bytes: return QStringLiteral("base64Binary");
    case ValueKind::Object:
    case ValueKind::Array:
    case ValueKind::Enumeration:
        return QString::fromUtf8(declarationOf(*this).xmlName);
    }
    return {};
}

QString ValueType::xmlNamespace() const
{
    // No entry means a plain type, whose name belongs to XML Schema. Declared types take the
    // namespace their declaration selects within the unit.
    if (type.entry < 0)
        return QStringLiteral("http://www.w3.org/2001/XMLSchema");
    const Registries &r = registries();
    return r.namespaceUri(r.unitNamespace(unit, declarationOf(*this).ns));
}

const ContractClass *ValueType::contractClass() const
{
    return kind == ValueKind::Object ? model().at(type.entry) : nullptr;
}

QStringList ValueType::literals() const
{
    return kind == ValueKind::Enumeration ? model().literals(type.entry) : QStringList();
}

// --- ContractClass

const ContractClass *ContractClass::at(int classEntry) { return model().at(classEntry); }

const ContractClass *ContractClass::find(const QString &className, const QString &unit)
{
    const ContractModel &m = model();
    const Registries &r = registries();
    const int unitIndex = unit.isEmpty() ? -1 : r.unitIndex(unit);
    // An unknown unit name fails here. Without this test its index of -1 would be read as \"any
    // unit\" below and could return a class from elsewhere.
    if (!unit.isEmpty() && unitIndex < 0)
        return nullptr;
    for (int e : r.types().findClass(className)) {
        if (unitIndex < 0 || r.types().unitOf({true, e}) == unitIndex)
            return m.at(e);
    }
    return nullptr;
}

bool ContractClass::derivesFrom(const ContractClass &other) const
{
    // Comparing addresses is enough, since the model has one object per class entry. For an
    // element class the walk goes through its type class and then that class's bases.
    for (const ContractClass *c = this; c; c = c->m_base)
        if (c == &other)
            return true;
    return false;
}

// Compares names case-sensitively and returns the first match. Base properties come first, so an
// inherited property wins over a later one of the same name.
int ContractClass::indexOf(QStringView name) const
{
    for (std::size_t i = 0; i < m_properties.size(); ++i)
        if (m_properties[i].name == name)
            return int(i);
    return -1;
}

// --- Value

Value::~Value() = default;

Value Value::plain(QVariant value)
{
    Value v;
    v.m_data = std::move(value);
    return v;
}

Value Value::decimal(XSDecimal value) { return decimal(std::make_unique<XSDecimal>(std::move(value))); }

Value Value::decimal(std::unique_ptr<XSDecimal> holder)
{
    Value v;
    // A null holder becomes Nothing, so a value built here and marked Decimal has a real holder
    // behind it. checkedValue() dereferences on that basis; dateTime() and object() keep the same
    // rule.
    if (holder)
        v.m_data = std::move(holder);
    return v;
}

Value Value::dateTime(XSDateTime value) { return dateTime(std::make_unique<XSDateTime>(std::move(value))); }

Value Value::dateTime(std::unique_ptr<XSDateTime> holder)
{
    Value v;
    if (holder)
        v.m_data = std::move(holder);
    return v;
}

Value Value::object(ContractPtr object)
{
    Value v;
    if (object)
        v.m_data = std::move(object);
    return v;
}

Value Value::array(std::vector<Value> items)
{
    Value v;
    v.m_data = std::move(items);
    return v;
}

Value Value::bytes(QByteArray bytes)
{
    Value v;
    v.m_data = std::move(bytes);
    return v;
}

QVariant Value::toVariant() const
{
    const auto *p = std::get_if<QVariant>(&m_data);
    return p ? *p : QVariant();
}

const XSDecimal *Value::decimal() const
{
    const auto *p = std::get_if<std::unique_ptr<XSDecimal>>(&m_data);
    return p ? p->get() : nullptr;
}

const XSDateTime *Value::dateTime() const
{
    const auto *p = std::get_if<std::unique_ptr<XSDateTime>>(&m_data);
    return p ? p->get() : nullptr;
}

// The pointer is not const even when the Value is: the contract inside can still be changed.
// Ownership stays with the Value.
Contract *Value::object() const
{
    const auto *p = std::get_if<ContractPtr>(&m_data);
    return p ? p->get() : nullptr;
}

const std::vector<Value> &Value::items() const
{
    // Shared by all values that hold no array, so the returned reference stays valid after the
    // call.
    static const std::vector<Value> none;
    const auto *p = std::get_if<std::vector<Value>>(&m_data);
    return p ? *p : none;
}

// Whatever else the value held is destroyed by this call, including an owned object. Check held()
// first where that matters.
std::vector<Value> &Value::items()
{
    if (!std::holds_alternative<std::vector<Value>>(m_data))
        m_data = std::vector<Value>();
    return std::get<std::vector<Value>>(m_data);
}

QByteArray Value::bytes() const
{
    const auto *p = std::get_if<QByteArray>(&m_data);
    return p ? *p : QByteArray();
}

ContractPtr Value::takeObject()
{
    auto *p = std::get_if<ContractPtr>(&m_data);
    ContractPtr out = p ? std::move(*p) : nullptr;
    // Moving out of a unique_ptr leaves it null, but the variant would still report Object.
    // Resetting it makes the value read as Nothing; takeDecimal() and takeDateTime() do the same.
    if (p)
        m_data = std::monostate();
    return out;
}

std::unique_ptr<XSDecimal> Value::takeDecimal()
{
    auto *p = std::get_if<std::unique_ptr<XSDecimal>>(&m_data);
    std::unique_ptr<XSDecimal> out = p ? std::move(*p) : nullptr;
    if (p)
        m_data = std::monostate();
    return out;
}

std::unique_ptr<XSDateTime> Value::takeDateTime()
{
    auto *p = std::get_if<std::unique_ptr<XSDateTime>>(&m_data);
    std::unique_ptr<XSDateTime> out = p ? std::move(*p) : nullptr;
    if (p)
        m_data = std::monostate();
    return out;
}

// --- checks and initial values

Value initialValue(const ValueType &type)
{
    // Gives the state of a property before any write. Numbers are created with the same metatypes
    // that checkedValue() stores, such as a 16-bit value for SmallInt, so readers see one type
    // before and after a write.
    switch (type.kind) {
    case ValueKind::Text:
    case ValueKind::Schema: return Value::plain(QString());
    case ValueKind::Integer: return Value::plain(0);
    case ValueKind::Int64: return Value::plain(qint64(0));
    case ValueKind::SmallInt: return Value::plain(QVariant::fromValue(qint16(0)));
    case ValueKind::Byte: return Value::plain(QVariant::fromValue(quint8(0)));
    case ValueKind::Double: return Value::plain(0.0);
    case ValueKind::Boolean: return Value::plain(false);
    case ValueKind::Variant: return Value::plain(QVariant());
    case ValueKind::Enumeration: {
        const QStringList l = type.literals();
        // An enumeration without literals starts as empty text.
        return Value::plain(l.isEmpty() ? QString() : l.first());
    }
    case ValueKind::Bytes: return Value::bytes(QByteArray());
    // An array of bytes is kept as one byte string, not as a list of Byte values.
    case ValueKind::Array: return type.isBytes() ? Value::bytes(QByteArray()) : Value::array({});
    case ValueKind::Decimal:
    case ValueKind::DateTime:
    case ValueKind::Object: return Value();
    }
    return Value();
}

Result<Value> checkedValue(const ValueType &type, Value value)
{
    using Held = Value::Held;
    const auto wrong = [&](const QString &got) {
        return Result<Value>::failure(QStringLiteral("%1 given where %2 is expected").arg(got, type.name()));
    };
    // held() is the index of the variant's active alternative, so the order of Held must match the
    // order of the types in `m_data`.
    const Held held = value.held();
    // Handled before the switch, so an array of bytes never reaches the Array case. It must come
    // as a byte string: a list of Byte values is refused, and Nothing turns into an empty string.
    if (type.isBytes()) {
        if (held == Held::Nothing)
            return Value::bytes(QByteArray());
        if (held != Held::Bytes)
            return wrong(QStringLiteral("a value other than bytes"));
        return value;
    }
    switch (type.kind) {
    case ValueKind::Text:
    case ValueKind::Schema:
        // Text is never converted from another type. A plain null variant is refused too, and
        // described as \"nothing\".
        if (held != Held::Plain || value.toVariant().typeId() != QMetaType::QString)
            return wrong(held == Held::Plain ? describe(value.toVariant()) : QStringLiteral("a non-text value"));
        return value;
    case ValueKind::Integer:
        if (held != Held::Plain)
            return wrong(QStringLiteral("a non-number"));
        return integral(value.toVariant(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), type, QMetaType::Int);
    case ValueKind::Int64:
        if (held != Held::Plain)
            return wrong(QStringLiteral("a non-number"));
        return integral(value.toVariant(), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), type,
                        QMetaType::LongLong);
    case ValueKind::SmallInt:
        if (held != Held::Plain)
            return wrong(QStringLiteral("a non-number"));
        return integral(value.toVariant(), -32768, 32767, type, QMetaType::Short);
    case ValueKind::Byte:
        if (held != Held::Plain)
            return wrong(QStringLiteral("a non-number"));
        return integral(value.toVariant(), 0, 255, type, QMetaType::UChar);
    case ValueKind::Double:
        if (held != Held::Plain || !isNumeric(value.toVariant()))
            return wrong(held == Held::Plain ? describe(value.toVariant()) : QStringLiteral("a non-number"));
        // Integers are accepted and widened, so 3 is stored as 3.0. Beyond 2^53 a 64-bit integer
        // can lose its last digits: 9007199254740993 becomes 9007199254740992.
        return Value::plain(value.toVariant().toDouble());
    case ValueKind::Boolean:
        if (held != Held::Plain || value.toVariant().typeId() != QMetaType::Bool)
            return wrong(held == Held::Plain ? describe(value.toVariant()) : QStringLiteral("a non-boolean"));
        return value;
    case ValueKind::Variant:
        // Nothing becomes a null variant, a decimal its XML text and a byte string a QByteArray.
        // Date-time holders, contracts and arrays are refused.
        if (held == Held::Nothing)
            return Value::plain(QVariant());
        if (held == Held::Decimal)
            return Value::plain(value.decimal()->toXml());
        if (held == Held::Bytes)
            return Value::plain(value.bytes());
        if (held != Held::Plain)
            return wrong(QStringLiteral("an object"));
        return value;
    case ValueKind::Enumeration: {
        const QVariant v = value.toVariant();
        if (held != Held::Plain || v.typeId() != QMetaType::QString)
            return wrong(held == Held::Plain ? describe(v) : QStringLiteral("a non-text value"));
        // The match is exact, including case.
        if (!type.literals().contains(v.toString()))
            return Result<Value>::failure(
                QStringLiteral("\"%1\" is not a literal of the enumeration %2").arg(v.toString(), type.name()));
        return value;
    }
    case ValueKind::Decimal:
        // Nothing is a valid state for a holder and stands for an absent value; the same goes for
        // date-times and objects.
        if (held != Held::Nothing && held != Held::Decimal)
            return wrong(QStringLiteral("a non-decimal"));
        return value;
    case ValueKind::DateTime:
        if (held != Held::Nothing && held != Held::DateTime)
            return wrong(QStringLiteral("a non-dateTime"));
        return value;
    case ValueKind::Object: {
        if (held == Held::Nothing)
            return value;
        const ContractClass *declared = type.contractClass();
        if (held != Held::Object)
            return wrong(QStringLiteral("a non-object"));
        // The object may be of the declared class or of one derived from it. The reverse is
        // accepted only for the same XML type: where an element class is declared, an object of
        // its type class passes, but an object of a base with another XML name does not.
        const ContractClass &actual = value.object()->contractClass();
        // An element class and its type class stand for the same XML type.
        if (!declared || !(actual.derivesFrom(*declared) || (declared->derivesFrom(actual) && actual.sameXmlType(*declared))))
            return wrong(QStringLiteral("an object of class %1").arg(actual.name()));
        return value;
    }
    case ValueKind::Bytes:
        return value;
    case ValueKind::Array: {
        if (held == Held::Nothing)
            return Value::array({});
        if (held != Held::Array)
            return wrong(QStringLiteral("a non-array"));
        const ValueType item = type.item();
        std::vector<Value> &items = value.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Each item is moved out, checked and moved back, because the check may replace it,
            // for instance by narrowing an int to a Byte. Nested arrays recurse here. The first
            // bad item fails the whole array, and the message counts from 1, so items[2] is
            // reported as item 3.
            Result<Value> checked = checkedValue(item, std::move(items[i]));
            if (!checked)
                return Result<Value>::failure(QStringLiteral("item %1: %2").arg(i + 1).arg(checked.error()));
            items[i] = std::move(*checked);
        }
        return value;
    }
    }
    return value;
}

// --- Contract

Contract::Contract(const ContractClass &cls) : m_class(&cls)
{
    // Both vectors run parallel to the class's property list, so one index serves all three. The
    // marks begin as false even though every property already has an initial value.
    const int n = cls.propertyCount();
    m_values.reserve(std::size_t(n));
    m_specified.assign(std::size_t(n), false);
    for (int i = 0; i < n; ++i)
        m_values.push_back(initialValue(cls.property(i).type));
}

Contract::Contract(const ContractClass &cls, Blank) : m_class(&cls)
{
    // Leaves every property as Nothing, even texts and numbers, which a normally created object
    // never starts with.
    m_values.resize(std::size_t(cls.propertyCount()));
    m_specified.assign(std::size_t(cls.propertyCount()), false);
}

// The constructor is private, which std::make_unique could not reach, so the object is made with
// `new` here.
ContractPtr Contract::create(const ContractClass &cls) { return ContractPtr(new Contract(cls)); }

ContractPtr Contract::create(const QString &className, const QString &unit)
{
    const ContractClass *cls = ContractClass::find(className, unit);
    return cls ? create(*cls) : nullptr;
}

Contract::~Contract()
{
    // Level by level from the most derived class to the base: the items of the arrays of
    // objects first, then the object fields, each in declaration order.
    int end = propertyCount();
    // With three base properties and two derived ones, the first round covers indexes 3 to 4 and
    // the second 0 to 2. An element class has an empty range, so its round does nothing.
    for (const ContractClass *level = m_class; level; level = level->base()) {
        const int begin = level->firstOwnProperty();
        for (int i = begin; i < end; ++i) {
            const ValueType &t = property(i).type;
            // Only arrays of contracts are emptied by hand. Arrays of other items, decimals and
            // date-times included, go later with m_values and are not reported to the hook.
            if (t.kind != ValueKind::Array || t.item().kind != ValueKind::Object)
                continue;
            std::vector<Value> &items = m_values[std::size_t(i)].items();
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (items[k].isNothing())
                    continue;
                // The item is still in its slot when the hook runs, so the hook can inspect it
                // through the owner.
                if (g_releaseHook)
                    g_releaseHook(*this, i, int(k));
                // The object dies when `freed` leaves scope at the end of the round, which ties
                // the release order to the loop. The slot is reset first because a moved-from
                // value would still claim to hold an object, with a null pointer inside.
                Value freed = std::move(items[k]);
                items[k] = Value();
            }
            items.clear();
        }
        for (int i = begin; i < end; ++i) {
            const ValueKind k = property(i).type.kind;
            // The other kinds own no separate object, so they are left to the destruction of
            // m_values.
            if (k != ValueKind::Object && k != ValueKind::Decimal && k != ValueKind::DateTime)
                continue;
            Value &slot = m_values[std::size_t(i)];
            if (slot.isNothing())
                continue;
            if (g_releaseHook)
                g_releaseHook(*this, i, -1);
            Value freed = std::move(slot);
            slot = Value();
        }
        end = begin;
    }
}

const Value &Contract::get(QStringView name) const
{
    // Static, so the reference returned for an unknown name outlives the call.
    static const Value nothing;
    const int i = indexOf(name);
    return i < 0 ? nothing : get(i);
}

bool Contract::specified(int index) const
{
    // The mark counts only for optional properties. The index is not checked here, so it must lie
    // in range.
    return !property(index).optional() || m_specified[std::size_t(index)];
}

bool Contract::specified(QStringView name) const
{
    const int i = indexOf(name);
    return i >= 0 && specified(i);
}

// The type check runs before the slot is touched, so a refused value leaves both the old value and
// the mark as they were. A caller that ignores a successful result frees the previous value with
// it.
Result<Value> Contract::set(int index, Value value)
{
    if (index < 0 || index >= propertyCount())
        return Result<Value>::failure(QStringLiteral("%1 has no property %2").arg(m_class->name()).arg(index));
    const PropertyInfo &p = property(index);
    Result<Value> checked = checkedValue(p.type, std::move(value));
    if (!checked)
        return Result<Value>::failure(QStringLiteral("%1.%2: %3").arg(m_class->name(), p.name, checked.error()));
    Value previous = std::move(m_values[std::size_t(index)]);
    m_values[std::size_t(index)] = std::move(*checked);
    // Any accepted write sets the mark, even one that stores Nothing in an object property, and no
    // method here clears it again.
    m_specified[std::size_t(index)] = true;
    return previous;
}

Result<Value> Contract::set(QStringView name, Value value)
{
    const int i = indexOf(name);
    if (i < 0)
        return Result<Value>::failure(QStringLiteral("%1 has no property %2").arg(m_class->name(), name.toString()));
    return set(i, std::move(value));
}

// Replaces the previous hook; passing null turns reporting off.
void Internal::setReleaseHook(ReleaseHook hook) { g_releaseHook = hook; }

} // namespace velto::services
