#include "HostDb.h"
#include "Routines.h"
#include "Schema.h"

#include <libpq-fe.h>

namespace velto::hostdb {

using namespace detail;

namespace {

// The advisory lock held while the kit is created ("VELT").
constexpr qint64 kCreationLock = 0x56454c54;

template<typename F>
void inTransaction(PGconn *conn, F &&body)
{
    pgExec(conn, QStringLiteral("BEGIN"));
    try {
        // "already exists, skipping" notices are expected on a second run.
        pgExec(conn, QStringLiteral("SET LOCAL client_min_messages = warning"));
        body();
        pgExec(conn, QStringLiteral("COMMIT"));
    } catch (...) {
        PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

// The role's password is a deployment setting: it comes from the environment and goes to
// the server already hashed, so that it shows in no statement log.
void createRole(PGconn *conn)
{
    const QByteArray password = qgetenv("VELTO_ROLE_PASSWORD");
    if (password.isEmpty())
        return;
    pgExec(conn, QStringLiteral(
                     "DO $r$ BEGIN "
                     "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velto_user') THEN CREATE ROLE velto_user LOGIN; END IF; "
                     "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
                     "END $r$"));
    char *hashed = PQencryptPasswordConn(conn, password.constData(), "velto_user", nullptr);
    if (!hashed)
        throw Error(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    char *literal = PQescapeLiteral(conn, hashed, qstrlen(hashed));
    PQfreemem(hashed);
    if (!literal)
        throw Error(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString sql = QStringLiteral("ALTER ROLE velto_user PASSWORD %1").arg(QString::fromUtf8(literal));
    PQfreemem(literal);
    pgExec(conn, sql);
    QStringList grants;
    for (const QString &schema : schemaNames()) {
        grants << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO velto_user").arg(schema)
               << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO velto_user").arg(schema);
    }
    grants << QStringLiteral("GRANT velto_user TO CURRENT_USER");
    pgExec(conn, grants.join(QLatin1String(";\n")));
}

// Dates typed as text ('15/12/2026') are read day first, in this session and in every later
// one.
void setDatabaseDateStyle(PGconn *conn)
{
    pgExec(conn, QStringLiteral(
        "DO $d$ BEGIN EXECUTE format('ALTER DATABASE %I SET datestyle = %L', current_database(), 'ISO, DMY'); END $d$"));
}

} // namespace

bool postgresHasKit(PGconn *conn)
{
    // Two steps: the server resolves every table of a statement before it runs it.
    if (pgScalar(conn, QStringLiteral("SELECT to_regclass('velto.velto_hostdb') IS NOT NULL")).toString() != QLatin1String("t"))
        return false;
    return pgScalar(conn, QStringLiteral("SELECT count(*) FROM velto.velto_hostdb")).toInt() > 0;
}

namespace {

// Holds the kit's creation lock: desktops that meet a new database together create the kit
// one at a time. (An advisory lock is the database's own: other databases on the server are
// not held up.)
class CreationLock
{
public:
    explicit CreationLock(PGconn *conn) : m_conn(conn)
    {
        pgExec(conn, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kCreationLock));
    }
    ~CreationLock()
    {
        PQclear(PQexec(m_conn, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kCreationLock).toUtf8().constData()));
    }
    CreationLock(const CreationLock &) = delete;
    CreationLock &operator=(const CreationLock &) = delete;

private:
    PGconn *m_conn;
};

void createLocked(PGconn *conn)
{
    // The kit goes only into a database of its own: one without it that already holds tables
    // or other objects belongs to another application and is left alone.
    if (!postgresHasKit(conn)
        && pgScalar(conn, QStringLiteral(
                              "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                              "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%'"))
                   .toInt() > 0)
        throw Error(QStringLiteral("database %1 is not a VELTO host database (it holds objects of its own); "
                                   "it was left unchanged").arg(QString::fromUtf8(PQdb(conn))));
    inTransaction(conn, [conn] {
        QStringList statements;
        for (const QString &schema : schemaNames())
            statements << QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema);
        statements << postgresDdl();
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS velto.velto_hostdb (versao integer, criado_em timestamp(0))");
        pgExec(conn, statements.join(QLatin1String(";\n")));
        pgExec(conn, postgresRoutinesSql());
        setDatabaseDateStyle(conn);
        if (pgScalar(conn, QStringLiteral("SELECT count(*) FROM velto.velto_hostdb")).toInt() == 0) {
            auto sink = postgresSink(conn);
            writeSeed(*sink, kitToday());
            pgExec(conn, QStringLiteral("INSERT INTO velto.velto_hostdb VALUES (1, localtimestamp(0))"));
        }
    });
    pgExec(conn, QStringLiteral("SET datestyle = 'ISO, DMY'"));
    createRole(conn);
    pgExec(conn, QStringLiteral("ANALYZE"));
}

} // namespace

void createPostgres(PGconn *conn)
{
    const CreationLock lock(conn);
    createLocked(conn);
}

void ensurePostgres(PGconn *conn)
{
    if (postgresHasKit(conn))
        return;
    const CreationLock lock(conn);
    // Another desktop may have made it while this one waited.
    if (!postgresHasKit(conn))
        createLocked(conn);
}

void preparePostgresCopy(PGconn *conn)
{
    setDatabaseDateStyle(conn);
    pgExec(conn, QStringLiteral("SET datestyle = 'ISO, DMY'"));
    createRole(conn);
}

PGconn *openPostgres(const QString &conninfo)
{
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw Error(msg);
    }
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    try {
        pgExec(conn, QStringLiteral("SET datestyle = 'ISO, DMY'"));
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    return conn;
}

GeneratedLoadList generateLoadListPostgres(PGconn *conn, qint64 lots, int codigoEmpresa, const QDate &departure)
{
    GeneratedLoadList out;
    out.codigoEmpresa = codigoEmpresa;
    out.lots = lots;
    inTransaction(conn, [&] {
        auto sink = postgresSink(conn);
        writeGenerated(*sink, lots, codigoEmpresa, departure, out.sequencialRomaneio, out.tracedLots);
    });
    pgExec(conn, QStringLiteral("ANALYZE velto_ven.item_pedido_lote; ANALYZE velto_pcp.lote_entrada; "
                                "ANALYZE velto_ven.item_pedido; ANALYZE velto_ven.pedido; "
                                "ANALYZE velto_pcp.recepcao_item_rastreado"));
    return out;
}

} // namespace velto::hostdb
