// bench_load [CLIENTS] [PRINTS] [--via plugin|host|both] [--pg CONNINFO] [--no-sqlite]
// Many desktops, one database: CLIENTS processes print R206 PRINTS times each, all at once,
// against one PostgreSQL database (VELTO_PG_CONNINFO or --pg) and then against one SQLite
// file. A client is either a host that loads the plug-in once and calls VeltoPrintR206Pdf
// PRINTS times, or a desk that runs `velto-host r206` once per print. The load lists are mixed
// (the seed's four and a generated one of 2,000 lots) and both layouts alternate.
// For each database and kind of client it prints the prints per second, the median and 95th
// percentile time per print, and the failed prints, for one client alone and for CLIENTS at
// once. Targets: CLIENTS (8) at once give at least 1.5x the prints per second of one client
// alone on 2 cores; no print fails.
//
// The same program is the client: bench_load --client ... (see clientMain).
#include "Ratio.h"
#include "hostdb/HostDb.h"

#include <velto_db_handle.h>
#include <velto_plugin.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Clients stamp their prints with this and the driver subtracts stamps from different clients, so
// a clock private to one process would make the phase's span meaningless.
qint64 nowNs()
{
    // steady_clock is CLOCK_MONOTONIC: the same clock in every process of the machine.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct LoadList {
    int company = 1;
    qint64 romaneio = 0;
};

// Packs the lists into one command-line argument for the clients: {1, 1001} and {2, 1004} become
// "1:1001,2:1004". parseLists reads the same form back, so the two must change together.
QString listsArgument(const std::vector<LoadList> &lists)
{
    QStringList parts;
    for (const LoadList &l : lists)
        parts << QStringLiteral("%1:%2").arg(l.company).arg(l.romaneio);
    return parts.join(u',');
}

// Empty parts are skipped, so an empty text gives an empty vector, which clientMain refuses. A
// part that is not a number becomes 0 rather than an error.
std::vector<LoadList> parseLists(const QString &text)
{
    std::vector<LoadList> lists;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        lists.push_back({part.section(u':', 0, 0).toInt(), part.section(u':', 1, 1).toLongLong()});
    return lists;
}

// The client's report is one line per print with tabs between fields. A newline or tab inside an
// error message would be read by runPhase as a new record or an extra field.
QString singleLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\t', u' ');
    return text.trimmed();
}

// --- the client ---------------------------------------------------------------------------

struct ClientOptions {
    // These fields are filled from the arguments that runPhase builds. An empty pg means the
    // client uses the SQLite file in db.
    QString via = QStringLiteral("plugin");
    QString db;
    QString pg;
    int prints = 10;
    // The client's index within its phase. It shifts the client's order through the lists and
    // layouts and names its PDF.
    int offset = 0;
    std::vector<LoadList> lists;
    QString out;
};

// Writes one record of the protocol that runPhase parses: PRINT, start, end, then OK, or FAIL with
// a reason. An empty failure string is what marks a print as successful.
void report(qint64 start, qint64 end, const QString &failure)
{
    if (failure.isEmpty())
        std::printf("PRINT\t%lld\t%lld\tOK\n", static_cast<long long>(start), static_cast<long long>(end));
    else
        std::printf("PRINT\t%lld\t%lld\tFAIL\t%s\n", static_cast<long long>(start), static_cast<long long>(end),
                    qPrintable(singleLine(failure)));
    // Standard output is a pipe here and would be buffered in blocks. Flushing after each record
    // keeps the finished prints visible to the driver even if the client dies in a later one.
    std::fflush(stdout);
}

// The print of round `i`: the client's own order through the load lists, both layouts.
LoadList listOf(const ClientOptions &o, int i) { return o.lists[size_t(o.offset + i) % o.lists.size()]; }
// Gives 0 or 1. In the same round two neighbouring clients get different layouts, as their offsets
// differ by one: in round 0, client 0 gets 0 and client 1 gets 1.
int layoutOf(const ClientOptions &o, int i) { return (o.offset + i / int(o.lists.size()) + i) % 2; }

