// velto-hostdb-generate: fills a host database with one large load list for benchmarks.
//   velto-hostdb-generate [--db PATH | --pg CONNINFO] [--lots N] [--empresa E] [--saida DD/MM/YYYY]
// Creates the kit first when the database lacks it; prints the load list's number, the lots
// written and the time taken.

#include "bench/Usage.h"
#include "hostdb/HostDb.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <exception>

namespace {
// The defaults quoted in this text repeat by hand the starting values in main, so a default
// changed there has to be changed here too.
const char kUsage[] = "Usage: velto-hostdb-generate [--db PATH | --pg CONNINFO] [--lots N] [--empresa E] [--saida DD/MM/YYYY]\n"
                      "Fills a host database (velto-bench.db by default; created when missing) with one load list\n"
                      "of N lots (100000 by default) for company E (1) leaving on the given date (20/01/2027).\n";
}

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, kUsage))
        return 0;
    // An empty pg selects SQLite further down, so when both --db and --pg are given, PostgreSQL is
    // used and db is ignored.
    QString db = QStringLiteral("velto-bench.db"), pg;
    qint64 lots = 100000;
    int empresa = 1;
    QDate saida(2027, 1, 20);
    // Every option takes a value; anything else is refused before a database is touched.
    for (int i = 1; i < argc; i += 2) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool known = a == QLatin1String("--db") || a == QLatin1String("--pg") || a == QLatin1String("--lots")
            || a == QLatin1String("--empresa") || a == QLatin1String("--saida");
        // Arguments are read in pairs, so a known option in last place has i + 1 equal to argc and
        // is refused here. Both messages take exactly one %s, which lets argv[i] serve either.
        if (!known || i + 1 >= argc) {
            std::fprintf(stderr, known ? "velto-hostdb-generate: %s needs a value\n" : "velto-hostdb-generate: unknown argument %s\n",
                         argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        }
        const QString v = QString::fromLocal8Bit(argv[i + 1]);
        if (a == QLatin1String("--db"))
            db = v;
        else if (a == QLatin1String("--pg"))
            pg = v;
        else if (a == QLatin1String("--lots"))
            lots = v.toLongLong();
        else if (a == QLatin1String("--empresa"))
            empresa = v.toInt();
        else
            saida = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
    }
    // Text that is not a number converts to 0, so "--lots abc" stops here as well. 10000000 itself
    // is still accepted. A date that does not exist, such as 31/02/2027, parses to an invalid
    // QDate.
    if (lots <= 0 || lots > 10000000 || !saida.isValid()) {
        std::fprintf(stderr, "velto-hostdb-generate: bad --lots or --saida\n");
        return 2;
    }
    try {
        QElapsedTimer timer;
        velto::hostdb::GeneratedLoadList g;
        if (!pg.isEmpty()) {
            PGconn *conn = velto::hostdb::openPostgres(pg);
            velto::hostdb::ensurePostgres(conn);
            // The clock starts only after the kit is in place, so the printed time leaves out
            // connecting and creating it.
            timer.start();
            g = velto::hostdb::generateLoadListPostgres(conn, lots, empresa, saida);
            PQfinish(conn);
        } else {
            // The check must come before the open below, as the kit is created only for a path
            // where no file exists yet.
            if (!QFileInfo::exists(db))
                velto::hostdb::createSqlite(db);
            sqlite3 *conn = velto::hostdb::openSqlite(db);
            timer.start();
            g = velto::hostdb::generateLoadListSqlite(conn, lots, empresa, saida);
            sqlite3_close_v2(conn);
        }
        // The elapsed time is read here, after the connection was closed, so closing counts too.
        // It is in whole milliseconds: 2345 prints as 2.345 s.
        std::printf("romaneio %lld\tempresa %d\tlotes %lld\trastreados %lld\t%.3f s\n", g.sequencialRomaneio,
                    g.codigoEmpresa, g.lots, g.tracedLots, timer.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        // Failures while opening, creating or generating exit with 1; bad arguments exit with 2.
        std::fprintf(stderr, "velto-hostdb-generate: %s\n", e.what());
        return 1;
    }
    return 0;
}
