#pragma once

// The host proper: opens the host database, hands it to the plug-in and opens the report.
// Returns the process exit status.
int runHost(int argc, char **argv);

// velto-host r206 ...: prints R206 of one load list to a PDF file through the plug-in's batch
// export. argv[0] is "r206". Returns 0 only when the file was written.
int runR206Command(int argc, char **argv);
