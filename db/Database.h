#pragma once

#include "Types.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

struct VeltoDbHandle;

namespace velto::db {

class Connection;
class Query;

// What a wait handler tells a statement that is still running.
enum class WaitAction { Continue, Cancel };
// Lets the user follow (and cancel) a statement the server is slow with.
struct WaitHandler {
    // Called about every 100 ms while a PostgreSQL statement runs, with the time waited so far.
    std::function<WaitAction(std::chrono::milliseconds waited)> waiting;
    // Called once when a statement for which `waiting` was called has ended, however it ended.
    std::function<void()> ended;
};

// The connection component that queries reach by alias. It either runs on a connection that
// a host handed over (adoptHandle: never owned, never closed here) or opens one of its own
// from its parameter list (open: SERVER NAME "sqlite:PATH" or a PostgreSQL conninfo,
// USER NAME, PASSWORD, CONNECT TIMEOUT in seconds, 10 when absent), after which afterConnect
// runs. On either kind of connection QUERY TIMEOUT (seconds) bounds the wait for a PostgreSQL
// statement's answer; an SQLite connection of its own waits BUSY TIMEOUT (seconds) for a lock
// that another connection holds (a host's connection keeps the host's busy handling). A
// parameter that is absent, or not a positive number, gives the defaults below.
class Database : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultQueryTimeout = 300;   // seconds
    static constexpr int kDefaultBusyTimeout = 5;      // seconds

    explicit Database(const QString &alias = QStringLiteral("Data_Base"), QObject *parent = nullptr);
    ~Database() override;

    // The database with this alias (compared without regard to case), or nullptr.
    static Database *find(const QString &alias);

    const QString &alias() const { return m_alias; }
    void setAlias(const QString &alias);

    // Lines NAME=VALUE. setParams replaces the whole list.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &lines);
    void setParamsText(const QString &text);
    // The defaults used while the parameter list names no timeout (a deployment's settings
    // outlast the list that a host's hand-over replaces).
    void setDefaultTimeouts(int querySeconds, int busySeconds);
    // The timeouts in force, in seconds.
    int queryTimeout() const;
    int busyTimeout() const;
    // The value of the first line whose name matches (without regard to case), or `fallback`.
    QString paramValue(const QString &name, const QString &fallback = {}) const;

    // Run on the host's open connection. Validates the handle (throws DbError when it is not
    // one); closes a connection of our own first. Connect hooks do not run.
    void adoptHandle(const VeltoDbHandle *handle);
    // Stop using the host's connection (datasets are closed; the connection stays open).
    void releaseHandle();
    const VeltoDbHandle *handle() const { return m_handle; }

    void open();
    void close();
    bool connected() const { return m_connection != nullptr; }
    void closeDatasets();
    Dialect dialect() const;

    // Runs each time this component opens a connection of its own. When it throws, the
    // connection is closed again and open() throws: no query runs on a session whose set-up
    // (role, language, company) failed.
    std::function<void(Database &)> afterConnect;

    // While a PostgreSQL statement runs, the handler's `waiting` is called about every 100 ms;
    // when it returns Cancel (or throws), the server is asked to cancel the statement and the
    // statement ends in DbError (or that exception). Process-wide; none (the default) waits
    // without limit.
    static void setWaitHandler(WaitHandler handler);
    static const WaitHandler &waitHandler();

    // Called with every SQLite connection the layer opens by itself, before afterConnect,
    // so that a deployment (or a test) can register its routines on it.
    static void setSqliteOpenHook(std::function<void(void *sqlite3Handle)> hook);

    // Internal: the live connection, opening one of our own when needed.
    Connection &connection();

private:
    friend class Query;
    void attach(Query *query) { m_queries.insert(query); }
    void detach(Query *query) { m_queries.remove(query); }

    QString m_alias;
    QStringList m_params;
    const VeltoDbHandle *m_handle = nullptr;
    std::unique_ptr<Connection> m_connection;
    QSet<Query *> m_queries;
    int m_defaultQueryTimeout = kDefaultQueryTimeout;
    int m_defaultBusyTimeout = kDefaultBusyTimeout;

    int secondsParam(const QString &name, int fallback) const;
    void applyTimeouts();
};

} // namespace velto::db
