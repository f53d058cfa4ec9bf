#pragma once

// The namespace and endpoint settings of the service bindings. The catalogs name namespaces
// by role (the placeholder service namespace, the data-contract base followed by a path, the
// serialization-arrays and message-stream namespaces, a vendor host); their values are
// settings with the defaults below, each overridable from the environment.

#include "services/CatalogData.h"

#include <QHash>
#include <QString>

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

    // The defaults, with every variable that is set in the environment applied.
    static NamespaceSettings fromEnvironment();

    QString resolve(const catalog::Namespace &ns) const;
};

// A service's endpoint address: VELTO_SOAP_ENDPOINT_<INTERFACE>, empty when not set (the
// library carries none).
QString endpointAddress(const QString &interfaceName);

} // namespace velto::services
