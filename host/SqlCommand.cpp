#include "SqlCommand.h"

#include <cstdio>

int runSqlCommand(int, char **)
{
    std::fprintf(stderr, "velto-host sql: not available yet\n");
    return 2;
}
