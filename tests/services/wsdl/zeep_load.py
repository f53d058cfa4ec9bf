#!/usr/bin/env python3
"""Loads WSDL files with python3-zeep, offline, and prints for each port its operations.

    zeep_load.py WSDL...

One line per port: "FILE<TAB>PORT<TAB>OPERATION OPERATION ...", the operations sorted.
"""
import os
import sys

from zeep import Client, Settings

from zeep_request import OfflineTransport

settings = Settings(strict=True, forbid_dtd=True, forbid_entities=True, forbid_external=True)
for wsdl in sys.argv[1:]:
    client = Client(wsdl, transport=OfflineTransport(wsdl), settings=settings)
    for service in client.wsdl.services.values():
        for port in service.ports.values():
            operations = sorted(port.binding._operations)
            print("%s\t%s\t%s" % (os.path.basename(wsdl), port.name, " ".join(operations)))
