/*
 * Holds a database connection, either adopted from a host or opened from NAME=VALUE lines, and
 * gives it to queries through connection(), which opens one on first need. Queries attach
 * themselves here, so that close(), releaseHandle() and the destructor can close them before the
 * connection goes. Instances are listed in a registry that find() searches by alias. The wait
 * handler and the SQLite open hook are shared by the whole process.
 */
#include "Database.h"

#include "Backend.h"
#include "DbError.h"
#include "Query.h"
#include "postgres/PgConnection.h"
#include "sqlite/SqliteConnection.h"

#include <velto_db_handle.h>

#include <QList>

namespace velto::db {

namespace {
QList<Database *> &registry()
{
    // Built on first use, so a Database created during static initialisation finds the list ready.
    static QList<Database *> list;
    return list;
}
std::function<void(void *)> &sqliteOpenHook()
{
    static std::function<void(void *)> hook;
    return hook;
}
WaitHandler &waitHandlerStore()
{
    static WaitHandler handler;
    return handler;
}
} // namespace

Database::Database(const QString &alias, QObject *parent) : QObject(parent), m_alias(alias)
{
    registry().append(this);
}

Database::~Database()
{
    closeDatasets();
    m_connection.reset();
    registry().removeAll(this);
}

Database *Database::find(const QString &alias)
{
    // The registry is in order of creation, so of two databases with the same alias the older one
    // is found.
    for (Database *db : registry()) {
        if (db->m_alias.compare(alias, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

void Database::setAlias(const QString &alias)
{
    // Drops the current connection, an adopted one included; the next connection() opens one from
    // the parameters.
    close();
    m_alias = alias;
}

void Database::setParams(const QStringList &lines)
{
    m_params = lines;
    applyTimeouts();
}

void Database::setParamsText(const QString &text)
{
    QString t = text;
    // The pair goes first: replacing single \r first would turn each \r\n into two line ends and
    // leave an empty line between parameters.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (t.endsWith(u'\n'))
        t.chop(1);
    setParams(t.isEmpty() ? QStringList() : t.split(u'\n'));
}

void Database::setDefaultTimeouts(int querySeconds, int busySeconds)
{
    m_defaultQueryTimeout = querySeconds > 0 ? querySeconds : kDefaultQueryTimeout;
    m_defaultBusyTimeout = busySeconds > 0 ? busySeconds : kDefaultBusyTimeout;
    applyTimeouts();
}

int Database::secondsParam(const QString &name, int fallback) const
{
    bool ok = false;
    // The accepted range is 1 to 86400. An absent parameter reads as empty text, fails toInt and
    // gives the fallback, as do "-5" and "90000".
    const int seconds = paramValue(name).trimmed().toInt(&ok);
    // Zero would mean waiting for ever: a frozen server must not hang the ERP.
    return ok && seconds > 0 && seconds <= 24 * 3600 ? seconds : fallback;
}

int Database::queryTimeout() const
{
    return secondsParam(QStringLiteral("QUERY TIMEOUT"), m_defaultQueryTimeout);
}

int Database::busyTimeout() const
{
    return secondsParam(QStringLiteral("BUSY TIMEOUT"), m_defaultBusyTimeout);
}

void Database::applyTimeouts()
{
    if (m_connection)
        m_connection->setStatementTimeout(std::chrono::seconds(queryTimeout()));
}

QString Database::paramValue(const QString &name, const QString &fallback) const
{
    for (const QString &line : m_params) {
        // Only the first '=' splits, so a value may hold more: "SERVER NAME=host=db port=5432"
        // gives "host=db port=5432". A line without '=' still matches as a name and gives an empty
        // value, not the fallback.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return fallback;
}

void Database::adoptHandle(const VeltoDbHandle *handle)
{
    if (!handle)
        throw DbError(QStringLiteral("Invalid database handle: no handle was given"));
    if (handle->magic != VELTO_DB_HANDLE_MAGIC)
        throw DbError(QStringLiteral("Invalid database handle: not a VELTO connection handle"));
    if (!handle->connection)
        throw DbError(QStringLiteral("Invalid database handle: it holds no connection"));
    // The new connection is built before close() runs, so an invalid handle or a failed adoption
    // throws with the current connection still in use.
    std::unique_ptr<Connection> conn;
    switch (handle->backend) {
    case VELTO_DB_SQLITE:
        conn = SqliteConnection::adopt(handle->connection);
        break;
    case VELTO_DB_POSTGRES:
        conn = PgConnection::adopt(handle->connection);
        break;
    default:
        throw DbError(QStringLiteral("Invalid database handle: unknown backend %1").arg(handle->backend));
    }
    close();
    m_connection = std::move(conn);
    m_handle = handle;
    applyTimeouts();
}

void Database::releaseHandle()
{
    // Without an adopted handle this does nothing, so a connection of our own stays open.
    if (!m_handle)
        return;
    closeDatasets();
    m_connection.reset();
    m_handle = nullptr;
}

void Database::open()
{
    if (m_connection)
        return;
    const QString server = paramValue(QStringLiteral("SERVER NAME"));
    if (server.trimmed().isEmpty())
        throw DbError(QStringLiteral("Cannot connect to database %1: no SERVER NAME parameter").arg(m_alias));
    if (server.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        // mid(7) cuts off the "sqlite:" prefix: "sqlite:/data/a.db" opens "/data/a.db".
        m_connection = SqliteConnection::open(server.mid(7), sqliteOpenHook(), busyTimeout());
    } else {
        bool ok = false;
        int timeout = paramValue(QStringLiteral("CONNECT TIMEOUT")).trimmed().toInt(&ok);
        if (!ok || timeout <= 0)
            timeout = 10;   // a server that does not answer must not hang the ERP
        m_connection = PgConnection::open(server, paramValue(QStringLiteral("USER NAME")),
                                          paramValue(QStringLiteral("PASSWORD")), timeout);
    }
    // Comes before afterConnect, so the set-up statements are bound by the query timeout too.
    applyTimeouts();
    if (!afterConnect)
        return;
    // Fail closed: a session whose role or settings could not be set up runs nothing.
    try {
        // m_connection is already set here, so the hook can run statements on this database
        // without entering open() again.
        afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Database::close()
{
    closeDatasets();
    m_connection.reset();
    m_handle = nullptr;
}

void Database::closeDatasets()
{
    // Works on a copy: detach() removes from m_queries, and a query that detaches while closing
    // would change the set during the loop.
    const QList<Query *> queries = m_queries.values();
    for (Query *q : queries)
        q->close();
    m_queries.clear();
}

Dialect Database::dialect() const
{
    // Unlike connection(), asking for the dialect does not open a connection.
    if (!m_connection)
        throw DbError(QStringLiteral("Database %1 is not connected").arg(m_alias));
    return m_connection->dialect();
}

void Database::setWaitHandler(WaitHandler handler)
{
    waitHandlerStore() = std::move(handler);
}

const WaitHandler &Database::waitHandler()
{
    return waitHandlerStore();
}

void Database::setSqliteOpenHook(std::function<void(void *)> hook)
{
    sqliteOpenHook() = std::move(hook);
}

Connection &Database::connection()
{
    // A connection of our own that lost its server is opened afresh (set-up included) once
    // the server is back; a host's connection is the host's to restore.
    if (m_connection && !m_handle && m_connection->lost())
        m_connection.reset();
    if (!m_connection)
        open();
    return *m_connection;
}

} // namespace velto::db
