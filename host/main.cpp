/*
 * Picks a subcommand by the first argument and passes argv shifted by one, so its name becomes
 * argv[0]; everything else goes to runHost, and escaping standard exceptions give 1.
 */
#include "HostRun.h"
#include "SqlCommand.h"

#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    try {
        if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("sql"))
            return runSqlCommand(argc - 1, argv + 1);
        if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("r206"))
            return runR206Command(argc - 1, argv + 1);
        return runHost(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velto-host: %s\n", e.what());
        return 1;
    }
}