// A desk that runs velto-host once per print: attaching, printing and leaving each time.
int hostClient(const ClientOptions &o)
{
    // Every round overwrites this one file, so the disk use does not grow with the number of
    // prints.
    const QString pdf = QDir(o.out).filePath(QStringLiteral("client-%1.pdf").arg(o.offset));
    for (int i = 0; i < o.prints; ++i) {
        const LoadList list = listOf(o, i);
        QStringList args{QStringLiteral("r206")};
        args << (o.pg.isEmpty() ? QStringList{QStringLiteral("--db"), o.db} : QStringList{QStringLiteral("--pg"), o.pg});
        args << QStringLiteral("--company") << QString::number(list.company) << QStringLiteral("--romaneio")
             << QString::number(list.romaneio) << QStringLiteral("--layout")
             << (layoutOf(o, i) == 0 ? QStringLiteral("sif") : QStringLiteral("conferencia"))
             << QStringLiteral("--rastreabilidade") << QStringLiteral("RR-%1").arg(i) << QStringLiteral("--emitido")
             << QStringLiteral("20/01/2027") << QStringLiteral("--plugin") << QStringLiteral(VELTO_PLUGIN_PATH)
             << QStringLiteral("--pdf") << pdf;
        QProcess host;
        // The interval covers the whole life of the velto-host process, so starting it, loading
        // the plug-in and connecting are part of each print's time. The plug-in client pays for
        // those once, outside its timed calls.
        const qint64 start = nowNs();
        host.start(QStringLiteral(VELTO_HOST_PATH), args);
        // Waits up to five minutes. The result is also false when the program could not be
        // started, so both cases give the same "did not finish" text.
        const bool finished = host.waitForFinished(300000);
        const qint64 end = nowNs();
        if (!finished) {
            host.kill();
            // Reaps the killed process before the QProcess object goes out of scope at the end of
            // the round.
            host.waitForFinished();
        }
        const QString err = QString::fromUtf8(host.readAllStandardError()).trimmed();
        QString failure;
        if (!finished)
            failure = QStringLiteral("velto-host did not finish");
        else if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0)
            failure = err.section(u'\n', -1);
        report(start, end, failure);
    }
    return 0;
}

