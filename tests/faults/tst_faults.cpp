// Faults of the database under the library's windows. On a private PostgreSQL cluster the
// server is stopped at once (as by a power cut) or frozen (SIGSTOP of every server process)
// while a lookup search, R206's data query or the accounting cycle waits for it; an SQLite
// database is locked by another writer. Each ends in the error dialog within the timeouts,
// with nothing shown as done, and the window works again once the database does.

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"
#include "errors/U_Erro.h"
#include "frame/Application.h"
#include "frame/LibraryStatements.h"
#include "hostdb/HostDb.h"
#include "hostdb/KitFixture.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/Singletons.h"
#include "printing/U_Preview.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"
#include "reports/U_RRelatorioEmbarqueRastreabilidade_v2.h"
#include "widgets/DateEdit.h"
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <poll.h>
#include <sys/types.h>

using namespace velto;
using db::Dialect;
using reports::TF_RRelatorioEmbarqueRastreabilidade_v2;

namespace {

constexpr int kQueryTimeout = 2;         // seconds, the session parameter under test
constexpr int kBusyTimeout = 1;          // seconds, the host's SQLite busy timeout
constexpr qint64 kMarginMs = 10000;      // allowed beyond a timeout on a loaded machine

enum class Action { LookupSearch, R206Query, AccountingCycle };
enum class Fault { Stopped, Frozen };

// The private cluster of the CTest fixture, which the test may stop and freeze.
class Cluster
{
public:
    static bool available()
    {
        return QFileInfo::exists(dir() + QStringLiteral("/data/postmaster.pid"));
    }
    static QString dir() { return qEnvironmentVariable("VELTO_FAULTS_PG_DIR"); }
    static QByteArray conninfo() { return "host=" + dir().toUtf8() + " dbname=velto_test user=postgres"; }

    static bool script(const char *command)
    {
        return QProcess::execute(qEnvironmentVariable("VELTO_FAULTS_PG_SCRIPT"), {QLatin1String(command), dir()}) == 0;
    }

