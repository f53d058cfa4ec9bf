#include "HostRun.h"

#include <cstdio>

int runHost(int, char **)
{
    std::fprintf(stderr, "velto-host: the plug-in host is not available yet\n");
    return 2;
}
