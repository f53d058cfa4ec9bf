#include "services/Namespaces.h"

#include <QByteArray>
#include <QtGlobal>

namespace velto::services {

namespace {

void override(QString &value, const char *variable)
{
    if (qEnvironmentVariableIsSet(variable))
        value = qEnvironmentVariable(variable);
}

} // namespace

NamespaceSettings NamespaceSettings::fromEnvironment()
{
    NamespaceSettings s;
    override(s.service, "VELTO_SOAP_SERVICE_NS");
    override(s.contractBase, "VELTO_SOAP_CONTRACT_BASE");
    override(s.arrays, "VELTO_SOAP_ARRAYS_NS");
    override(s.stream, "VELTO_SOAP_STREAM_NS");
    for (auto it = s.vendors.begin(); it != s.vendors.end(); ++it) {
        const QByteArray variable = "VELTO_SOAP_VENDOR_" + it.key().toUpper().toLatin1();
        override(it.value(), variable.constData());
    }
    return s;
}

QString NamespaceSettings::resolve(const catalog::Namespace &ns) const
{
    using catalog::NamespaceKind;
    switch (ns.kind) {
    case NamespaceKind::Contract:
        return contractBase + QLatin1String(ns.value);
    case NamespaceKind::Service:
        return service;
    case NamespaceKind::Arrays:
        return arrays;
    case NamespaceKind::Stream:
        return stream;
    case NamespaceKind::Vendor:
        return vendors.value(QLatin1String(ns.value)) + QLatin1String(ns.suffix);
    case NamespaceKind::Uri:
        return QLatin1String(ns.value);
    }
    return {};
}

QString endpointAddress(const QString &interfaceName)
{
    const QByteArray variable = "VELTO_SOAP_ENDPOINT_" + interfaceName.toUpper().toLatin1();
    return qEnvironmentVariable(variable.constData());
}

} // namespace velto::services
