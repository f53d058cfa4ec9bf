// Walks a 1,000,000-row result through Query and through the raw backend API, reading every
// value into the application's types, and prints the ratio.
//   bench_db_overhead [--rows N] [--runs N] [--pg CONNINFO]
// Targets: at most 1.15x the raw API on SQLite, 1.25x on PostgreSQL, for a forward walk (the
// query keeps only the row it is on, as the raw loop does). A query that keeps its rows, so
// that a grid can scroll back, is measured beside it against the same target: on SQLite it
// copies every row into memory the kernel has to hand over page by page.
#include "bench/Usage.h"
#include "Ratio.h"

#include <string>
#include "db/Database.h"
#include "db/Query.h"

#include <velto_db_handle.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace velto::db;

namespace {

const char *kSelect = "select id, peso, nome from lote order by id";

struct Sums {
    qint64 ids = 0;
    double weights = 0;
    qint64 chars = 0;
};

double timed(const std::function<Sums()> &walk, Sums *out)
{
    QElapsedTimer timer;
    timer.start();
    *out = walk();
    return timer.nsecsElapsed() / 1e6;
}

// Best of `runs` for each walk, the two taking turns so that a busy machine slows both alike.
void bestOf(int runs, const std::function<Sums()> &raw, Sums *rawOut, double *rawBest,
            const std::function<Sums()> &layer, Sums *layerOut, double *layerBest)
{
    *rawBest = *layerBest = 1e300;
    for (int i = 0; i < runs; ++i) {
        *rawBest = std::min(*rawBest, timed(raw, rawOut));
        *layerBest = std::min(*layerBest, timed(layer, layerOut));
    }
}

Sums walkQuery(bool forward)
{
    Sums s;
    Query q;
    q.setUnidirectional(forward);
    q.setSql({kSelect});
    q.open();
    Field &id = q.field(0);
    Field &peso = q.field(1);
    Field &nome = q.field(2);
    for (; !q.eof(); q.next()) {
        s.ids += id.asLargeInt();
        s.weights += peso.asFloat();
        s.chars += nome.asString().size();
    }
    return s;
}

void report(const char *backend, const char *walk, double raw, double layer, const Sums &a, const Sums &b,
            double target)
{
    const bool same = a.ids == b.ids && a.chars == b.chars && std::abs(a.weights - b.weights) < 1e-6 * std::abs(a.weights);
    std::printf("%-10s %-14s raw %8.1f ms   Query %8.1f ms   ratio %.3fx (target <= %.2fx)%s\n", backend, walk, raw,
                layer, layer / raw, target, same ? "" : "   RESULTS DIFFER");
    const std::string figure = std::string("db layer, read 1 row set, ") + walk + " (" + backend + ")";
    velto::bench::ratioRow(figure.c_str(), "raw C API", same ? layer / raw : 1e9, "<=", target);
}

// Both walks of the layer against the raw one, taking turns.
void compare(const char *backend, int runs, const std::function<Sums()> &raw, double target)
{
    const char *walks[] = {"forward", "rows kept"};
    for (const bool forward : {true, false}) {
        Sums rawSums, layerSums;
        double rawMs = 0, layerMs = 0;
        bestOf(runs, raw, &rawSums, &rawMs, [forward] { return walkQuery(forward); }, &layerSums, &layerMs);
        report(backend, walks[forward ? 0 : 1], rawMs, layerMs, rawSums, layerSums, target);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_db_overhead [--rows N] [--runs N] [--pg CONNINFO]\nWalks a large result through Query and through the raw backend API and prints the ratio.\n"))
        return 0;
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    int runs = 5;
    QByteArray pg = qgetenv("VELTO_PG_CONNINFO");
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray opt = argv[i];
        if (opt == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (opt == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (opt == "--pg")
            pg = argv[i + 1];
    }
    std::printf("walking %d rows (id integer, peso real, nome text), best of %d runs\n", rows, runs);

    // SQLite
    {
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "create table lote(id integer primary key, peso real, nome text);"
                         "begin;", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, "insert into lote values (?1, ?2, ?3)", -1, &ins, nullptr);
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int64(ins, 1, i);
            sqlite3_bind_double(ins, 2, 10.0 + (i % 997) * 0.25);
            const QByteArray nome = "Lote " + QByteArray::number(i) + " Picanha bovina congelada";
            sqlite3_bind_text(ins, 3, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);

        VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, db};
        Database database;
        database.adoptHandle(&handle);
        compare("SQLite", runs, [db] {
            Sums s;
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                s.ids += sqlite3_column_int64(stmt, 0);
                s.weights += sqlite3_column_double(stmt, 1);
                s.chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)),
                                             sqlite3_column_bytes(stmt, 2)).size();
            }
            sqlite3_finalize(stmt);
            return s;
        }, 1.15);
        database.releaseHandle();
        sqlite3_close(db);
    }

    // PostgreSQL
    if (pg.isEmpty()) {
        std::printf("PostgreSQL skipped: give --pg CONNINFO or VELTO_PG_CONNINFO\n");
        return 0;
    }
    PGconn *conn = PQconnectdb(pg.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::printf("PostgreSQL: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return 1;
    }
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    PQclear(PQexec(conn, "drop table if exists bench_lote"));
    PQclear(PQexec(conn, "create temporary table lote(id integer primary key, peso double precision, nome text)"));
    PQclear(PQexec(conn, QByteArray("insert into lote select i, 10 + (i % 997) * 0.25, 'Lote ' || i || ' Picanha bovina congelada' "
                                    "from generate_series(0, " + QByteArray::number(rows - 1) + ") i").constData()));
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_POSTGRES, conn};
    Database database;
    database.adoptHandle(&handle);
    compare("PostgreSQL", runs, [conn] {
        Sums s;
        PGresult *r = PQexecParams(conn, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            s.ids += std::strtoll(PQgetvalue(r, i, 0), nullptr, 10);
            s.weights += std::strtod(PQgetvalue(r, i, 1), nullptr);
            s.chars += QString::fromUtf8(PQgetvalue(r, i, 2), PQgetlength(r, i, 2)).size();
        }
        PQclear(r);
        return s;
    }, 1.25);
    database.releaseHandle();
    PQfinish(conn);
    return 0;
}
