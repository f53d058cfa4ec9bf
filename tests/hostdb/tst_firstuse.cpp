// The first use of a new host database by several desktops at once: every velto-host
// started together on the same new database prints, and the kit is created once.

#include "HostProgram.h"
#include "KitFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using velto::db::Dialect;

class FirstUseTest : public QObject
{
    Q_OBJECT

private slots:
    void desktopsStartedTogether_data() { velto::test::addBackendRows(); }
    void desktopsStartedTogether()
    {
        VELTO_FETCH_DIALECT(dialect);
        constexpr int kDesktops = 8;
        QTemporaryDir dir;
        QStringList database;
        std::unique_ptr<velto::test::HostConnection> server;   // PostgreSQL: a new, empty database
        if (dialect == Dialect::SQLite) {
            database = {QStringLiteral("--db"), dir.filePath(QStringLiteral("fresh.db"))};
        } else {
            server = velto::test::HostConnection::open(Dialect::PostgreSQL);
            database = {QStringLiteral("--pg"),
                        QString::fromUtf8(qgetenv("VELTO_PG_CONNINFO") + " dbname=" + PQdb(server->pg()))};
        }
        std::vector<std::unique_ptr<QProcess>> desktops;
        for (int i = 0; i < kDesktops; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(velto::test::hostProgram(),
                     QStringList{QStringLiteral("r206")} + database
                         + QStringList{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--romaneio"),
                                       QStringLiteral("1001"), QStringLiteral("--layout"),
                                       i % 2 ? QStringLiteral("conferencia") : QStringLiteral("sif"),
                                       QStringLiteral("--pdf"), dir.filePath(QStringLiteral("r206-%1.pdf").arg(i))});
            desktops.push_back(std::move(p));
        }
        QStringList failures;
        for (int i = 0; i < kDesktops; ++i) {
            QProcess &p = *desktops[size_t(i)];
            const bool finished = p.waitForFinished(90000);
            if (!finished)
                p.kill();
            p.waitForFinished();
            const QString output = QString::fromUtf8(p.readAll()).trimmed();
            if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                failures << QStringLiteral("desktop %1: %2").arg(i).arg(output);
            else if (QFileInfo(dir.filePath(QStringLiteral("r206-%1.pdf").arg(i))).size() < 1000)
                failures << QStringLiteral("desktop %1: no PDF").arg(i);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));

        // One kit: one creation row, the seed's companies once.
        QList<QStringList> counts;
        const QString sql = QStringLiteral("select (select count(*) from velto.velto_hostdb), "
                                           "(select count(*) from velto_fis.empresa)");
        if (dialect == Dialect::SQLite) {
            sqlite3 *db = velto::hostdb::openSqlite(database.at(1));
            counts = velto::test::sqliteRows(
                db, QStringLiteral("select (select count(*) from main.velto_hostdb), (select count(*) from velto_fis.empresa)"));
            sqlite3_close_v2(db);
        } else {
            counts = velto::test::pgRows(server->pg(), sql);
        }
        QCOMPARE(counts, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("4")}}));
    }
};

QTEST_GUILESS_MAIN(FirstUseTest)
#include "tst_firstuse.moc"
