#pragma once

// What the SOAP writer, reader and example requests share: the envelope's namespaces, the
// characters XML cannot carry, text and tokens written as XML, the refusal of the HTTP
// interfaces, and the reader's way of filling contract objects. Internal to the services module.

#include "services/Soap.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velto::services {

struct ContractAccess {
    // An object of `cls` whose properties hold nothing: the reader stores what it reads and
    // gives the others their initial values (fillUnset), sparing a value made to be replaced.
    static ContractPtr blank(const ContractClass &cls) { return ContractPtr(new Contract(cls, Contract::Blank{})); }
    static void fillUnset(Contract &c, const std::vector<bool> &set)
    {
        for (std::size_t i = 0; i < set.size(); ++i)
            if (!set[i])
                c.m_values[i] = initialValue(c.property(int(i)).type);
    }
    static void store(Contract &c, int index, Value value)
    {
        c.m_values[std::size_t(index)] = std::move(value);
        c.m_specified[std::size_t(index)] = true;
    }
    static Value take(Contract &c, int index) { return std::move(c.m_values[std::size_t(index)]); }
};

namespace Internal {

inline const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSoap12Ns = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kXsNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

constexpr int kMaxDepth = 256;

bool isLatin1Encoding(const QString &encoding);

// Text as XML: a carriage return goes as a reference, since a reader turns a literal one into
// a line feed.
void writeCharacters(QXmlStreamWriter &out, const QString &text);

// Copies one token keeping the prefixes as written: namespace declarations go out as the
// attributes they were, so that copied XML means what it meant where it came from.
void copyToken(const QXmlStreamReader &in, QXmlStreamWriter &out);

bool isSoap(const OperationInfo &op);
Result<OperationInfo> httpRefused(const OperationInfo &op);

template <typename T>
Result<T> refusedFor(const OperationInfo &op)
{
    return Result<T>::failure(httpRefused(op).error());
}

// The request or response envelope of `op`; indented for people to read.
Result<QByteArray> writeMessage(const OperationInfo &op, const std::vector<Value> &params, const Value *result, bool response,
                                bool indent = false);

} // namespace Internal

} // namespace velto::services
