#pragma once

// Every benchmark program answers -h and --help with its usage on standard output and runs
// nothing: no database, no file.

#include <cstdio>
#include <cstring>

namespace velto::bench {

inline bool helpAsked(int argc, char **argv, const char *usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

} // namespace velto::bench