// A host that attaches once and prints through the plug-in's batch export.
int pluginClient(const ClientOptions &o)
{
    const QString pdf = QDir(o.out).filePath(QStringLiteral("client-%1.pdf").arg(o.offset));
    const QByteArray pdfPath = QFile::encodeName(pdf);
    QString setupError;
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    // The handle only carries a pointer to the connection. The connection is opened and closed by
    // this function, and both it and the handle must stay alive until the plug-in has been told to
    // leave.
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, nullptr};
    try {
        if (o.pg.isEmpty()) {
            lite = velto::hostdb::openSqlite(o.db);
            handle.connection = lite;
        } else {
            pg = velto::hostdb::openPostgres(o.pg);
            handle.backend = VELTO_DB_POSTGRES;
            handle.connection = pg;
        }
        // The rows go in through the very connection that is handed to the plug-in, and before
        // DBSync is called on it.
        const char *rows = "INSERT INTO velto.velto_session(name, c_value, n_value) VALUES "
                           "('*BDE*LANGUAGE', '1', 1), ('*BDE*DEFAULT COMPANY', '1', 2)";
        if (lite) {
            char *error = nullptr;
            if (sqlite3_exec(lite, rows, nullptr, nullptr, &error) != SQLITE_OK) {
                // The message is copied into a QString first, because sqlite3_free releases the
                // buffer. The fixed text covers the case where SQLite supplied no message.
                setupError = QString::fromUtf8(error ? error : "session rows");
                sqlite3_free(error);
            }
        } else {
            PGresult *r = PQexec(pg, rows);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                setupError = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        }
    } catch (const std::exception &e) {
        setupError = QString::fromUtf8(e.what());
    }
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one shows up
    // here as a setup error rather than in the middle of a timed print.
    void *lib = setupError.isEmpty() ? dlopen(VELTO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (setupError.isEmpty() && !lib)
        setupError = QString::fromUtf8(dlerror());
    VeltoDBSyncFn dbSync = nullptr;
    VeltoPrintR206PdfFn printPdf = nullptr;
    VeltoLastErrorFn lastError = nullptr;
    VeltoLibExitFn libExit = nullptr;
    if (lib) {
        dbSync = reinterpret_cast<VeltoDBSyncFn>(dlsym(lib, "DBSync"));
        printPdf = reinterpret_cast<VeltoPrintR206PdfFn>(dlsym(lib, "VeltoPrintR206Pdf"));
        lastError = reinterpret_cast<VeltoLastErrorFn>(dlsym(lib, "VeltoLastError"));
        libExit = reinterpret_cast<VeltoLibExitFn>(dlsym(lib, "LibExit"));
        // All four entry points are checked together, so the print loop can call them without
        // testing for null. The calls at the end still test libExit, since it is null when the
        // library did not load or lacks it.
        if (!dbSync || !printPdf || !lastError || !libExit)
            setupError = QStringLiteral("the plug-in lacks an entry point");
        else {
            dbSync(nullptr, &handle, nullptr);
            // The outcome of attaching is read from lastError: empty text leaves setupError empty
            // and lets the prints go ahead.
            setupError = QString::fromUtf8(lastError());
        }
    }
    for (int i = 0; i < o.prints; ++i) {
        if (!setupError.isEmpty()) {
            report(nowNs(), nowNs(), QStringLiteral("not attached: ") + setupError);
            continue;
        }
        const LoadList list = listOf(o, i);
        // The bytes must be held in a named variable, as constData points into them during the
        // call. The text is built before the clock starts.
        const QByteArray rastreabilidade = QStringLiteral("RR-%1").arg(i).toUtf8();
        const qint64 start = nowNs();
        const int written = printPdf(list.company, list.romaneio, rastreabilidade.constData(), "20/01/2027", "CC-1",
                                     layoutOf(o, i), pdfPath.constData());
        const qint64 end = nowNs();
        report(start, end, written ? QString() : QString::fromUtf8(lastError()));
    }
    // The order matters: the plug-in leaves first while its code is still mapped and its
    // connection still open, then the library is unloaded, and only then is the connection closed.
    if (libExit)
        libExit();
    if (lib)
        dlclose(lib);
    if (lite)
        sqlite3_close_v2(lite);
    if (pg)
        PQfinish(pg);
    return 0;
}

// Reads the name and value pairs written by runPhase. args[0] is "--client" itself, so the pairs
// start at 1. Unknown names are passed over in silence, so an option added in runPhase needs a
// branch here too.
int clientMain(const QStringList &args)
{
    ClientOptions o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args[i], &value = args[i + 1];
        if (name == QLatin1String("--via"))
            o.via = value;
        else if (name == QLatin1String("--db"))
            o.db = value;
        else if (name == QLatin1String("--pg"))
            o.pg = value;
        else if (name == QLatin1String("--prints"))
            o.prints = value.toInt();
        else if (name == QLatin1String("--offset"))
            o.offset = value.toInt();
        else if (name == QLatin1String("--lists"))
            o.lists = parseLists(value);
        else if (name == QLatin1String("--out"))
            o.out = value;
    }
    // Without lists listOf would divide by zero. Leaving with 2 and no records makes the driver
    // count all of this client's prints as failed.
    if (o.lists.empty())
        return 2;
    return o.via == QLatin1String("host") ? hostClient(o) : pluginClient(o);
}

// --- the driver ---------------------------------------------------------------------------

struct Print {
    qint64 start = 0;
    qint64 end = 0;
    bool ok = false;
    QString failure;
};

struct Phase {
    int clients = 0;
    // Holds only prints that a client reported. Those lost with a client that ended early are
    // counted in failed but have no entry here, so failed can exceed the failures in this list.
    std::vector<Print> prints;
    int failed = 0;
    double seconds = 0;      // from the first print's start to the last one's end
    double perSecond = 0;    // successful prints per second
    double medianMs = 0;
    double p95Ms = 0;
    double cpuSeconds = 0;   // used by the clients (and the velto-host they ran), not the server
    QStringList failures;    // the first few reasons
};

