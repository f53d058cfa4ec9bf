#pragma once

// velto-host services (--summary | --interface NAME | --type NAMESPACE XMLNAME | --request INTERFACE.OPERATION
//                      | --wsdl UNIT)
// argv[0] is "services". Returns the process exit status.
int runServicesCommand(int argc, char **argv);
