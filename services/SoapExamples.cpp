// Example values of an operation's parameters and result, every element present, for the
// example requests that integrators read.

#include "services/SoapPrivate.h"

namespace velto::services {

using namespace catalog;
using namespace Internal;

namespace {

// Declared ahead because exampleOf and exampleValue call each other: an object asks for a value
// per property, and an object-typed property asks for another object. The path carries the classes
// being filled at the moment, outermost first, and is what ends the recursion.
Value exampleValue(const ValueType &type, std::vector<const ContractClass *> &path);

ContractPtr exampleOf(const ContractClass &cls, std::vector<const ContractClass *> &path)
{
    ContractPtr object = Contract::create(cls);
    // Pushed before the properties are visited, so the class counts as its own ancestor. The
    // matching pop keeps siblings apart: two properties of the same class are both filled.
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
    // The explicit widths here and in the next two cases make the variant hold the kind's own type
    // instead of a plain int.
    case ValueKind::Int64: return Value::plain(qint64(1));
    case ValueKind::SmallInt: return Value::plain(QVariant::fromValue(qint16(1)));
    case ValueKind::Byte: return Value::plain(QVariant::fromValue(quint8(1)));
    case ValueKind::Double: return Value::plain(1.5);
    case ValueKind::Boolean: return Value::plain(true);
    // The parsed result is dereferenced unchecked, here and for the date below, so these literals
    // must stay valid for fromXml.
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
        // For a class A that contains A, the outer object sees 0 on the path and its nested copy
        // sees 1, so both are built; the third sees 2 and comes back as Nothing.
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
        // The type itself decides, not the case label: an array type that counts as bytes gets
        // binary content rather than a list of items.
        if (type.isBytes())
            return Value::bytes(QByteArrayLiteral("exemplo"));
        std::vector<Value> items;
        Value item = exampleValue(type.item(), path);
        // An item cut off by the recursion limit gives an empty array, not an array holding
        // Nothing.
        if (!item.isNothing())
            items.push_back(std::move(item));
        return Value::array(std::move(items));
    }
    }
    return Value();
}

} // namespace

ContractPtr exampleObject(const ContractClass &cls)
{
    std::vector<const ContractClass *> path;
    return exampleOf(cls, path);
}

Message exampleMessage(const OperationInfo &op)
{
    Message m;
    // One path serves all parameters, because exampleOf pops what it pushed and leaves it empty
    // for the next one.
    std::vector<const ContractClass *> path;
    for (const ParameterInfo &p : op.params)
        m.params.push_back(exampleValue(p.type, path));
    if (op.result)
        m.result = exampleValue(op.result->type, path);
    return m;
}

Result<QByteArray> exampleRequest(const OperationInfo &op)
{
    // Refused before any values are built, since HTTP GET and POST operations have no envelope to
    // show.
    if (!isSoap(op))
        return refusedFor<QByteArray>(op);
    const Message m = exampleMessage(op);
    return writeMessage(op, m.params, nullptr, false, true); // indented: it is read by people
}

} // namespace velto::services
