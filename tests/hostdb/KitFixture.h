#pragma once

// A host database with the kit on one backend, for the kit's tests: SQLite in memory (or in
// a file) or a fresh PostgreSQL database, with raw access in the backend's own SQL.

#include "hostdb/HostDb.h"
#include "support/TestBackends.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace velto::test {

class Kit
{
public:
    // A fresh database with schema, routines and seed: a copy of one seeded database per
    // backend (SQLite: an in-memory image of the process, copied with the backup API;
    // PostgreSQL: a template database on the server, shared by the test processes while the
    // kit stays the same).
    static std::unique_ptr<Kit> create(db::Dialect dialect);
    ~Kit();

    db::Dialect dialect() const { return m_host->dialect(); }
    const VeltoDbHandle *handle() const { return m_host->handle(); }
    sqlite3 *sqlite() const { return m_host->sqlite(); }
    PGconn *pg() const { return m_host->pg(); }
    HostConnection &host() { return *m_host; }

    // Runs the kit's creation once more on this database.
    void createAgain();

    // Native SQL on this connection; every column as text, NULL as "<null>". Throws
    // std::runtime_error with the backend's message.
    QList<QStringList> rows(const QString &sql);
    QString value(const QString &sql);
    void exec(const QString &sql) { m_host->exec(sql); }

    // The routine call as the backend names it: routine("VELTO.PKG_VELTO.GET_EMPRESA", "")
    // gives VELTO__PKG_VELTO__GET_EMPRESA() on SQLite and velto.pkg_velto__get_empresa() on
    // PostgreSQL.
    QString routine(const QString &oracleName, const QString &args) const;
    // A date literal in the backend's storage.
    QString dateLiteral(const QDate &date) const;

    // PostgreSQL: a connection string for another session on the same database.
    QByteArray pgConninfo() const;

private:
    std::unique_ptr<HostConnection> m_host;
};

// The statement that calls the advisory-lock `function` (pg_advisory_lock_shared, ...) on the
// lock of the kit template `name`.
QString kitTemplateLock(const char *function, const QString &name);

// Drops the kit's template databases on the server of VELTO_PG_CONNINFO that no other process
// uses (every process that copies a template holds its lock while it lives); this process's
// own template stays.
void dropUnusedKitTemplates();

// Writes a seeded SQLite host database at `path` (all its files): a copy of one the process
// made once with hostdb::createSqlite, closed.
void copySeededSqlite(const QString &path);

// Raw helpers on a given connection.
QList<QStringList> sqliteRows(sqlite3 *db, const QString &sql);
QList<QStringList> pgRows(PGconn *conn, const QString &sql);

} // namespace velto::test