// RUSAGE_CHILDREN covers only children that have ended and been waited for, together with the
// descendants they waited for. The figure is a running total for this process, so runPhase takes
// the difference around a phase and reads it after the last client has finished.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Picks the nearest rank without interpolating. With 20 values, 0.95 gives 0.95 * 19 + 0.5 =
// 18.55, so index 18, the 19th smallest; 0.5 gives index 10, the upper of the two middle values.
// The vector is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Starts all the clients, then collects them one after another and merges their records into one
// set of figures. The clients overlap because no wait happens until the last one has been started.
Phase runPhase(const QString &self, int clients, int prints, const QString &via, const QStringList &database,
               const std::vector<LoadList> &lists, const QString &outDir)
{
    Phase phase;
    phase.clients = clients;
    const double cpuBefore = childrenCpuSeconds();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < clients; ++c) {
        // Each client gets its own directory, so clients printing at once do not write to the same
        // PDF. It is created here, before the client that uses it starts.
        const QString out = QDir(outDir).filePath(QStringLiteral("c%1").arg(c));
        QDir().mkpath(out);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(self, QStringList{QStringLiteral("--client"), QStringLiteral("--via"), via} + database
                           + QStringList{QStringLiteral("--prints"), QString::number(prints), QStringLiteral("--offset"),
                                         QString::number(c), QStringLiteral("--lists"), listsArgument(lists),
                                         QStringLiteral("--out"), out});
        processes.push_back(std::move(p));
    }
    std::vector<double> times;
    // These start at opposite extremes so that the first record replaces both. If no record
    // arrives, last stays below first and the phase length is set to 0 below.
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (auto &p : processes) {
        // The standard error is drained as it comes: Qt's messages must not fill its pipe.
        while (!p->waitForFinished(1000))
            p->readAllStandardError();
        int seen = 0;
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            // Other text on the client's standard output, and the empty piece after the final
            // newline, is skipped. An OK record has four fields and a FAIL record five.
            if (f.size() < 4 || f[0] != "PRINT")
                continue;
            ++seen;
            Print print{f[1].toLongLong(), f[2].toLongLong(), f[3] == "OK",
                        f.size() > 4 ? QString::fromUtf8(f[4]) : QString()};
            // Failed prints widen the measured span as well, but only successful ones enter times.
            // Failures therefore lower the prints per second without distorting the median and
            // 95th percentile.
            first = std::min(first, print.start);
            last = std::max(last, print.end);
            if (print.ok) {
                times.push_back(double(print.end - print.start) / 1e6);
            } else {
                ++phase.failed;
                // Keeps at most three different reasons, so a fault that hits every print is
                // listed once.
                if (phase.failures.size() < 3 && !phase.failures.contains(print.failure))
                    phase.failures << print.failure;
            }
            phase.prints.push_back(print);
        }
        if (seen < prints) {   // a client that died took its remaining prints with it
            // A client that reported 12 of 20 prints adds 8 failures here, on top of the FAIL
            // records already counted.
            phase.failed += prints - seen;
            if (phase.failures.size() < 3)
                phase.failures << QStringLiteral("a client ended after %1 of %2 prints (exit %3): %4")
                                      .arg(seen)
                                      .arg(prints)
                                      .arg(p->exitCode())
                                      .arg(singleLine(QString::fromUtf8(p->readAllStandardError()).right(200)));
        }
    }
    phase.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    phase.seconds = last > first ? double(last - first) / 1e9 : 0;
    phase.perSecond = phase.seconds > 0 ? double(times.size()) / phase.seconds : 0;
    phase.medianMs = percentile(times, 0.5);
    phase.p95Ms = percentile(times, 0.95);
    return phase;
}

