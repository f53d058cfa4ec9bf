// bench_startup [iterations]: times the plug-in's whole cycle as a host runs it (load, DBSync,
// LibExit, unload) against the loader alone (dlopen + dlclose of the same plug-in before any
// start-up work), in one run, and prints the ratio. Target: the cycle at most 4x the loader.
// The load routine registers the service bindings even when start-up is deferred, so the
// loader's time holds the registration; it is also timed alone, in this process, and the
// ratio is printed against the loader without it as well.
#include "bench/Usage.h"
#include "Ratio.h"
#include <velto_plugin.h>

#include "services/Registry.h"

#include <QApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_startup: %s\n", error ? error : "sqlite error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Medians, as the machine may be shared: a few rounds disturbed by other work do not move them.
double medianUs(std::vector<qint64> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return double(*middle) / 1000.0;
}

void *load()
{
    void *lib = dlopen(VELTO_PLUGIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "bench_startup: %s\n", dlerror());
        std::exit(1);
    }
    return lib;
}

} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_startup [iterations]\nTimes the plug-in's load, DBSync, LibExit and unload cycle against the loader alone.\n"))
        return 0;
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "velto.*=false");

    // The loader alone: before the host has a QApplication the plug-in defers its start-up,
    // so this is what mapping, relocating and unmapping it costs by itself. One warm-up round.
    std::vector<qint64> loaderNs;
    for (int round = -1; round < iterations; ++round) {
        QElapsedTimer t;
        t.start();
        dlclose(load());
        if (round >= 0)
            loaderNs.push_back(t.nsecsElapsed());
    }

    // The service bindings' registration by itself: fresh registries each round.
    std::vector<qint64> registrationNs;
    const velto::services::NamespaceSettings settings;
    std::size_t registrations = 0;
    for (int round = -1; round < iterations; ++round) {
        velto::services::Registries registries;
        QElapsedTimer t;
        t.start();
        registries.registerUnits(settings);
        const qint64 elapsed = t.nsecsElapsed();
        registrations = registries.log().size();
        if (round >= 0)
            registrationNs.push_back(elapsed);
    }

    QApplication app(argc, argv);
    // Keeps libpq resident, as in a host that owns a PostgreSQL connection.
    std::printf("libpq version: %d\n", PQlibVersion());

    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    if (!exec(db, "ATTACH ':memory:' AS velto; "
                  "CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)"))
        return 1;
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, db};

    std::vector<qint64> cycleNs;
    // Where the cycle's time goes: load (with start-up), DBSync, LibExit, unload.
    std::vector<qint64> stepNs[4];
    for (int round = -1; round < iterations; ++round) {
        if (!exec(db, "INSERT INTO velto.velto_session VALUES ('*BDE*LANGUAGE', '2', 1), "
                      "('*BDE*DEFAULT COMPANY', '1', 2)"))
            return 1;
        QElapsedTimer t;
        t.start();
        void *lib = load();
        auto dbSync = reinterpret_cast<VeltoDBSyncFn>(dlsym(lib, "DBSync"));
        auto libExit = reinterpret_cast<VeltoLibExitFn>(dlsym(lib, "LibExit"));
        auto lastError = reinterpret_cast<VeltoLastErrorFn>(dlsym(lib, "VeltoLastError"));
        const qint64 loaded = t.nsecsElapsed();
        dbSync(nullptr, &handle, nullptr);
        const qint64 synced = t.nsecsElapsed();
        if (*lastError()) {
            std::fprintf(stderr, "bench_startup: DBSync failed: %s\n", lastError());
            return 1;
        }
        const qint64 checked = t.nsecsElapsed();
        libExit();
        const qint64 exited = t.nsecsElapsed();
        dlclose(lib);
        const qint64 total = t.nsecsElapsed();
        if (round >= 0) {
            const qint64 steps[4] = {loaded, synced - loaded, exited - checked, total - exited};
            for (int i = 0; i < 4; ++i)
                stepNs[i].push_back(steps[i]);
            cycleNs.push_back(total - (checked - synced));
        }
    }
    sqlite3_close(db);

    const double cycleUs = medianUs(cycleNs);
    const double loaderUs = medianUs(loaderNs);
    const double ratio = cycleUs / loaderUs;
    std::printf("iterations: %d (medians)\n", iterations);
    std::printf("cycle (load + start-up, DBSync, LibExit, unload): %.1f us\n", cycleUs);
    std::printf("  load and start-up %.1f us, DBSync %.1f us, LibExit %.1f us, unload %.1f us\n",
                medianUs(stepNs[0]), medianUs(stepNs[1]), medianUs(stepNs[2]), medianUs(stepNs[3]));
    std::printf("loader alone (dlopen + dlclose, no start-up): %.1f us\n", loaderUs);
    std::printf("ratio: %.2fx (target <= 4x)%s\n", ratio, ratio <= 4.0 ? "" : "  MISSED");
    const double registrationUs = medianUs(registrationNs);
    const double bareRatio = cycleUs / (loaderUs - registrationUs);
    std::printf("service registration alone (%zu registrations, 14 units): %.1f us\n", registrations, registrationUs);
    std::printf("ratio against the loader without the registration: %.2fx%s\n", bareRatio,
                bareRatio <= 4.0 ? "" : "  MISSED");
    velto::bench::ratioRow("plug-in cycle: load, DBSync, LibExit, unload", "loader alone", ratio, "<=", 4.0);
    velto::bench::ratioRow("plug-in cycle", "loader without the service registration", bareRatio, "<=", 4.0);
    return 0;
}
