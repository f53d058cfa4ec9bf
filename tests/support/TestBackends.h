#pragma once

// Raw connections for tests: the test plays the host, opening its own connection and
// handing the layer a VeltoDbHandle, as the ERP does.

#include <velto_db_handle.h>

#include "db/Types.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace velto::test {

class HostConnection
{
public:
    // SQLite: a fresh in-memory database. PostgreSQL: a fresh database of its own on the
    // server of VELTO_PG_CONNINFO (a copy of `pgTemplate` when given), dropped once the
    // connection is destroyed (at the next open, or at the end of the process).
    static std::unique_ptr<HostConnection> open(db::Dialect dialect, const QString &pgTemplate = {});
    ~HostConnection();

    db::Dialect dialect() const { return m_dialect; }
    const VeltoDbHandle *handle() const { return &m_handle; }
    sqlite3 *sqlite() const { return m_sqlite; }
    PGconn *pg() const { return m_pg; }

    // Runs native SQL through the raw API; throws std::runtime_error with the message.
    void exec(const QString &sql);
    // First column of every row, as text (NULL as "<null>").
    QStringList column(const QString &sql);
    // Whether the raw connection still answers.
    bool alive();
    // Whether a transaction is open on the connection, as the backend itself tells.
    bool inTransaction() const;

private:
    HostConnection() = default;
    db::Dialect m_dialect = db::Dialect::SQLite;
    VeltoDbHandle m_handle{};
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
    QString m_dbName;
};

// Whether a PostgreSQL server was given; when VELTO_PG_REQUIRED is set its absence fails.
bool postgresAvailable();

// A connection to the server of VELTO_PG_CONNINFO for creating and dropping databases,
// shared by the whole process; throws std::runtime_error.
PGconn *postgresAdmin();

// An Oracle statement that keeps a PostgreSQL server busy for minutes (ten billion rows
// counted), for tests that wait for a statement, cancel it or let it time out.
inline constexpr const char *kLongStatement =
    "select count(*) n from (select level a from dual connect by level <= 100000) x,"
    " (select level b from dual connect by level <= 100000) y";

// The backend's name in test rows: "sqlite" or "postgres".
inline const char *backendName(db::Dialect dialect)
{
    return dialect == db::Dialect::SQLite ? "sqlite" : "postgres";
}

// Adds the rows "sqlite" and "postgres" with a column "dialect" to a _data function.
void addBackendRows();

// In a test with backend rows: the dialect of the row, or QSKIP when PostgreSQL is absent.
#define VELTO_FETCH_DIALECT(var)                                                             \
    QFETCH(velto::db::Dialect, var);                                                         \
    if (var == velto::db::Dialect::PostgreSQL && !velto::test::postgresAvailable())          \
        QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");

} // namespace velto::test

Q_DECLARE_METATYPE(velto::db::Dialect)
