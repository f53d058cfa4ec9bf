// The connection component: adopting a host's connection without owning it, its own
// connect with the after-connect hook, parameters, and bad handles.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/TestBackends.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <csignal>
#include <thread>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velto::db;
using velto::test::HostConnection;

// Drives Database through adopted host handles and through connections it opens itself, on SQLite
// and PostgreSQL. A test typically opens a HostConnection or seeds a database file with the raw C
// API, attaches a Database, and then runs a Query that finds its Database by alias, not by
// pointer. Results are checked from both sides: through the Query, and through the host to show
// that its connection survived. The SQLite open hook and the wait handler are static members of
// Database, shared by the tests, so a test that sets one also clears it. Tests that need a
// PostgreSQL server skip themselves when none is available.
class TstDbDatabase : public QObject
{
    Q_OBJECT
private slots:
    // The rows added here carry the dialect that VELTO_FETCH_DIALECT reads in the test body, so
    // the body runs once per row.
    void adoptionDoesNotOwn_data() { velto::test::addBackendRows(); }
    void adoptionDoesNotOwn()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto host = HostConnection::open(dialect);
        host->exec("create table t(a integer)");
        host->exec("insert into t values (1), (2)");
        {
            // The Query below is given no alias and still reaches this Database. The inner scope
            // matters as well: db has to be destroyed while host is alive, so that the checks
            // after the brace can show what its destructor left alone.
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

            // The same Database and the same Query are used again after a release, so releasing
            // must leave both reusable: the query keeps its SQL and needs nothing but another
            // open.
            db.adoptHandle(host->handle());
            q.open();
            QVERIFY(q.active());
        }   // destroyed while a query is open on the adopted connection
        QVERIFY(host->alive());
        // Reading the two rows back through the host goes further than alive(): the connection
        // still executes statements and the data is untouched.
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
        // The slot is connected to a alone, so one signal is expected although two queries are
        // closed.
        connect(&a, &Query::closed, this, [&] { ++closedSignals; });
        db.closeDatasets();
        QVERIFY(!a.active());
        QVERIFY(!b.active());
        QCOMPARE(closedSignals, 1);
        // Closing datasets is weaker than releasing the handle: the connection stays attached.
        QVERIFY(db.connected());
    }

    void badHandles_data()
    {
        // Each kind spoils one thing about the handle, and the message names that thing, so the
        // checks must be told apart and not end in one general error. Kind 0 passes no handle at
        // all; the others alter one member of a valid handle.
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
        // A copy of the struct is altered, so the host's own handle stays valid for the good
        // adoption below and for the host's clean-up.
        VeltoDbHandle handle = *host->handle();
        if (kind == 1)
            handle.magic = 0x12345678;
        if (kind == 2)
            handle.backend = 7;
        if (kind == 3)
            handle.connection = nullptr;
        // A good adoption comes first so that the bad one has a connection it could wrongly drop.
        // Without it the last check could not tell a kept connection from one that never existed.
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
        // PQconnectdb returns a PGconn object even when connecting fails, with the failure
        // recorded in its status. The pointer here is therefore not null, and adoption has to look
        // at the state of the connection, not just at its presence as in the "no connection" row
        // above.
        VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_POSTGRES, dead};
        Database db;
        try {
            db.adoptHandle(&handle);
            QFAIL("adoption should have failed");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith("Invalid database handle: the connection is not open"), qPrintable(e.message()));
        }
        // A refused handle stays the caller's property, and libpq requires PQfinish even for a
        // connection that never opened.
        PQfinish(dead);
    }

    void ownConnectRunsAfterConnect()
    {
        QTemporaryDir dir;
        // The file is filled through the raw SQLite API and closed again before the Database opens
        // it, so the value 5 read below can only have come through the layer's own connection.
        const QString path = dir.filePath("own.db");
        sqlite3 *seed = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &seed), SQLITE_OK);
        sqlite3_exec(seed, "create table t(a integer); insert into t values (5);", nullptr, nullptr, nullptr);
        sqlite3_close(seed);

        int hookRuns = 0;
        // The hook is static, not part of db, and is set before db connects because it runs as a
        // SQLite connection is opened.
        Database::setSqliteOpenHook([&](void *) { ++hookRuns; });
        Database db(QStringLiteral("Own"));
        // The prefix "sqlite:" selects the backend and the rest is the file path. The hook below
        // asks for "default company" in lower case and gets "3", since parameter names match in
        // any case.
        db.setParams({"SERVER NAME=sqlite:" + path, "DEFAULT COMPANY=3"});
        QStringList seenInHook;
        db.afterConnect = [&](Database &d) { seenInHook << d.paramValue("default company"); };
        // The alias differs from the Database's "Own" in case alone and must still find it.
        Query q(QStringLiteral("OWN"));
        q.setSql({"select a from t"});
        q.open();   // connects on demand
        QCOMPARE(q.field(0).asInteger(), 5);
        QCOMPARE(hookRuns, 1);
        QCOMPARE(seenInHook, QStringList{"3"});
        // Opening the query again runs the statement on the connection already there; a reconnect
        // would have put a second entry into seenInHook.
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
        // Two different failures: with no SERVER NAME there is nothing to connect to, and the
        // message names the alias. With a path in a directory that does not exist, SQLite can
        // neither open nor create the file.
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

    // A statement the server is slow with can be cancelled from the wait handler, and the
    // connection serves the next statement.
    void cancelFromWaitHandler()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto host = HostConnection::open(Dialect::PostgreSQL);
        Database db;
        db.adoptHandle(host->handle());
        // Collects the elapsed time passed to each handler call, so that the order and the last
        // value can be checked once the statement has ended.
        QList<qint64> waited;
        int ended = 0;
        // The handler is a pair: the first function is called repeatedly during the wait and
        // decides whether to go on, the second is called when the wait is over. Here the wait goes
        // on below 300 ms and is cancelled at the first call that reports 300 or more.
        Database::setWaitHandler({[&](std::chrono::milliseconds ms) {
                                      waited << ms.count();
                                      return ms.count() >= 300 ? WaitAction::Cancel : WaitAction::Continue;
                                  },
                                  [&] { ++ended; }});
        // A failed check returns from the test at once, so the reset hangs on a scope guard. The
        // guard is declared after waited and ended and is destroyed before them, which keeps the
        // static handler from holding references to dead locals.
        const auto reset = qScopeGuard([] { Database::setWaitHandler({}); });
        Query q;
        q.setSql({QString::fromLatin1(velto::test::kLongStatement)});
        try {
            q.open();
            QFAIL("the statement was not cancelled");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("The statement was cancelled"));
            QCOMPARE(e.sqlState(), QStringLiteral("57014"));
        }
        QVERIFY(!waited.isEmpty());
        // The last call is the one that cancelled, so it must have reported at least 300. Sorted
        // values show that the handler gets the total time waited so far, not the time since the
        // previous call.
        QVERIFY(waited.last() >= 300);
        QVERIFY(std::is_sorted(waited.begin(), waited.end()));
        QCOMPARE(ended, 1);

        // A handler that throws cancels too, and its exception is the one that comes out.
        Database::setWaitHandler({[](std::chrono::milliseconds) -> WaitAction { throw std::runtime_error("window closed"); },
                                  [&] { ++ended; }});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, q.open());
        // The count goes from 1 to 2: the end function runs even when the wait function throws, so
        // a host that shows a wait window in the first can take it down in the second.
        QCOMPARE(ended, 2);

        // Cleared before the next statement, because the handler still installed throws whenever
        // it is called.
        Database::setWaitHandler({});
        q.setSql({"select 7 from dual"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 7);
        QVERIFY(host->alive());
    }

    // A server that stopped answering in the middle of a statement: cancelling ends the wait
    // with an error, and once the server is back the connection serves statements again.
    void frozenServer()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto host = HostConnection::open(Dialect::PostgreSQL);
        Database db;
        db.adoptHandle(host->handle());
        // The signal goes to the server process that serves this connection, which works when the
        // server runs on this machine and the test may signal it. Otherwise the test skips.
        const pid_t backend = PQbackendPID(host->pg());
        if (::kill(backend, SIGSTOP) != 0)
            QSKIP("cannot stop the server process");
        // Resumes the server process on any early return. It is declared after host and db, so it
        // runs before their destructors, which would otherwise deal with a stopped server.
        auto resume = qScopeGuard([backend] { ::kill(backend, SIGCONT); });
        Database::setWaitHandler({[](std::chrono::milliseconds ms) {
                                      return ms.count() >= 200 ? WaitAction::Cancel : WaitAction::Continue;
                                  },
                                  {}});
        const auto reset = qScopeGuard([] { Database::setWaitHandler({}); });
        Query q;
        q.setSql({"select 1 from dual"});
        // A stopped process cannot act on a cancel request either, so the wait has to end without
        // an answer from the server. That is why the message differs from the one for a slow
        // statement.
        try {
            q.open();
            QFAIL("a frozen server answered");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("The database server does not answer; the statement was cancelled"));
        }
        // The server is resumed here by hand, so the guard is dismissed and does not signal the
        // process a second time.
        resume.dismiss();
        ::kill(backend, SIGCONT);
        // The cancelled statement's answer is read before the next statement goes out.
        q.setSql({"select 8 from dual"});
        // The first attempts may still fail while the old answer is outstanding, so opening is
        // retried for up to 10 seconds with a 50 ms pause after each failure. The last error is
        // kept to explain a final failure.
        QElapsedTimer timer;
        timer.start();
        QString lastError;
        while (!q.active() && timer.elapsed() < 10000) {
            try {
                q.open();
            } catch (const DbError &e) {
                lastError = e.message();
                QTest::qWait(50);
            }
        }
        QVERIFY2(q.active(), qPrintable(lastError));
        QCOMPARE(q.field(0).asInteger(), 8);
    }

    // A server that accepts the connection but never answers: the connect gives up.
    void ownConnectTimesOut()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        QTemporaryDir dir;
        // libpq treats a host that starts with a slash as a directory and looks there for a socket
        // file named after the port. The 5432 in this name must therefore match the port in SERVER
        // NAME below.
        const QByteArray path = dir.filePath(".s.PGSQL.5432").toUtf8();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, so that one byte remains for the terminating zero, which addr already
        // holds because it was zero-initialised.
        QVERIFY(size_t(path.size()) < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // The kernel completes a connect as soon as the socket is listening, up to the backlog,
        // without any accept. The client therefore gets past connecting and then waits for a reply
        // that never comes.
        QCOMPARE(::listen(fd, 4), 0);   // never accepted, never answered

        Database db(QStringLiteral("Frozen"));
        // Without the "sqlite:" prefix the value is a libpq connection string. It contains equals
        // signs of its own, so the parameter name must end at the first one.
        db.setParams({"SERVER NAME=host=" + dir.path() + " port=5432 dbname=x", "CONNECT TIMEOUT=2"});
        try {
            db.open();
            QFAIL("connected to a server that does not answer");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("timeout")), qPrintable(e.message()));
        }
        QVERIFY(!db.connected());
    }

    // When the set-up after connecting fails, the connection is closed: nothing runs on a
    // session without its role.
    void failedAfterConnectCloses()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("own.db");
        sqlite3 *seed = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &seed), SQLITE_OK);
        sqlite3_close(seed);
        Database db(QStringLiteral("Own"));
        db.setParams({"SERVER NAME=sqlite:" + path});
        int runs = 0;
        // The hook throws after the connection itself has succeeded, which leaves an open
        // connection with an incomplete set-up: the state that must not survive.
        db.afterConnect = [&](Database &) {
            ++runs;
            throw DbError(QStringLiteral("role not granted"));
        };
        Query q(QStringLiteral("Own"));
        q.setSql({"select 1 from dual"});
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!db.connected());
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());   // tries the set-up again, never skips it
        // Two opens give two runs. If the first failure had left the connection open, the second
        // open would have found it connected and run the statement without the set-up.
        QCOMPARE(runs, 2);
        QVERIFY(!q.active());
    }

    void parameterList()
    {
        Database db;
        // The text ends with a line break and still yields four entries, not a fifth empty one.
        // Names that differ in case alone are both kept in the list.
        db.setParamsText("SERVER NAME=x\r\nLANGUAGE=2\r\nlanguage=3\r\nEMPTY=\r\n");
        QCOMPARE(db.params(), (QStringList{"SERVER NAME=x", "LANGUAGE=2", "language=3", "EMPTY="}));
        QCOMPARE(db.paramValue("Language"), QStringLiteral("2"));   // first match, any case
        // A parameter that is present but empty gives its empty value; the default "d" is for a
        // name that is not in the list.
        QCOMPARE(db.paramValue("EMPTY", "d"), QString());
        QCOMPARE(db.paramValue("MISSING", "d"), QStringLiteral("d"));
        db.setParamsText(QString());
        QVERIFY(db.params().isEmpty());
    }

    // The timeouts in force: the parameter list's, else the deployment's defaults, never zero.
    void timeoutParameters_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("defaultQuery");   // 0: none set
        QTest::addColumn<int>("query");
        QTest::addColumn<int>("busy");
        QTest::newRow("built-in defaults") << QStringList{} << 0 << Database::kDefaultQueryTimeout << Database::kDefaultBusyTimeout;
        // The second entry has a lower-case name and spaces around its number, and still counts as
        // 2.
        QTest::newRow("from the list") << QStringList{"QUERY TIMEOUT=7", "busy timeout= 2 "} << 0 << 7 << 2;
        QTest::newRow("deployment default outlasts a new list") << QStringList{"LANGUAGE=1"} << 45 << 45 << Database::kDefaultBusyTimeout;
        QTest::newRow("list wins over the deployment") << QStringList{"QUERY TIMEOUT=9"} << 45 << 9 << Database::kDefaultBusyTimeout;
        // Zero counts as not given, so the next source is asked. The query timeout falls back to
        // the deployment's 45; the busy timeout has no deployment default in this test and falls
        // back to the built-in one.
        QTest::newRow("zero would wait for ever") << QStringList{"QUERY TIMEOUT=0", "BUSY TIMEOUT=0"} << 45 << 45 << Database::kDefaultBusyTimeout;
        QTest::newRow("not a number") << QStringList{"QUERY TIMEOUT=soon"} << 0 << Database::kDefaultQueryTimeout << Database::kDefaultBusyTimeout;
    }
    void timeoutParameters()
    {
        QFETCH(QStringList, params);
        QFETCH(int, defaultQuery);
        QFETCH(int, query);
        QFETCH(int, busy);
        Database db;
        // The second argument, 0, leaves the busy timeout without a deployment default. The
        // defaults are set before the list, so the rows also show that loading a list does not
        // wipe them.
        if (defaultQuery)
            db.setDefaultTimeouts(defaultQuery, 0);
        db.setParamsText(params.join(QLatin1String("\r\n")));
        QCOMPARE(db.queryTimeout(), query);
        QCOMPARE(db.busyTimeout(), busy);
    }

    // A statement the server is slow with ends after QUERY TIMEOUT on the host's connection,
    // which then serves the next statement.
    void statementTimeout()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto host = HostConnection::open(Dialect::PostgreSQL);
        Database db;
        db.adoptHandle(host->handle());
        // Set after adoption: the timeout applies to an adopted connection too, and to statements
        // started from now on. The value is in seconds, as the message below shows.
        db.setParams({"QUERY TIMEOUT=1"});
        Query q;
        q.setSql({QString::fromLatin1(velto::test::kLongStatement)});
        QElapsedTimer timer;
        timer.start();
        try {
            q.open();
            QFAIL("the statement outlasted its timeout");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("The database server did not answer within 1 s; the statement was cancelled"));
            QCOMPARE(e.sqlState(), QStringLiteral("57014"));
        }
        // The lower bound sits a little under 1 s to allow for timer differences. The upper one
        // leaves room for a slow cancel but still catches a statement that ran on.
        QVERIFY2(timer.elapsed() >= 950 && timer.elapsed() < 11000, qPrintable(QString::number(timer.elapsed())));
        q.setSql({"select 7 from dual"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 7);
    }

    // A connection of the layer's own waits BUSY TIMEOUT for another writer's lock before it
    // fails, and succeeds when the lock goes in time.
    void ownSqliteWaitsForLocks_data()
    {
        QTest::addColumn<int>("releaseAfterMs");   // -1: never
        QTest::addColumn<bool>("written");
        QTest::newRow("lock held past the timeout") << -1 << false;
        QTest::newRow("lock released in time") << 300 << true;
    }
    void ownSqliteWaitsForLocks()
    {
        QFETCH(int, releaseAfterMs);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("own.db");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        // The table is created before the transaction begins, so it is committed and visible to
        // the other connection. "begin immediate" then takes the write lock, which is held until a
        // commit or until the connection closes.
        QCOMPARE(sqlite3_exec(other, "create table t(a integer); begin immediate; insert into t values (1)", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        Database db(QStringLiteral("Own"));
        db.setParams({"SERVER NAME=sqlite:" + path, "BUSY TIMEOUT=1"});
        Query q(QStringLiteral("Own"));
        q.setSql({"insert into t values (2)"});
        // The commit has to come from another thread, because execSQL blocks this one while it
        // waits. At 300 ms it falls well inside the 1 s busy timeout.
        std::thread releaser;
        if (releaseAfterMs >= 0)
            releaser = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
                sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
            });
        QElapsedTimer timer;
        timer.start();
        QString error;
        try {
            q.execSQL();
        } catch (const DbError &e) {
            error = e.message();
        }
        const qint64 took = timer.elapsed();
        // Joined before any check can return: destroying a thread that is still joinable ends the
        // program, and the lambda uses other, which closeOther closes on the way out.
        if (releaser.joinable())
            releaser.join();
        if (written) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            q.setSql({"select count(*) from t"});
            q.open();
            // One row from the other connection's commit and one from this insert.
            QCOMPARE(q.field(0).asInteger(), 2);
            return;
        }
        QCOMPARE(error, QStringLiteral("database is locked"));
        QVERIFY2(took >= 950 && took < 11000, qPrintable(QString::number(took)));
    }

    void aliasLookup()
    {
        Database a(QStringLiteral("Data_Base"));
        // Lookup ignores case and returns the very object registered under the alias, hence the
        // comparison of addresses.
        QCOMPARE(Database::find("DATA_BASE"), &a);
        QCOMPARE(Database::find("data_base"), &a);
        QVERIFY(Database::find("other") == nullptr);
    }
};

// The guiless main creates a QCoreApplication, enough for QTest::qWait without a display. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstDbDatabase)
#include "tst_db_database.moc"
