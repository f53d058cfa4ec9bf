#pragma once

// SOAP 1.1 messages of the registered interfaces, both ways: document/literal (wrapped) for
// interfaces with the ioDocument option, RPC/encoded for the other SOAP interfaces; the wire
// form is described in services/SoapWire.md. The HTTP GET and
// POST interfaces of the tracking service carry no envelope: their operations are found, but
// writing or reading a message for them is an error that says so.
//
// Nothing here throws: every failure is a Result with a readable text naming the element.
// Readers take the XML from a QIODevice and read it incrementally; a document type
// declaration is refused (no entity is ever expanded) and so is nesting deeper than 256, a
// message larger than VELTO_SOAP_MAX_MESSAGE_MB (128 by default), an element with more
// attributes than VELTO_SOAP_MAX_ATTRIBUTES (256), a second copy of an element that holds one
// value, and a second Body or answer.

#include "services/Contract.h"
#include "services/Result.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velto::services {

enum class Binding : std::uint8_t { Document, RpcEncoded, HttpGet, HttpPost };

struct ParameterInfo {
    QString name;
    ValueType type;
    catalog::ParamMode mode = catalog::ParamMode::In;
    int flags = 0;    // the record's flags: 4 nillable, 8 unqualified
    QString ns;       // the element's namespace; empty when unqualified (and in RPC style)
    QString itemName; // array-typed: the item elements' name

    bool nillable() const { return flags & catalog::Nillable; }
};

struct OperationInfo {
    int interfaceEntry = -1;
    int index = -1; // within the interface
    QString interfaceName, name;
    QString ns;         // the interface's namespace
    QString soapAction; // the default action with the operation's name put in
    QString encoding;   // of the XML declaration: UTF-8 or ISO-8859-1
    Binding binding = Binding::Document;
    QList<ParameterInfo> params;         // in declaration order, whatever their mode
    std::optional<ParameterInfo> result; // none for operations without a result

    // The first registration of the interface (a name registered twice has the same
    // operations) and its operation; an error naming what is missing.
    static Result<OperationInfo> find(const QString &interfaceName, const QString &operation);
    // "INTERFACE.OPERATION".
    static Result<OperationInfo> find(const QString &qualifiedName);
};

// An operation's values: one per parameter in declaration order (in, var and out alike) and
// the result (Nothing for operations without one).
struct Message {
    std::vector<Value> params;
    Value result;
};

// Parameters and result as a new call holds them (initialValue of each type).
Message emptyMessage(const OperationInfo &op);

// The request envelope from the in and var parameters of `params` (out parameters are
// ignored; `params` has one value per parameter).
Result<QByteArray> writeRequest(const OperationInfo &op, const std::vector<Value> &params);
// The response envelope: the result, then the var and out parameters.
Result<QByteArray> writeResponse(const OperationInfo &op, const Message &message);

// A response: the result and the var and out parameters (in parameters stay as emptyMessage
// has them). A soap:Fault is an error with its fault code and text.
Result<Message> readResponse(const OperationInfo &op, QIODevice *device);
Result<Message> readResponse(const OperationInfo &op, const QByteArray &xml);
// A request, as a service would read it: the in and var parameters.
Result<Message> readRequest(const OperationInfo &op, QIODevice *device);
Result<Message> readRequest(const OperationInfo &op, const QByteArray &xml);

// A contract object with every property set to an example value, nested objects and one
// array item each included; a class that contains itself (directly or further down) is
// filled one level deep, its nested copy holding plain values only.
ContractPtr exampleObject(const ContractClass &cls);
// Example values for every parameter (and the result).
Message exampleMessage(const OperationInfo &op);
// The request envelope of exampleMessage, indented: every element present.
Result<QByteArray> exampleRequest(const OperationInfo &op);

// HTTP GET/POST operations: the form fields (the in parameters' names).
QStringList formFields(const OperationInfo &op);

} // namespace velto::services
