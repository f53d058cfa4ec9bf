#include "KitFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace velto::test {

// Every process that copies a kit template holds a shared lock on it for as long as it
// lives (on the process's server connection, so the server lets go when the process ends);
// a template is dropped only by a process that can take that lock exclusively at once.
QString kitTemplateLock(const char *function, const QString &name)
{
    return QStringLiteral("SELECT %1(4206207, hashtext('%2'))").arg(QLatin1String(function), name);
}

namespace {

void pgRun(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(msg);
}

// The seeded SQLite database of this process, in memory, made on first use.
sqlite3 *sqliteImage()
{
    struct Image {
        sqlite3 *db = nullptr;
        ~Image() { sqlite3_close_v2(db); }
    };
    static Image image;
    if (!image.db) {
        if (sqlite3_open(":memory:", &image.db) != SQLITE_OK)
            throw std::runtime_error("cannot open in-memory SQLite database");
        hostdb::attachSqlite(image.db, QStringLiteral(":memory:"));
        hostdb::installSqlite(image.db);
    }
    return image.db;
}

// The template this process copies, once known. Its own lock would not keep this process's
// connection from taking the exclusive one.
QString &ownTemplate()
{
    static QString name;
    return name;
}

// The kit's template database on the server, made by the first test process that needs it
// (the others wait on an advisory lock) and named after the kit's fingerprint, so that a
// changed kit, or another day's seed, gets a template of its own. No one connects to it.
QString postgresTemplate()
{
    static const QString name = [] {
        const QString name = QStringLiteral("velto_kit_") + QString::fromLatin1(hostdb::kitFingerprint().left(20));
        PGconn *server = postgresAdmin();
        pgRun(server, QStringLiteral("SELECT pg_advisory_lock(4206206)"));
        try {
            if (pgRows(server, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name)).isEmpty()) {
                // Built under another name and renamed when complete: a process that dies
                // half-way leaves no template behind that looks finished.
                const QString building = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
                pgRun(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
                pgRun(server, QStringLiteral("CREATE DATABASE %1").arg(building));
                PGconn *conn = hostdb::openPostgres(
                    QString::fromUtf8(qgetenv("VELTO_PG_CONNINFO") + " dbname=" + building.toUtf8()));
                try {
                    hostdb::createPostgres(conn);
                } catch (...) {
                    PQfinish(conn);
                    throw;
                }
                PQfinish(conn);
                pgRun(server, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
                pgRun(server, QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(name));
            }
            // Taken before the global lock goes, so that no one drops the template in between.
            pgRun(server, kitTemplateLock("pg_advisory_lock_shared", name));
            ownTemplate() = name;
            dropUnusedKitTemplates();
        } catch (...) {
            PQclear(PQexec(server, "SELECT pg_advisory_unlock(4206206)"));
            throw;
        }
        pgRun(server, QStringLiteral("SELECT pg_advisory_unlock(4206206)"));
        return name;
    }();
    return name;
}

} // namespace

void dropUnusedKitTemplates()
{
    PGconn *server = postgresAdmin();
    // Under the lock that building a template takes (it nests), so a half-built one is left.
    pgRun(server, QStringLiteral("SELECT pg_advisory_lock(4206206)"));
    const auto unlock = qScopeGuard([server] { PQclear(PQexec(server, "SELECT pg_advisory_unlock(4206206)")); });
    // Templates of an earlier kit are of no more use once no process copies them any more.
    for (const QStringList &old : pgRows(server, QStringLiteral(
             "SELECT datname FROM pg_database WHERE datname LIKE 'velto\\_kit\\_%'"))) {
        const QString &name = old.first();
        if (name == ownTemplate())
            continue;
        if (pgRows(server, kitTemplateLock("pg_try_advisory_lock", name)).value(0).value(0) != QLatin1String("t"))
            continue;   // in use: a process that copies it is still running
        const auto release = qScopeGuard(
            [server, &name] { PQclear(PQexec(server, kitTemplateLock("pg_advisory_unlock", name).toUtf8().constData())); });
        pgRun(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    }
}

std::unique_ptr<Kit> Kit::create(db::Dialect dialect)
{
    std::unique_ptr<Kit> kit(new Kit);
    if (dialect == db::Dialect::SQLite) {
        sqlite3 *image = sqliteImage();
        kit->m_host = HostConnection::open(dialect);
        hostdb::attachSqlite(kit->sqlite(), QStringLiteral(":memory:"));
        // The session schema is the connection's own, and starts empty.
        QStringList names{QStringLiteral("main")};
        for (const QString &schema : hostdb::schemaNames()) {
            if (schema != QLatin1String("velto"))
                names << schema;
        }
        for (const QString &name : std::as_const(names)) {
            const QByteArray n = name.toUtf8();
            sqlite3_backup *backup = sqlite3_backup_init(kit->sqlite(), n.constData(), image, n.constData());
            const bool done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            sqlite3_backup_finish(backup);
            if (!done)
                throw std::runtime_error(sqlite3_errmsg(kit->sqlite()));
        }
    } else {
        const QString source = postgresTemplate();
        kit->m_host = HostConnection::open(dialect, source);
        PQsetNoticeProcessor(kit->pg(), [](void *, const char *) {}, nullptr);
        hostdb::preparePostgresCopy(kit->pg());
    }
    return kit;
}

void copySeededSqlite(const QString &path)
{
    static QTemporaryDir dir;
    static QString made;
    if (made.isEmpty()) {
        made = dir.filePath(QStringLiteral("seeded.db"));
        hostdb::createSqlite(made);
    }
    const QStringList from = hostdb::sqliteFiles(made);
    const QStringList to = hostdb::sqliteFiles(path);
    for (qsizetype i = 0; i < from.size(); ++i) {
        QFile::remove(to[i]);
        if (!QFile::copy(from[i], to[i]))
            throw std::runtime_error("cannot copy " + from[i].toStdString() + " to " + to[i].toStdString());
    }
}

Kit::~Kit() = default;

void Kit::createAgain()
{
    if (dialect() == db::Dialect::SQLite)
        hostdb::installSqlite(sqlite());
    else
        hostdb::createPostgres(pg());
}

QList<QStringList> sqliteRows(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    QList<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *t = sqlite3_column_text(stmt, c);
            row << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
        }
        out << row;
    }
    const std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(msg);
    return out;
}

