// bench_startup [iterations]: times load + DBSync + LibExit + unload of the plug-in against
// load + call + unload of an empty Qt plug-in, in the same process, and prints the ratio.
#include <velto_plugin.h>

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

double medianUs(std::vector<qint64> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return double(*middle) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 200;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "velto.*=false");

    // First the loader alone: before the host has a QApplication the plug-in defers its
    // start-up, so this is what mapping, relocating and unmapping it costs by itself.
    const auto loadAndUnload = [](const char *path) {
        std::vector<qint64> rounds;
        for (int round = -1; round < 200; ++round) {
            QElapsedTimer t;
            t.start();
            void *lib = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
            if (!lib) {
                std::fprintf(stderr, "bench_startup: %s\n", dlerror());
                std::exit(1);
            }
            dlclose(lib);
            if (round >= 0)
                rounds.push_back(t.nsecsElapsed());
        }
        return medianUs(rounds);
    };
    const double bareUs = loadAndUnload(VELTO_PLUGIN_PATH);
    const double bareEmptyUs = loadAndUnload(VELTO_EMPTY_PLUGIN_PATH);

    QApplication app(argc, argv);
    // Keeps libpq resident, as in a host that owns a PostgreSQL connection.
    std::printf("libpq version: %d\n", PQlibVersion());

    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    if (!exec(db, "ATTACH ':memory:' AS velto; "
                  "CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)"))
        return 1;
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, db};

    // One warm-up round of each, so that both start from loaded Qt and SQLite. Medians, as
    // the machine may be shared: a few rounds disturbed by other work do not move them.
    std::vector<qint64> pluginNs;
    std::vector<qint64> emptyNs;
    // Where the plug-in's time goes: load (with start-up), DBSync, LibExit, unload.
    std::vector<qint64> stepNs[4];
    for (int round = -1; round < iterations; ++round) {
        if (!exec(db, "INSERT INTO velto.velto_session VALUES ('*BDE*LANGUAGE', '2', 1), "
                      "('*BDE*DEFAULT COMPANY', '1', 2)"))
            return 1;
        QElapsedTimer t;
        t.start();
        void *lib = dlopen(VELTO_PLUGIN_PATH, RTLD_LAZY | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "bench_startup: %s\n", dlerror());
            return 1;
        }
        auto dbSync = reinterpret_cast<VeltoDBSyncFn>(dlsym(lib, "DBSync"));
        auto libExit = reinterpret_cast<VeltoLibExitFn>(dlsym(lib, "LibExit"));
        auto lastError = reinterpret_cast<VeltoLastErrorFn>(dlsym(lib, "VeltoLastError"));
        const qint64 resolved = t.nsecsElapsed();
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
        const qint64 p = t.nsecsElapsed();
        const qint64 steps[4] = {resolved, synced - resolved, exited - checked, p - exited};

        t.restart();
        void *empty = dlopen(VELTO_EMPTY_PLUGIN_PATH, RTLD_LAZY | RTLD_LOCAL);
        if (!empty) {
            std::fprintf(stderr, "bench_startup: %s\n", dlerror());
            return 1;
        }
        auto call = reinterpret_cast<int (*)()>(dlsym(empty, "VeltoEmptyPlugin"));
        call();
        dlclose(empty);
        const qint64 e = t.nsecsElapsed();
        if (round >= 0) {
            for (int i = 0; i < 4; ++i)
                stepNs[i].push_back(steps[i]);
            pluginNs.push_back(p);
            emptyNs.push_back(e);
        }
    }
    sqlite3_close(db);
    const double pluginUs = medianUs(pluginNs);
    const double emptyUs = medianUs(emptyNs);
    std::printf("iterations: %d (medians)\n", iterations);
    std::printf("plug-in load + DBSync + LibExit + unload: %.1f us\n", pluginUs);
    std::printf("  load and start-up %.1f us, DBSync %.1f us, LibExit %.1f us, unload %.1f us\n",
                medianUs(stepNs[0]), medianUs(stepNs[1]), medianUs(stepNs[2]), medianUs(stepNs[3]));
    std::printf("empty Qt plug-in load + call + unload:     %.1f us\n", emptyUs);
    std::printf("ratio: %.2fx (target <= 1.5x)\n", pluginUs / emptyUs);
    std::printf("loader alone, before any QApplication (no start-up): plug-in %.1f us, empty %.1f us, %.2fx\n",
                bareUs, bareEmptyUs, bareUs / bareEmptyUs);
    return 0;
}
