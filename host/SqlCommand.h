#pragma once

// velto-host sql [--db PATH | --pg CONNINFO] [--param NAME=VALUE ...] STATEMENT
// argv[0] is "sql". Returns the process exit status.
int runSqlCommand(int argc, char **argv);
