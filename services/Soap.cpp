#include "services/Soap.h"

namespace velto::services {

// TODO: the writer and reader land in the next commits.

Result<OperationInfo> OperationInfo::find(const QString &, const QString &) { return Result<OperationInfo>::failure(QStringLiteral("TODO")); }
Result<OperationInfo> OperationInfo::find(const QString &) { return Result<OperationInfo>::failure(QStringLiteral("TODO")); }
Message emptyMessage(const OperationInfo &) { return {}; }
Result<QByteArray> writeRequest(const OperationInfo &, const std::vector<Value> &) { return Result<QByteArray>::failure(QStringLiteral("TODO")); }
Result<QByteArray> writeResponse(const OperationInfo &, const Message &) { return Result<QByteArray>::failure(QStringLiteral("TODO")); }
Result<Message> readResponse(const OperationInfo &, QIODevice *) { return Result<Message>::failure(QStringLiteral("TODO")); }
Result<Message> readResponse(const OperationInfo &, const QByteArray &) { return Result<Message>::failure(QStringLiteral("TODO")); }
Result<Message> readRequest(const OperationInfo &, QIODevice *) { return Result<Message>::failure(QStringLiteral("TODO")); }
Result<Message> readRequest(const OperationInfo &, const QByteArray &) { return Result<Message>::failure(QStringLiteral("TODO")); }
ContractPtr exampleObject(const ContractClass &) { return nullptr; }
Message exampleMessage(const OperationInfo &) { return {}; }
Result<QByteArray> exampleRequest(const OperationInfo &) { return Result<QByteArray>::failure(QStringLiteral("TODO")); }
QStringList formFields(const OperationInfo &) { return {}; }

} // namespace velto::services
