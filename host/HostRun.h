#pragma once

// The host proper: opens the host database, hands it to the plug-in and opens the report.
// Returns the process exit status.
int runHost(int argc, char **argv);
