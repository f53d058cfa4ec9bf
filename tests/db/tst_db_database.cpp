// The connection component: adopting a host's connection without owning it, its own
// connect with the after-connect hook, parameters, and bad handles.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/TestBackends.h"

#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace velto::db;
using velto::test::HostConnection;

class TstDbDatabase : public QObject
{
    Q_OBJECT
private slots:
    void adoptionDoesNotOwn_data() { velto::test::addBackendRows(); }
    void adoptionDoesNotOwn()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto host = HostConnection::open(dialect);
        host->exec("create table t(a integer)");
        host->exec("insert into t values (1), (2)");
        {
            Database db(QStringLiteral("Data_Base"));
            db.adoptHandle(host->handle());
            QVERIFY(db.connected());
            QCOMPARE(db.dialect(), dialect);
            Query q;
            q.setSql({"select a from t order by a"});
            q.open();
            QCOMPARE(q.field(0).asInteger(), 1);

            // Releasing closes the datasets, never the host's connection.
            db.releaseHandle();
            QVERIFY(!q.active());
            QVERIFY(!db.connected());
            QVERIFY(host->alive());

            db.adoptHandle(host->handle());
            q.open();
            QVERIFY(q.active());
        }   // destroyed while a query is open on the adopted connection
        QVERIFY(host->alive());
        QCOMPARE(host->column("select count(*) from t"), QStringList{"2"});
    }

    void closeDatasetsClosesEveryQuery_data() { velto::test::addBackendRows(); }
    void closeDatasetsClosesEveryQuery()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto host = HostConnection::open(dialect);
        Database db;
        db.adoptHandle(host->handle());
        Query a, b;
        a.setSql({"select 1 as x"});
        b.setSql({"select 2 as y"});
        a.open();
        b.open();
        int closedSignals = 0;
        connect(&a, &Query::closed, this, [&] { ++closedSignals; });
        db.closeDatasets();
        QVERIFY(!a.active());
        QVERIFY(!b.active());
        QCOMPARE(closedSignals, 1);
        QVERIFY(db.connected());
    }

    void badHandles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("null") << 0 << QStringLiteral("Invalid database handle: no handle was given");
        QTest::newRow("wrong magic") << 1 << QStringLiteral("Invalid database handle: not a VELTO connection handle");
        QTest::newRow("unknown backend") << 2 << QStringLiteral("Invalid database handle: unknown backend 7");
        QTest::newRow("no connection") << 3 << QStringLiteral("Invalid database handle: it holds no connection");
    }
    void badHandles()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto host = HostConnection::open(Dialect::SQLite);
        VeltoDbHandle handle = *host->handle();
        if (kind == 1)
            handle.magic = 0x12345678;
        if (kind == 2)
            handle.backend = 7;
        if (kind == 3)
            handle.connection = nullptr;
        Database db;
        db.adoptHandle(host->handle());
        try {
            db.adoptHandle(kind == 0 ? nullptr : &handle);
            QFAIL("adoption should have failed");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), message);
        }
        // A failed adoption leaves the previous connection in place.
        QVERIFY(db.connected());
    }

    void closedPostgresConnection()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        // A host connection that has already failed is refused at adoption.
        PGconn *dead = PQconnectdb("host=/nonexistent-velto-socket dbname=x connect_timeout=1");
        VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_POSTGRES, dead};
        Database db;
        try {
            db.adoptHandle(&handle);
            QFAIL("adoption should have failed");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith("Invalid database handle: the connection is not open"), qPrintable(e.message()));
        }
        PQfinish(dead);
    }

    void ownConnectRunsAfterConnect()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("own.db");
        sqlite3 *seed = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &seed), SQLITE_OK);
        sqlite3_exec(seed, "create table t(a integer); insert into t values (5);", nullptr, nullptr, nullptr);
        sqlite3_close(seed);

        int hookRuns = 0;
        Database::setSqliteOpenHook([&](void *) { ++hookRuns; });
        Database db(QStringLiteral("Own"));
        db.setParams({"SERVER NAME=sqlite:" + path, "DEFAULT COMPANY=3"});
        QStringList seenInHook;
        db.afterConnect = [&](Database &d) { seenInHook << d.paramValue("default company"); };
        Query q(QStringLiteral("OWN"));
        q.setSql({"select a from t"});
        q.open();   // connects on demand
        QCOMPARE(q.field(0).asInteger(), 5);
        QCOMPARE(hookRuns, 1);
        QCOMPARE(seenInHook, QStringList{"3"});
        q.open();
        QCOMPARE(seenInHook.size(), 1);   // connects once
        Database::setSqliteOpenHook({});

        // Adopting a handle never runs the hook.
        auto host = HostConnection::open(Dialect::SQLite);
        db.adoptHandle(host->handle());
        QCOMPARE(seenInHook.size(), 1);
    }

    void ownConnectFailures()
    {
        Database db(QStringLiteral("Nothing"));
        try {
            db.open();
            QFAIL("open without a server should fail");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot connect to database Nothing: no SERVER NAME parameter"));
        }
        db.setParams({"SERVER NAME=sqlite:/nonexistent-dir/x.db"});
        QVERIFY_THROWS_EXCEPTION(DbError, db.open());
        QVERIFY(!db.connected());
    }

    void parameterList()
    {
        Database db;
        db.setParamsText("SERVER NAME=x\r\nLANGUAGE=2\r\nlanguage=3\r\nEMPTY=\r\n");
        QCOMPARE(db.params(), (QStringList{"SERVER NAME=x", "LANGUAGE=2", "language=3", "EMPTY="}));
        QCOMPARE(db.paramValue("Language"), QStringLiteral("2"));   // first match, any case
        QCOMPARE(db.paramValue("EMPTY", "d"), QString());
        QCOMPARE(db.paramValue("MISSING", "d"), QStringLiteral("d"));
        db.setParamsText(QString());
        QVERIFY(db.params().isEmpty());
    }

    void aliasLookup()
    {
        Database a(QStringLiteral("Data_Base"));
        QCOMPARE(Database::find("DATA_BASE"), &a);
        QCOMPARE(Database::find("data_base"), &a);
        QVERIFY(Database::find("other") == nullptr);
    }
};

QTEST_GUILESS_MAIN(TstDbDatabase)
#include "tst_db_database.moc"
