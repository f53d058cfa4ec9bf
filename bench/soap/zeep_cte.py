#!/usr/bin/env python3
"""bench_soap's zeep figures: python3-zeep reads our response envelope through our WSDL into
its objects, then writes the same objects back into a response envelope.

    zeep_cte.py WSDL ENVELOPE INTERFACE OPERATION

Prints the CPU seconds of the read (parse and deserialize) and of the write (serialize and
stringify). Offline: zeep may load the WSDL file and nothing else.
"""
import os
import sys
import time

from lxml import etree
from zeep import Client, Settings
from zeep.transports import Transport


class OfflineTransport(Transport):
    def __init__(self, wsdl):
        super().__init__()
        self.wsdl = os.path.abspath(wsdl)

    def load(self, url):
        if os.path.abspath(url) != self.wsdl:
            raise IOError("refused to load %s" % url)
        with open(url, "rb") as f:
            return f.read()

    def post(self, *args, **kwargs):
        raise IOError("refused to send")

    def get(self, *args, **kwargs):
        raise IOError("refused to fetch")


def main():
    wsdl, envelope_path, interface, operation = sys.argv[1:5]
    client = Client(wsdl, transport=OfflineTransport(wsdl),
                    settings=Settings(forbid_dtd=True, forbid_entities=True, xml_huge_tree=True))
    binding = client.bind(next(iter(client.wsdl.services)), interface)._binding
    output = binding.get(operation).output
    with open(envelope_path, "rb") as f:
        data = f.read()

    start = time.process_time()
    parser = etree.XMLParser(huge_tree=True, resolve_entities=False)
    result = output.deserialize(etree.fromstring(data, parser))
    read = time.process_time() - start

    start = time.process_time()
    message = output.serialize(**{operation + "Result": result})
    written = etree.tostring(message.content, xml_declaration=True, encoding="UTF-8")
    write = time.process_time() - start
    if len(written) < len(data) // 4:
        sys.exit("zeep wrote %d bytes for a %d byte document" % (len(written), len(data)))
    print("%.6f %.6f" % (read, write))


if __name__ == "__main__":
    main()
