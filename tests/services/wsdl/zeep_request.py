#!/usr/bin/env python3
"""Builds a request envelope with python3-zeep from a WSDL file, offline.

    zeep_request.py WSDL INTERFACE.OPERATION VALUES_JSON OUT

VALUES_JSON maps the operation's parameters to their values as zeep takes them (an array
wrapper is an object holding the list under the item element's name). The port is the one
named after the interface. zeep reaches nothing but the WSDL file and the SOAP encoding
stand-in beside this script: every other load, and any send, is refused.
"""
import json
import os
import sys

from lxml import etree
from zeep import Client, Settings
from zeep.transports import Transport

HERE = os.path.dirname(os.path.abspath(__file__))
SOAPENC = "http://schemas.xmlsoap.org/soap/encoding/"


class OfflineTransport(Transport):
    def __init__(self, wsdl):
        super().__init__()
        self.allowed = {os.path.abspath(wsdl)}

    def load(self, url):
        if url == SOAPENC:
            url = os.path.join(HERE, "soap-encoding.xsd")
        elif os.path.abspath(url) not in self.allowed:
            raise IOError("refused to load %s" % url)
        with open(url, "rb") as f:
            return f.read()

    def post(self, *args, **kwargs):
        raise IOError("refused to send")

    def post_xml(self, *args, **kwargs):
        raise IOError("refused to send")

    def get(self, *args, **kwargs):
        raise IOError("refused to fetch")


def main():
    wsdl, qualified, values_path, out = sys.argv[1:5]
    interface, operation = qualified.split(".", 1)
    with open(values_path) as f:
        values = json.load(f)
    settings = Settings(strict=True, forbid_dtd=True, forbid_entities=True, forbid_external=True)
    client = Client(wsdl, transport=OfflineTransport(wsdl), settings=settings)
    service_name = next(iter(client.wsdl.services))
    proxy = client.bind(service_name, interface)
    envelope = client.create_message(proxy, operation, **values)
    with open(out, "wb") as f:
        f.write(etree.tostring(envelope, xml_declaration=True, encoding="UTF-8"))


if __name__ == "__main__":
    main()
