/*
 * Gives tests raw libpq and SQLite connections on which they act as the host, and cleans up the
 * databases made for them. For PostgreSQL, one administrative connection, shared under a mutex,
 * creates and drops databases, while each test gets a second connection to a database of its own.
 * Destroying a host connection only queues that database's name; the next PostgreSQL open or the
 * end of the process drops it. SQLite hosts live in memory and need none of this.
 */
#include "TestBackends.h"

#include <QAtomicInt>
#include <QMutex>
#include <QCoreApplication>
#include <QProcessEnvironment>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>
#include <unistd.h>

namespace velto::test {

// An empty variable counts as unset. qFatal ends the process, so a run that demands PostgreSQL
// cannot pass by merely skipping its rows.
bool postgresAvailable()
{
    const bool given = !qEnvironmentVariableIsEmpty("VELTO_PG_CONNINFO");
    if (!given && !qEnvironmentVariableIsEmpty("VELTO_PG_REQUIRED"))
        qFatal("VELTO_PG_REQUIRED is set but VELTO_PG_CONNINFO is not");
    return given;
}

void addBackendRows()
{
    QTest::addColumn<velto::db::Dialect>("dialect");
    for (const auto dialect : {db::Dialect::SQLite, db::Dialect::PostgreSQL})
        QTest::newRow(backendName(dialect)) << dialect;
}

static PGconn *connectPg(const QByteArray &conninfo)
{
    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        const QString msg = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw std::runtime_error(msg.toStdString());
    }
    // Replaces libpq's default processor, which prints to stderr; DROP DATABASE IF EXISTS raises a
    // notice whenever the name does not exist.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    return conn;
}

static void pgExec(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    // Status and message are both taken before PQclear frees the result.
    const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(msg.toStdString());
}

namespace {

// One server connection per process creates and drops the test databases. A database is
// dropped at the next open rather than with its connection: the server needs a moment to end
// the closed session's backend, and DROP DATABASE would wait for it.
struct Admin {
    // Guards the creation of conn and the list of names. open() also holds it while its statements
    // run on conn, since two threads must not use one PGconn at once.
    QMutex mutex;
    PGconn *conn = nullptr;
    QStringList pendingDrops;

    // Call it with the mutex held; the destructor is the exception. A failed drop is swallowed and
    // its name forgotten, so cleaning up never fails a test.
    void dropPending()
    {
        for (const QString &name : std::as_const(pendingDrops)) {
            try {
                pgExec(conn, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            } catch (...) {
            }
        }
        pendingDrops.clear();
    }
    ~Admin()
    {
        if (!conn)
            return;
        dropPending();
        PQfinish(conn);
    }
};

Admin &admin()
{
    static Admin a;
    return a;
}

} // namespace

PGconn *postgresAdmin()
{
    Admin &a = admin();
    QMutexLocker lock(&a.mutex);
    // Connects on first use. If connectPg throws, conn stays null and the next call tries again.
    if (!a.conn)
        a.conn = connectPg(qgetenv("VELTO_PG_CONNINFO"));
    return a.conn;
}

std::unique_ptr<HostConnection> HostConnection::open(db::Dialect dialect, const QString &pgTemplate)
{
    // The object owns each handle from the start, so a throw further down runs the destructor and
    // closes what was opened.
    std::unique_ptr<HostConnection> c(new HostConnection);
    c->m_dialect = dialect;
    c->m_handle.magic = VELTO_DB_HANDLE_MAGIC;
    if (dialect == db::Dialect::SQLite) {
        if (sqlite3_open(":memory:", &c->m_sqlite) != SQLITE_OK)
            throw std::runtime_error("cannot open in-memory SQLite database");
        c->m_handle.backend = VELTO_DB_SQLITE;
        c->m_handle.connection = c->m_sqlite;
        return c;
    }
    static QAtomicInt counter;
    // Locks the admin mutex itself, so it must be called before the block below takes it: QMutex
    // is not recursive.
    PGconn *server = postgresAdmin();
    // Hyphens are removed and letters lowered because the name goes unquoted into SQL. An
    // application "tst-x" with process id 812 gets t_tstx_812_0, then t_tstx_812_1.
    c->m_dbName = QStringLiteral("t_%1_%2_%3")
                      .arg(QCoreApplication::applicationName().toLower().remove(QLatin1Char('-')))
                      .arg(::getpid())
                      .arg(counter.fetchAndAddRelaxed(1));
    {
        Admin &a = admin();
        QMutexLocker lock(&a.mutex);
        a.dropPending();
        // An earlier process with the same name and process id may have left this database behind.
        pgExec(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(c->m_dbName));
        // A file copy is the quicker strategy for databases as small as the tests'.
        pgExec(server, QStringLiteral("CREATE DATABASE %1 %2 STRATEGY FILE_COPY")
                           .arg(c->m_dbName, pgTemplate.isEmpty() ? QString() : QStringLiteral("TEMPLATE ") + pgTemplate));
    }
    try {
        // Expects the keyword/value form of the connection string, to which further settings can
        // be appended.
        c->m_pg = connectPg(qgetenv("VELTO_PG_CONNINFO") + " dbname=" + c->m_dbName.toUtf8());
    } catch (...) {
        // m_pg is still null here, so the destructor would not queue the database that was just
        // created.
        Admin &a = admin();
        QMutexLocker lock(&a.mutex);
        a.pendingDrops << c->m_dbName;
        throw;
    }
    c->m_handle.backend = VELTO_DB_POSTGRES;
    c->m_handle.connection = c->m_pg;
    return c;
}

HostConnection::~HostConnection()
{
    if (m_sqlite)
        sqlite3_close_v2(m_sqlite);
    if (m_pg) {
        // Closed before its name is queued: another thread's open() may drop the database as soon
        // as the name is in the list.
        PQfinish(m_pg);
        Admin &a = admin();
        QMutexLocker lock(&a.mutex);
        a.pendingDrops << m_dbName;
    }
}

void HostConnection::exec(const QString &sql)
{
    if (m_sqlite) {
        char *err = nullptr;
        if (sqlite3_exec(m_sqlite, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "sqlite error";
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
        return;
    }
    pgExec(m_pg, sql);
}

QStringList HostConnection::column(const QString &sql)
{
    QStringList out;
    if (m_sqlite) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_sqlite));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *t = sqlite3_column_text(stmt, 0);
            // The text is copied at once, since the next step invalidates the pointer.
            out << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    PGresult *r = PQexec(m_pg, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(msg);
    }
    // PQgetvalue gives an empty string for NULL too, so PQgetisnull has to tell them apart.
    for (int i = 0; i < PQntuples(r); ++i)
        out << (PQgetisnull(r, i, 0) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, 0)));
    PQclear(r);
    return out;
}

bool HostConnection::alive()
{
    try {
        return column(QStringLiteral("select 1")) == QStringList{QStringLiteral("1")};
    } catch (...) {
        return false;
    }
}

bool HostConnection::inTransaction() const
{
    if (m_dialect == db::Dialect::SQLite)
        return !sqlite3_get_autocommit(m_sqlite);
    // Anything but idle counts, including a failed block that still waits for its ROLLBACK.
    return PQtransactionStatus(m_pg) != PQTRANS_IDLE;
}

} // namespace velto::test
