#pragma once

// The namespace and endpoint settings of the service bindings. The catalogs name namespaces
// by role (the placeholder service namespace, the data-contract base followed by a path, the
// serialization-arrays and message-stream namespaces, a vendor host); their values are
// settings with the defaults below, each overridable from the environment. A value that is
// empty, not a URI, or holds what XML cannot carry is refused and its default stays in force:
// it would otherwise go into every WSDL and envelope as malformed XML.

#include "services/CatalogData.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace velto::services {

struct NamespaceSettings {
    // VELTO_SOAP_SERVICE_NS
    QString service = QStringLiteral("http://tempuri.org/");
    // VELTO_SOAP_CONTRACT_BASE: followed by a path such as Dominio.ObjetosDeValor.WebService.Carga
    QString contractBase = QStringLiteral("http://schemas.datacontract.org/2004/07/");
    // VELTO_SOAP_ARRAYS_NS
    QString arrays = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    // VELTO_SOAP_STREAM_NS
    QString stream = QStringLiteral("http://schemas.microsoft.com/Message");
    // VELTO_SOAP_VENDOR_<NAME> (NAME in upper case): the host part of a vendor's namespace.
    // The catalogs name three vendors: tracking, traceability and payment.
    QHash<QString, QString> vendors{
        {QStringLiteral("tracking"), QStringLiteral("http://tracking.vendor.invalid")},
        {QStringLiteral("traceability"), QStringLiteral("http://traceability.vendor.invalid")},
        {QStringLiteral("payment"), QStringLiteral("http://payment.vendor.invalid")},
    };
    // The variables that were set but refused, one message each naming the variable, why, and
    // the default that stays in force.
    QStringList refused;

    // The defaults, with every variable that is set in the environment applied or refused.
    static NamespaceSettings fromEnvironment();

    QString resolve(const catalog::Namespace &ns) const;
};

// The index of the first character that XML 1.0 cannot carry, not even as a character
// reference (most control characters, U+FFFE, U+FFFF, a lone surrogate); -1 when none.
qsizetype firstUnwritable(QStringView text);

// What a setting's value stands for: a namespace name (declared in XML) or an address.
enum class UriUse { Namespace, Address };

// Why `value` cannot be used as `use` ("is empty", "is not a URI: ..."); empty when it can. A
// value must be an absolute URI (a scheme, then URI characters, percent escapes or letters
// beyond ASCII) holding no character that XML cannot carry. A namespace may not hold '&'
// (Qt's XML writer declares namespaces without escaping them) nor be one that XML reserves.
QString uriProblem(QStringView value, UriUse use);

// The message for a refused variable: its name, its value where it can be shown, the problem
// and the default in force.
QString refusalMessage(const QString &variable, QStringView value, const QString &problem, const QString &defaultValue);

// A service's endpoint address: VELTO_SOAP_ENDPOINT_<INTERFACE>, empty when not set or refused
// (the library carries none); a refusal's message goes to `refusal` when given.
QString endpointAddress(const QString &interfaceName, QString *refusal = nullptr);

// The address a port is published at when its endpoint is not set: http://localhost/<Interface>.
QString defaultEndpointAddress(const QString &interfaceName);

} // namespace velto::services