    // The postmaster first, so that it starts no process while the others are stopped.
    static QList<pid_t> processes()
    {
        QFile file(dir() + QStringLiteral("/data/postmaster.pid"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const pid_t postmaster = pid_t(file.readLine().trimmed().toLong());
        if (postmaster <= 0)
            return {};
        QList<pid_t> pids{postmaster};
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid ...": the name may hold blanks, the last ')' ends it.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1].toLong() == postmaster)
                pids << pid_t(entry.toLong());
        }
        return pids;
    }

    void freeze()
    {
        m_frozen = processes();
        for (pid_t pid : std::as_const(m_frozen))
            ::kill(pid, SIGSTOP);
    }
    void thaw()
    {
        for (auto it = m_frozen.crbegin(); it != m_frozen.crend(); ++it)
            ::kill(*it, SIGCONT);
        m_frozen.clear();
    }
    bool frozen() const { return !m_frozen.isEmpty(); }

private:
    QList<pid_t> m_frozen;
};

// Waits until the host connection has something to read: the server has answered the
// statement that was cancelled while it was frozen.
bool answered(PGconn *conn, int timeoutMs)
{
    pollfd fd{PQsocket(conn), POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0;
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT
    Cluster cluster;
    std::unique_ptr<test::Kit> kit;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<errors::TF_Erro> erro;
    QPointer<TF_RRelatorioEmbarqueRastreabilidade_v2> w;
    QStringList errorsShown;   // the raw messages of the error dialog, in order
    QList<frame::MessageRequest> messages;
    int previews = 0;
    int listings = 0;
    std::function<int(lookup::TF_PesquisaGlobal5 *)> lookupSteps;
    // The fault, injected from the wait handler while the statement waits for the server.
    std::function<void()> fault;
    bool armed = false;
    qint64 faultCost = 0;   // time taken by injecting the fault itself

    void setCompany()
    {
        db::Query set;
        set.setSqlText(QString::fromLatin1(frame::statements::kSetCompany));
        set.paramByName(QStringLiteral("empresa")).setAsFloat(1);
        set.execSQL();
    }

    void attach(const VeltoDbHandle *handle)
    {
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(handle);
        database->setParams({QStringLiteral("QUERY TIMEOUT=%1").arg(kQueryTimeout)});
        setCompany();
    }

    void openWindow()
    {
        w = new TF_RRelatorioEmbarqueRastreabilidade_v2;
        w->ensureCreated();
        w->show();
        w->AdrockDateTimeEdit1->setDate(QDate(2026, 12, 15));
        w->edRomaneio->setFocus();
        w->edRomaneio->setValue(1001);
        w->EdtRastreabilidade->setFocus();
    }

    int workRows() { return kit->value(QStringLiteral("select count(*) from velto_fis.inconsistencia_contabilizacao")).toInt(); }

    // Runs `attempt` with the fault armed; returns the time it took, the fault's own excluded.
    qint64 underFault(const std::function<void()> &attempt)
    {
        faultCost = 0;
        armed = true;
        QElapsedTimer timer;
        timer.start();
        attempt();
        armed = false;
        return timer.elapsed() - faultCost;
    }

private slots:
    void initTestCase();
    void cleanup();

    void serverFault_data();
    void serverFault();
    void ownConnection_data();
    void ownConnection();
    void sqliteLocked_data();
    void sqliteLocked();
};

void TestFaults::initTestCase()
{
    lookup::createSingletons();
    if (Cluster::available())
        qputenv("VELTO_PG_CONNINFO", Cluster::conninfo());   // the kit's databases go to the private cluster
    erro = std::make_unique<errors::TF_Erro>();
    errors::TF_Erro::setAccountingCycle(&reports::ProcessarInconsistenciaContabil);
    auto &app = frame::Application::instance();
    // As the plug-in installs them: every failure goes to the error dialog.
    app.setExceptionHandler([this](QObject *sender, const std::exception &e) { erro->Translate(sender, e); });
    app.setMessageScript([this](const frame::MessageRequest &r) {
        messages << r;
        return QMessageBox::Ok;
    });
    app.setModalScript([this](QDialog *d) {
        if (d == erro.get()) {
            errorsShown << erro->sMensagemTecnica();
            return int(QDialog::Rejected);
        }
        if (qobject_cast<printing::TF_Preview *>(d)) {
            ++previews;
            return int(QDialog::Accepted);
        }
        if (qobject_cast<reports::TF_ProcessarContabilizacaoInconsistencia *>(d)) {
            ++listings;
            return int(QDialog::Rejected);
        }
        if (auto *lookup = qobject_cast<lookup::TF_PesquisaGlobal5 *>(d); lookup && lookupSteps) {
            lookup->show();
            return lookupSteps(lookup);
        }
        return int(QDialog::Rejected);
    });
    db::Database::setWaitHandler({[this](std::chrono::milliseconds) {
                                      if (armed && fault) {
                                          armed = false;
                                          QElapsedTimer cost;
                                          cost.start();
                                          fault();
                                          fault = {};
                                          faultCost = cost.elapsed();
                                      }
                                      return db::WaitAction::Continue;
                                  },
                                  {}});
}

void TestFaults::cleanup()
{
    // Whatever failed, the cluster runs again for the next row.
    if (cluster.frozen())
        cluster.thaw();
    if (Cluster::available() && !Cluster::processes().isEmpty()) {
        // running
    } else if (QFileInfo::exists(Cluster::dir() + QStringLiteral("/data"))) {
        Cluster::script("restart");
    }
    delete w;
    database.reset();
    kit.reset();
    errorsShown.clear();
    messages.clear();
    previews = listings = 0;
    lookupSteps = {};
    fault = {};
    armed = false;
}

void TestFaults::serverFault_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Fault>("kind");
    QTest::addColumn<QString>("table");   // locked, so that the statement is still waiting when the fault comes
    const QString romaneio = QStringLiteral("velto_ven.romaneio");
    const QString work = QStringLiteral("velto_fis.inconsistencia_contabilizacao");
    QTest::newRow("lookup search, server stopped") << Action::LookupSearch << Fault::Stopped << romaneio;
    QTest::newRow("lookup search, server frozen") << Action::LookupSearch << Fault::Frozen << romaneio;
    QTest::newRow("R206 query, server stopped") << Action::R206Query << Fault::Stopped << romaneio;
    QTest::newRow("R206 query, server frozen") << Action::R206Query << Fault::Frozen << romaneio;
    QTest::newRow("accounting cycle, server stopped") << Action::AccountingCycle << Fault::Stopped << work;
    QTest::newRow("accounting cycle, server frozen") << Action::AccountingCycle << Fault::Frozen << work;
}

void TestFaults::serverFault()
{
    QFETCH(Action, action);
    QFETCH(Fault, kind);
    QFETCH(QString, table);
    if (!Cluster::available()) {
        if (!qEnvironmentVariableIsEmpty("VELTO_PG_REQUIRED"))
            QFAIL("no private PostgreSQL cluster (VELTO_FAULTS_PG_DIR)");
        QSKIP("no private PostgreSQL cluster (VELTO_FAULTS_PG_DIR)");
    }
    // The tests' own server connection does not outlive a stop of the server.
    PGresult *probe = PQexec(test::postgresAdmin(), "select 1");
    if (PQresultStatus(probe) != PGRES_TUPLES_OK)
        PQreset(test::postgresAdmin());
    PQclear(probe);
    kit = test::Kit::create(Dialect::PostgreSQL);
    attach(kit->handle());
    if (action != Action::AccountingCycle)
        openWindow();

    // Another session holds the table, so the action's statement waits at the server.
    PGconn *locker = PQconnectdb(kit->pgConninfo().constData());
    const auto closeLocker = qScopeGuard([&locker] { PQfinish(locker); });
    QCOMPARE(PQstatus(locker), CONNECTION_OK);
    const auto lock = [&] {
        PQclear(PQexec(locker, "BEGIN"));
        PGresult *r = PQexec(locker, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table).toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    };

    const int workBefore = action == Action::AccountingCycle ? workRows() : 0;
    lookup::TF_PesquisaGlobal5 *shownLookup = nullptr;
    // One try of the action, and whether it did its work.
    std::function<void()> attempt;
    std::function<bool()> done;
    switch (action) {
    case Action::LookupSearch:
        attempt = [&] {
            shownLookup->Word_Search->setText(QStringLiteral("100"));
            shownLookup->B_Localiza->click();
        };
        done = [&] { return shownLookup->Query->active() && !shownLookup->Query->isEmpty(); };
        break;
    case Action::R206Query:
        attempt = [&] { w->B_Visualiza->click(); };
        done = [&, before = previews]() mutable {
            const bool shown = previews > before;
            before = previews;
            return shown;
        };
        break;
    case Action::AccountingCycle:
        attempt = [&] { erro->TranslateMessage(QStringLiteral("ORA-20001: CTB_ONLINE: lançamento inconsistente")); };
        done = [&, before = listings]() mutable {
            const bool shown = listings > before;
            before = listings;
            return shown;
        };
        break;
    }

    const QString timeoutText =
        QStringLiteral("The database server did not answer within %1 s; the statement was cancelled").arg(kQueryTimeout);
    const auto scenario = [&] {
        QVERIFY(lock());
        fault = kind == Fault::Frozen ? std::function<void()>([this] { cluster.freeze(); })
                                      : std::function<void()>([] { QVERIFY(Cluster::script("crash")); });
        const qint64 took = underFault(attempt);
        qInfo("error dialog after %lld ms: %s", took, qPrintable(errorsShown.value(0)));
        QVERIFY2(!fault, "the statement did not wait for the server");
        QCOMPARE(errorsShown.size(), 1);
        if (kind == Fault::Frozen) {
            QCOMPARE(errorsShown[0], timeoutText);
            QVERIFY2(took >= kQueryTimeout * 1000 - 50, qPrintable(QString::number(took)));
        }
        QVERIFY2(took < kQueryTimeout * 1000 + kMarginMs, qPrintable(QString::number(took)));
        QVERIFY(!done());
        QVERIFY(messages.isEmpty());   // no "done", no "no data"

        if (kind == Fault::Frozen) {
            cluster.thaw();
            PQclear(PQexec(locker, "ROLLBACK"));
            QVERIFY(answered(kit->pg(), 30000));
            // The same connection serves a next try. On a loaded machine the rest of the late
            // answer may still be on its way, and the cancel sent while the server was frozen
            // may reach it only now and hit a statement of the next try (the accounting
            // cycle's last one runs after its listing): a try may be refused with either
            // clear message, and nothing else, until one runs the action without an error.
            const QStringList passing{
                QStringLiteral("The database server has not yet answered a cancelled statement; try again later"),
                QStringLiteral("ERROR:  canceling statement due to user request")};
            bool clean = false;
            for (int i = 0; i < 10 && !clean; ++i) {
                attempt();
                const bool served = done();
                clean = served && errorsShown.size() == 1;
                if (!clean) {
                    QCOMPARE(errorsShown.size(), 2);
                    const QString refusal = errorsShown.takeLast();
                    // The server may add where the statement was (a CONTEXT line).
                    QVERIFY2(passing.contains(refusal.section(u'\n', 0, 0).trimmed()), qPrintable(refusal));
                    QTest::qWait(1000);
                }
            }
            QVERIFY(clean);
            QCOMPARE(errorsShown.size(), 1);
        } else {
            QVERIFY(Cluster::script("restart"));
            // The host's connection went with the server: the next try says so again, at once.
            QElapsedTimer again;
            again.start();
            attempt();
            QCOMPARE(errorsShown.size(), 2);
            QVERIFY2(again.elapsed() < kMarginMs, qPrintable(QString::number(again.elapsed())));
            QVERIFY(!done());
            // Once the host has connected again, the window runs as before.
            PQreset(kit->pg());
            QCOMPARE(PQstatus(kit->pg()), CONNECTION_OK);
            hostdb::preparePostgresCopy(kit->pg());
            setCompany();
            attempt();
            QCOMPARE(errorsShown.size(), 2);
            QVERIFY(done());
        }
        QVERIFY(messages.isEmpty());
    };

    if (action == Action::LookupSearch) {
        int runs = 0;
        bool usable = false;   // still open after the failed search, or confirmed by the last one
        lookupSteps = [&](lookup::TF_PesquisaGlobal5 *lookup) {
            ++runs;
            shownLookup = lookup;
            scenario();
            usable = lookup->isVisible() || lookup->result() == QDialog::Accepted;
            return int(QDialog::Rejected);
        };
        w->b_romaneio->click();
        QCOMPARE(runs, 1);
        QVERIFY(usable);
    } else {
        scenario();
    }
    if (QTest::currentTestFailed())
        return;
    if (w)
        QVERIFY(w->isVisible());
    if (action == Action::AccountingCycle)
        QCOMPARE(workRows(), workBefore);   // cleared after the listing, as always
}

// A connection the library opened by itself: the same bounds, and once the server is back
// the next statement runs on a fresh connection (or on the same one, after a freeze).
void TestFaults::ownConnection_data()
{
    QTest::addColumn<Fault>("kind");
    QTest::newRow("server stopped") << Fault::Stopped;
    QTest::newRow("server frozen") << Fault::Frozen;
}

void TestFaults::ownConnection()
{
    QFETCH(Fault, kind);
    if (!Cluster::available()) {
        if (!qEnvironmentVariableIsEmpty("VELTO_PG_REQUIRED"))
            QFAIL("no private PostgreSQL cluster (VELTO_FAULTS_PG_DIR)");
        QSKIP("no private PostgreSQL cluster (VELTO_FAULTS_PG_DIR)");
    }
    database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    database->setParams({QStringLiteral("SERVER NAME=") + QString::fromUtf8(Cluster::conninfo()),
                         QStringLiteral("QUERY TIMEOUT=%1").arg(kQueryTimeout), QStringLiteral("CONNECT TIMEOUT=5")});
    int connects = 0;
    database->afterConnect = [&connects](db::Database &) { ++connects; };
    db::Query q;
    const auto value = [&q](int n) {
        q.setSqlText(QStringLiteral("select %1 from dual").arg(n));
        q.open();
        return q.field(0).asInteger();
    };
    QCOMPARE(value(1), 1);
    QCOMPARE(connects, 1);

    q.setSqlText(QString::fromLatin1(test::kLongStatement));
    fault = kind == Fault::Frozen ? std::function<void()>([this] { cluster.freeze(); })
                                  : std::function<void()>([] { QVERIFY(Cluster::script("crash")); });
    QString error;
    QByteArray printed;   // what reached the process's stderr meanwhile
    const qint64 took = underFault([&] {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(capture.handle(), 2);
        try {
            q.open();
        } catch (const db::DbError &e) {
            error = e.message();
        }
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        capture.seek(0);
        printed = capture.readAll();
    });
    // The server's notices go to the log, not to the host's terminal.
    QVERIFY2(!printed.contains("terminating connection"), printed.constData());
    QVERIFY2(!fault, "the statement did not wait for the server");
    QVERIFY(!q.active());
    QVERIFY(!error.isEmpty());
    QVERIFY2(took < kQueryTimeout * 1000 + kMarginMs, qPrintable(QString::number(took)));
    if (kind == Fault::Frozen) {
        QCOMPARE(error, QStringLiteral("The database server did not answer within %1 s; the statement was cancelled")
                            .arg(kQueryTimeout));
        cluster.thaw();
    } else {
        QVERIFY(Cluster::script("restart"));
    }
    // The server is back: the next statement runs at the first try, on a connection opened and
    // set up afresh. After a freeze the old one may still receive the late cancel request.
    int next = 0;
    try {
        next = value(2);
    } catch (const db::DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(next, 2);
    QCOMPARE(connects, 2);
    // and goes on running
    QCOMPARE(value(3), 3);
    QCOMPARE(connects, 2);
}

void TestFaults::sqliteLocked_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("fails");
    QTest::newRow("accounting cycle writes: fails") << Action::AccountingCycle << true;
    QTest::newRow("R206 query reads: not blocked") << Action::R206Query << false;
}

void TestFaults::sqliteLocked()
{
    QFETCH(Action, action);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.db"));
    test::copySeededSqlite(path);
    // The host's connection, with the host's busy timeout.
    sqlite3 *host = hostdb::openSqlite(path);
    const auto closeHost = qScopeGuard([&] {
        database.reset();
        sqlite3_close_v2(host);
    });
    sqlite3_busy_timeout(host, kBusyTimeout * 1000);
    VeltoDbHandle handle{};
    handle.magic = VELTO_DB_HANDLE_MAGIC;
    handle.backend = VELTO_DB_SQLITE;
    handle.connection = host;
    attach(&handle);
    if (action == Action::R206Query)
        openWindow();

    // Another writer holds a write transaction on the work table's file.
    sqlite3 *writer = hostdb::openSqlite(path);
    const auto closeWriter = qScopeGuard([&] { sqlite3_close_v2(writer); });
    QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM velto_fis.inconsistencia_contabilizacao", nullptr, nullptr, nullptr),
             SQLITE_OK);
    const auto attempt = [&] {
        if (action == Action::AccountingCycle)
            erro->TranslateMessage(QStringLiteral("ORA-20001: CTB_ONLINE"));
        else
            w->B_Visualiza->click();
    };
    QElapsedTimer timer;
    timer.start();
    attempt();
    const qint64 took = timer.elapsed();
    if (!fails) {
        QVERIFY2(errorsShown.isEmpty(), qPrintable(errorsShown.join(u'\n')));
        QCOMPARE(previews, 1);
        return;
    }
    QCOMPARE(errorsShown, QStringList{QStringLiteral("database is locked")});
    QCOMPARE(listings, 0);
    QVERIFY(messages.isEmpty());
    QVERIFY2(took >= kBusyTimeout * 1000 - 50 && took < kBusyTimeout * 1000 + kMarginMs, qPrintable(QString::number(took)));
    // The writer is done: the cycle runs.
    QCOMPARE(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    attempt();
    QCOMPARE(errorsShown.size(), 1);
    QCOMPARE(listings, 1);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
