#!/usr/bin/env python3
"""Splits the XML Schema of a WSDL 1.1 document into files that xmllint can compile offline.

    split_schemas.py WSDL OUTDIR

Writes one OUTDIR/schemaN.xsd per xs:schema of wsdl:types, with every xs:import given the
location of the unit's own schema of that namespace, or of the reduced stand-ins beside this
script for the XML Schema and SOAP encoding namespaces (no network). For RPC bindings it adds
the operation elements that WSDL 1.1 derives from the messages (an element named after the
operation in the soap:body namespace, one unqualified child per part), so that a request body
can be validated like a document one. OUTDIR/driver.xsd imports them all; OUTDIR/probe.xml is
valid against it, so `xmllint --schema driver.xsd probe.xml` succeeds exactly when they compile.
"""
import os
import sys

from lxml import etree

XS = "http://www.w3.org/2001/XMLSchema"
WSDL = "http://schemas.xmlsoap.org/wsdl/"
SOAP = "http://schemas.xmlsoap.org/wsdl/soap/"
SOAPENC = "http://schemas.xmlsoap.org/soap/encoding/"
DRIVER = "urn:velto:test:driver"
HERE = os.path.dirname(os.path.abspath(__file__))
STANDINS = {XS: os.path.join(HERE, "xml-schema.xsd"), SOAPENC: os.path.join(HERE, "soap-encoding.xsd")}


def q(ns, local):
    return "{%s}%s" % (ns, local)


def resolve(node, value):
    prefix, _, local = value.rpartition(":")
    return node.nsmap.get(prefix or None), local


def rpc_elements(wsdl, schemas):
    """The operation elements of RPC bindings, added to the schema of their namespace."""
    messages = {m.get("name"): m for m in wsdl.iter(q(WSDL, "message"))}
    port_types = {p.get("name"): p for p in wsdl.iter(q(WSDL, "portType"))}
    for binding in wsdl.iter(q(WSDL, "binding")):
        soap_binding = binding.find(q(SOAP, "binding"))
        if soap_binding is None or soap_binding.get("style") != "rpc":
            continue
        port_type = port_types[resolve(binding, binding.get("type"))[1]]
        for op in binding.findall(q(WSDL, "operation")):
            name = op.get("name")
            ns = op.find(q(WSDL, "input")).find(q(SOAP, "body")).get("namespace")
            schema = schemas.get(ns)
            if schema is None:
                schema = etree.Element(q(XS, "schema"), nsmap={"xs": XS}, targetNamespace=ns)
                schemas[ns] = schema
            abstract = next(o for o in port_type.findall(q(WSDL, "operation")) if o.get("name") == name)
            for direction, suffix in (("input", ""), ("output", "Response")):
                message = messages[resolve(abstract, abstract.find(q(WSDL, direction)).get("message"))[1]]
                element = etree.SubElement(schema, q(XS, "element"), name=name + suffix)
                complex_type = etree.SubElement(element, q(XS, "complexType"))
                sequence = etree.SubElement(complex_type, q(XS, "sequence"))
                for part in message.findall(q(WSDL, "part")):
                    type_ns, type_local = resolve(part, part.get("type"))
                    # The part's type prefix is declared where it is used.
                    nsmap = {"xs": XS} if type_ns == XS else {"xs": XS, "t": type_ns}
                    child = etree.SubElement(sequence, q(XS, "element"), nsmap=nsmap,
                                             name=part.get("name"), form="unqualified")
                    child.set("type", ("xs:" if type_ns == XS else "t:") + type_local)
                    if type_ns != XS and type_ns != ns:
                        imports = {i.get("namespace") for i in schema.findall(q(XS, "import"))}
                        if type_ns not in imports:
                            schema.insert(0, etree.Element(q(XS, "import"), namespace=type_ns))
                # soap:encodingStyle and the like.
                etree.SubElement(complex_type, q(XS, "anyAttribute"), namespace="##other", processContents="lax")


def main():
    wsdl_path, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    wsdl = etree.parse(wsdl_path, etree.XMLParser(resolve_entities=False, no_network=True)).getroot()
    types = wsdl.find(q(WSDL, "types"))
    schemas = {}
    for schema in (types if types is not None else []):
        if schema.tag != q(XS, "schema"):
            continue
        ns = schema.get("targetNamespace")
        if ns in schemas:
            sys.exit("two schemas for namespace %s" % ns)
        schemas[ns] = schema
    rpc_elements(wsdl, schemas)

    files = {ns: "schema%d.xsd" % i for i, ns in enumerate(schemas)}
    for ns, schema in schemas.items():
        for imp in schema.findall(q(XS, "import")):
            target = imp.get("namespace")
            if target in files:
                imp.set("schemaLocation", files[target])
            elif target in STANDINS:
                imp.set("schemaLocation", STANDINS[target])
            else:
                sys.exit("schema %s imports %s, which the document does not hold" % (ns, target))
        etree.ElementTree(schema).write(os.path.join(out, files[ns]), xml_declaration=True, encoding="UTF-8")

    driver = etree.Element(q(XS, "schema"), nsmap={"xs": XS}, targetNamespace=DRIVER)
    for ns, name in files.items():
        etree.SubElement(driver, q(XS, "import"), namespace=ns, schemaLocation=name)
    probe = etree.SubElement(driver, q(XS, "element"), name="probe")
    etree.SubElement(probe, q(XS, "complexType"))
    etree.ElementTree(driver).write(os.path.join(out, "driver.xsd"), xml_declaration=True, encoding="UTF-8")
    with open(os.path.join(out, "probe.xml"), "w") as f:
        f.write('<probe xmlns="%s"/>\n' % DRIVER)


if __name__ == "__main__":
    main()