// Prints one phase as a line. alone is the phase to compare with, or null when the phase is itself
// the baseline. Each ratio is left out when the baseline's figure is 0, which avoids dividing by
// zero.
void printPhase(const char *label, const Phase &phase, const Phase *alone)
{
    std::printf("  %-16s %4zu prints in %6.2f s: %6.2f prints/s", label, phase.prints.size(), phase.seconds,
                phase.perSecond);
    if (alone && alone->perSecond > 0)
        std::printf(" (%.2fx)", phase.perSecond / alone->perSecond);
    std::printf("; per print median %7.1f ms", phase.medianMs);
    if (alone && alone->medianMs > 0)
        std::printf(" (%.2fx)", phase.medianMs / alone->medianMs);
    std::printf(", p95 %7.1f ms", phase.p95Ms);
    if (alone && alone->p95Ms > 0)
        std::printf(" (%.2fx)", phase.p95Ms / alone->p95Ms);
    std::printf("; failed %d; clients' CPU %.1f ms per print\n", phase.failed,
                phase.prints.empty() ? 0.0 : phase.cpuSeconds * 1000 / double(phase.prints.size()));
    for (const QString &f : phase.failures)
        std::printf("      failure: %s\n", qPrintable(f));
    std::fflush(stdout);
}

// Prepares a database per backend, then runs every kind of client on each, first one client and
// then all of them. The single client's phase is the baseline for the ratios that follow it.
int driverMain(int clients, int prints, const QStringList &vias, QByteArray pg, bool sqlite)
{
    const QString self = QCoreApplication::applicationFilePath();
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QString load = loadavg.open(QIODevice::ReadOnly) ? QString::fromLatin1(loadavg.readAll()).section(u' ', 0, 2)
                                                           : QStringLiteral("?");
    std::printf("R206 load: %d clients at once against one client alone, %d prints each; %d cores, load average %s "
                "at the start\n",
                clients, prints, QThread::idealThreadCount(), qPrintable(load));
    QTemporaryDir dir;
    int failedAll = 0;
    struct Backend {
        const char *name;
        QStringList database;
        std::vector<LoadList> lists;
    };
    std::vector<Backend> backends;
    PGconn *admin = nullptr;
    QString pgDatabase;
    try {
        if (!pg.isEmpty()) {
            admin = PQconnectdb(pg.constData());
            if (PQstatus(admin) != CONNECTION_OK)
                throw std::runtime_error(PQerrorMessage(admin));
            // DROP DATABASE IF EXISTS sends a notice when there is nothing to drop, and libpq
            // would write it to standard error. The empty processor swallows it.
            PQsetNoticeProcessor(admin, [](void *, const char *) {}, nullptr);
            // The process id keeps two runs on one server apart. The drop that follows removes a
            // database left behind under the same id.
            pgDatabase = QStringLiteral("velto_load_%1").arg(QCoreApplication::applicationPid());
            PQclear(PQexec(admin, qPrintable(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase))));
            PGresult *r = PQexec(admin, qPrintable(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase)));
            const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
            // Copied before PQclear, because libpq's message belongs to the result and goes away
            // with it.
            const std::string message = PQresultErrorMessage(r);
            PQclear(r);
            if (!made)
                throw std::runtime_error(message);
            // In a keyword/value connection string the last dbname wins, so this redirects the
            // caller's settings to the new database. A connection string in URI form cannot be
            // extended this way.
            const QString conninfo = QString::fromUtf8(pg) + QStringLiteral(" dbname=") + pgDatabase;
            PGconn *conn = velto::hostdb::openPostgres(conninfo);
            velto::hostdb::ensurePostgres(conn);
            const auto generated = velto::hostdb::generateLoadListPostgres(conn, 2000);
            // Closed before the clients start, so only the admin connection, which is on another
            // database, stays open. PostgreSQL refuses to drop a database that still has sessions,
            // which matters for the drop at the end.
            PQfinish(conn);
            backends.push_back({"PostgreSQL", {QStringLiteral("--pg"), conninfo},
                                {{1, 1001}, {1, 1002}, {1, 1003}, {2, 1004}, {1, generated.sequencialRomaneio}}});
        } else {
            std::printf("PostgreSQL: skipped (no --pg or VELTO_PG_CONNINFO)\n");
        }
        if (sqlite) {
            // The file lives in the temporary directory, which is removed with its contents when
            // dir is destroyed.
            const QString path = dir.filePath(QStringLiteral("load.db"));
            velto::hostdb::createSqlite(path);
            sqlite3 *db = velto::hostdb::openSqlite(path);
            const auto generated = velto::hostdb::generateLoadListSqlite(db, 2000);
            sqlite3_close_v2(db);
            backends.push_back({"SQLite", {QStringLiteral("--db"), path},
                                {{1, 1001}, {1, 1002}, {1, 1003}, {2, 1004}, {1, generated.sequencialRomaneio}}});
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_load: %s\n", e.what());
        if (admin)
            PQfinish(admin);
        return 1;
    }

    for (const Backend &backend : backends) {
        for (const QString &via : vias) {
            const char *kind = via == QLatin1String("host") ? "velto-host per print" : "the plug-in";
            std::printf("%s, clients through %s:\n", backend.name, kind);
            const Phase alone = runPhase(self, 1, prints, via, backend.database, backend.lists, dir.path());
            printPhase("1 client alone", alone, nullptr);
            const Phase many = runPhase(self, clients, prints, via, backend.database, backend.lists, dir.path());
            printPhase(qPrintable(QStringLiteral("%1 clients").arg(clients)), many, &alone);
            failedAll += alone.failed + many.failed;
            const QString figure = QStringLiteral("R206 load, %1 via %2: prints/s, %3 clients")
                                       .arg(QLatin1String(backend.name),
                                            via == QLatin1String("host") ? QStringLiteral("velto-host")
                                                                         : QStringLiteral("plug-in"))
                                       .arg(clients);
            // A phase without one successful print has a rate of 0, so no ratio exists and the row
            // is marked as not run.
            if (alone.perSecond > 0 && many.perSecond > 0)
                velto::bench::ratioRow(qPrintable(figure), "1 client alone", many.perSecond / alone.perSecond, ">=", 1.5);
            else
                velto::bench::notRunRow(qPrintable(figure), "1 client alone", ">=", 1.5);
        }
    }
    velto::bench::ratioRow(qPrintable(QStringLiteral("R206 load: failed prints (%1 clients)").arg(clients)), "none",
                           failedAll, "<=", 0);
    if (admin) {
        // Every client has ended by now, so none of their sessions holds the database, and the
        // admin connection can drop it.
        PQclear(PQexec(admin, qPrintable(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase))));
        PQfinish(admin);
    }
    // Only failed prints decide the exit code; missing the 1.5x target shows in its row but does
    // not change it.
    return failedAll == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before QApplication is constructed, as Qt reads them while
    // starting. The client processes and the velto-host they run inherit them. A platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "velto.*=false");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The check precedes the driver's own parsing, which would reject "--client". mid(1) drops the
    // program name, so clientMain sees "--client" at index 0.
    if (args.size() > 1 && args[1] == QLatin1String("--client"))
        return clientMain(args.mid(1));
    int clients = 8, prints = 20;
    QStringList vias{QStringLiteral("plugin"), QStringLiteral("host")};
    QByteArray pg = qgetenv("VELTO_PG_CONNINFO");
    bool sqlite = true;
    int position = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that lacks its value fails this test and the ones after it, and ends at the
        // usage message.
        if (a == QLatin1String("--via") && i + 1 < args.size()) {
            const QString v = args[++i];
            vias = v == QLatin1String("both") ? vias : QStringList{v};
        } else if (a == QLatin1String("--pg") && i + 1 < args.size()) {
            pg = args[++i].toUtf8();
        } else if (a == QLatin1String("--no-sqlite")) {
            sqlite = false;
        } else if (!a.startsWith(QLatin1String("--")) && position < 2) {
            (position++ == 0 ? clients : prints) = std::max(1, a.toInt());
        } else {
            std::fprintf(stderr, "usage: bench_load [CLIENTS] [PRINTS] [--via plugin|host|both] [--pg CONNINFO] "
                                 "[--no-sqlite]\n");
            return 2;
        }
    }
    return driverMain(clients, prints, vias, pg, sqlite);
}
