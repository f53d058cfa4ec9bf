// velto-hostdb-generate: fills a host database with one large load list for benchmarks.
//   velto-hostdb-generate [--db PATH | --pg CONNINFO] [--lots N] [--empresa E] [--saida DD/MM/YYYY]
// Creates the kit first when the database lacks it; prints the load list's number, the lots
// written and the time taken.

#include "hostdb/HostDb.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QString db = QStringLiteral("velto-bench.db"), pg;
    qint64 lots = 100000;
    int empresa = 1;
    QDate saida(2027, 1, 20);
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString a = QString::fromLocal8Bit(argv[i]), v = QString::fromLocal8Bit(argv[i + 1]);
        if (a == QLatin1String("--db"))
            db = v;
        else if (a == QLatin1String("--pg"))
            pg = v;
        else if (a == QLatin1String("--lots"))
            lots = v.toLongLong();
        else if (a == QLatin1String("--empresa"))
            empresa = v.toInt();
        else if (a == QLatin1String("--saida"))
            saida = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
        else {
            std::fprintf(stderr, "usage: velto-hostdb-generate [--db PATH | --pg CONNINFO] [--lots N] [--empresa E] [--saida DD/MM/YYYY]\n");
            return 2;
        }
    }
    if (lots <= 0 || lots > 10000000 || !saida.isValid()) {
        std::fprintf(stderr, "velto-hostdb-generate: bad --lots or --saida\n");
        return 2;
    }
    try {
        QElapsedTimer timer;
        velto::hostdb::GeneratedLoadList g;
        if (!pg.isEmpty()) {
            PGconn *conn = velto::hostdb::openPostgres(pg);
            if (!velto::hostdb::postgresHasKit(conn))
                velto::hostdb::createPostgres(conn);
            timer.start();
            g = velto::hostdb::generateLoadListPostgres(conn, lots, empresa, saida);
            PQfinish(conn);
        } else {
            if (!QFileInfo::exists(db))
                velto::hostdb::createSqlite(db);
            sqlite3 *conn = velto::hostdb::openSqlite(db);
            timer.start();
            g = velto::hostdb::generateLoadListSqlite(conn, lots, empresa, saida);
            sqlite3_close_v2(conn);
        }
        std::printf("romaneio %lld\tempresa %d\tlotes %lld\trastreados %lld\t%.3f s\n", g.sequencialRomaneio,
                    g.codigoEmpresa, g.lots, g.tracedLots, timer.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velto-hostdb-generate: %s\n", e.what());
        return 1;
    }
    return 0;
}
