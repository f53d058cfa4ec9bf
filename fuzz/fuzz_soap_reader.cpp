// The SOAP reader on hostile XML: requests and responses of operations of every style. It
// must answer with a value or an error, never crash, hang or grow without bound; and what it
// read, once written again, reads back the same.
// Input: one byte choosing the operation and the direction, then the XML.

#include "FuzzInput.h"

#include "tests/services/ValueDump.h"
#include "services/Soap.h"

using namespace velto::services;
namespace fuzz = velto::fuzz;

namespace {

const char *const kOperations[] = {
    "ISDMCep.ConsultaCep",                              // RPC, an array of classes
    "ISDMCep.AS_GetRecords",                            // RPC, variants, var and out parameters
    "ISMP.InserePontoSMP",                              // document, inheritance, a type that contains itself
    "ISMP.BuscaSMP",                                    // document, derived result
    "ICTe.BuscarCTesPorCarga",                          // enumerations, the 127-field CTe in the result
    "ICTe.EnviarArquivoXMLCTe",                         // bytes
    "WSTransacional.execute",                           // unqualified, unbounded
    "SiviraFullWebServiceSoap.sgrAdicionarProgramacao", // schema reference
    "SiviraFullWebServiceSoap.ImportarViagem",          // arrays without item names
    "ATMWebSvrPortType.averbaCTe",                      // ISO-8859-1
};
constexpr int kCount = int(std::size(kOperations));

using velto::services::test::dump;

QString dump(const Message &m)
{
    QString out;
    for (const Value &v : m.params)
        out += dump(v) + u'\n';
    return out + dump(m.result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<OperationInfo> operations = [] {
        std::vector<OperationInfo> ops;
        for (const char *name : kOperations) {
            Result<OperationInfo> op = OperationInfo::find(QLatin1String(name));
            fuzz::check(op.ok(), "an operation of the fuzz target is not registered", QLatin1String(name));
            ops.push_back(*op);
        }
        return ops;
    }();
    const OperationInfo &op = operations[std::size_t(data[0] % kCount)];
    const bool response = (data[0] / kCount) % 2 == 0;
    const QByteArray xml = fuzz::bytes(data + 1, size - 1);

    const Result<Message> read = response ? readResponse(op, xml) : readRequest(op, xml);
    if (!read.ok()) {
        fuzz::check(!read.error().isEmpty(), "a refusal without a reason");
        return 0;
    }
    // Written again (where the values can be written), it reads back the same.
    const Result<QByteArray> again = response ? writeResponse(op, *read) : writeRequest(op, read->params);
    if (!again.ok())
        return 0;
    const Result<Message> back = response ? readResponse(op, *again) : readRequest(op, *again);
    fuzz::check(back.ok(), "what the writer wrote does not read back", back.ok() ? QString() : back.error() + u'\n' + QString::fromUtf8(*again));
    fuzz::check(dump(*back) == dump(*read), "a value changed on its way through the writer",
                dump(*read) + QStringLiteral("\n----\n") + dump(*back));
    return 0;
}