QList<QStringList> pgRows(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(msg);
    }
    QList<QStringList> out;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int c = 0; c < PQnfields(r); ++c)
            row << (PQgetisnull(r, i, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, c)));
        out << row;
    }
    PQclear(r);
    return out;
}

QList<QStringList> Kit::rows(const QString &sql)
{
    return dialect() == db::Dialect::SQLite ? sqliteRows(sqlite(), sql) : pgRows(pg(), sql);
}

QString Kit::value(const QString &sql)
{
    const QList<QStringList> r = rows(sql);
    if (r.isEmpty() || r.first().isEmpty())
        throw std::runtime_error("no value: " + sql.toStdString());
    return r.first().first();
}

QString Kit::routine(const QString &oracleName, const QString &args) const
{
    const QStringList parts = oracleName.split(QLatin1Char('.'));
    if (dialect() == db::Dialect::SQLite)
        return parts.join(QLatin1String("__")).toUpper() + QLatin1Char('(') + args + QLatin1Char(')');
    QString name = parts.first().toLower() + QLatin1Char('.') + parts.mid(1).join(QLatin1String("__")).toLower();
    return name + QLatin1Char('(') + args + QLatin1Char(')');
}

QString Kit::dateLiteral(const QDate &date) const
{
    if (dialect() == db::Dialect::SQLite)
        return QString::number(QDate(1899, 12, 30).daysTo(date));
    return QStringLiteral("date '%1'").arg(date.toString(Qt::ISODate));
}

QByteArray Kit::pgConninfo() const
{
    return qgetenv("VELTO_PG_CONNINFO") + " dbname=" + PQdb(pg());
}

} // namespace velto::test
