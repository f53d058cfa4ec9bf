#pragma once

// velto-host sql [--db PATH | --pg CONNINFO] [--param NAME=VALUE ...] [--explain] STATEMENT
// argv[0] is "sql". Returns the process exit status.
int runSqlCommand(int argc, char **argv);
