#pragma once

// The WSDL 1.1 document of one binding unit, with its XML Schema, built from the registries
// alone. It describes the XML that the library's SOAP writer produces and its reader accepts:
// document/literal wrapped for interfaces with ioDocument, RPC/encoded for the other SOAP
// interfaces, and HTTP GET/POST bindings for the tracking service's form interfaces.
//
// wsdl:types holds one xs:schema per target namespace (elementFormDefault="qualified", in RPC
// units "unqualified": SOAP encoding's struct members carry no namespace); each
// schema declares the prefixes it uses and imports, without a location, the namespaces it
// refers to: the unit's other schemas, the XML Schema namespace (the `schema` reference of
// dataset results) and the SOAP encoding namespace (RPC arrays).

#include "services/Registry.h"

#include <QByteArray>
#include <QString>

namespace velto::services {

// How an interface is bound: the SOAP styles, or the form posts of the HTTP interfaces (named
// ...HttpGet and ...HttpPost, as the service's own description names them).
enum class BindingStyle { Document, Rpc, HttpGet, HttpPost };

BindingStyle bindingStyle(const catalog::Interface &declaration);

// The address a port of the interface is published at: VELTO_SOAP_ENDPOINT_<INTERFACE>, or
// http://localhost/<Interface> when that is not set or refused.
QString serviceAddress(const QString &interfaceName);

// The WSDL document of `unit` (an index of the registries' units), UTF-8. The registries must
// hold the units (registerUnits); an index out of range yields an empty array.
QByteArray wsdlDocument(const Registries &registries, int unit);

} // namespace velto::services
