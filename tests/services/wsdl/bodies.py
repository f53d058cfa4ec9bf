#!/usr/bin/env python3
"""Writes the first child of each envelope's soap:Body to a file of its own, for validation.

    bodies.py OUTDIR ENVELOPE...
"""
import os
import sys

from lxml import etree

ENVELOPE = "http://schemas.xmlsoap.org/soap/envelope/"

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
parser = etree.XMLParser(resolve_entities=False, no_network=True)
for path in sys.argv[2:]:
    body = etree.parse(path, parser).getroot().find("{%s}Body" % ENVELOPE)
    if body is None or len(body) == 0:
        sys.exit("%s: no body element" % path)
    # lxml keeps the namespace declarations in scope on the copied element.
    etree.ElementTree(body[0]).write(os.path.join(out, os.path.basename(path)), xml_declaration=True, encoding="UTF-8")
