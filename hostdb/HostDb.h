#pragma once

// The host database kit: the schema, seed data and routines that the VELTO ERP keeps in its
// Oracle database, rebuilt for SQLite and PostgreSQL. It is the demo host's and the tests'
// database, not part of the plug-in.
//
// Oracle schemas become attached databases on SQLite (files next to the main file, named
// "<main>.<schema>.db"; the session schema `velto` is an in-memory database of each
// connection) and schemas on PostgreSQL. Routines follow the names the statement translator
// expects: OWNER.NAME -> SQLite OWNER__NAME / PostgreSQL owner.name, OWNER.PKG.NAME ->
// SQLite OWNER__PKG__NAME / PostgreSQL owner.pkg__name.
//
// Every call throws velto::hostdb::Error with the backend's message on failure.

#include <QDate>
#include <QString>
#include <QStringList>

#include <stdexcept>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace velto::hostdb {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The schemas of the host database, as Oracle names them (lower case).
QStringList schemaNames();

// --- SQLite -------------------------------------------------------------------------------

// Creates the host database at `path` (main file plus one file per schema) with schema and
// seed data; a missing or empty (0-byte) file is new. On a database that already holds the
// kit it changes nothing, so it may run on every start. Every file the kit creates carries
// its number in the header (PRAGMA application_id); a file of another application, the main
// one or any schema's, is refused with Error naming it before anything is written or created
// (a database the kit made before it wrote the number has its marker table and its tables,
// and gets the number now). Processes that start together on a new database wait for the
// one that creates it (the check and the creation happen under one write lock).
void createSqlite(const QString &path);

// Opens the host database at `path`, which createSqlite made, and prepares the connection as
// the host does: schema files attached, an empty session table of its own, the host routines
// registered. Refuses, untouched, a file that is not a host database. The caller closes it
// with sqlite3_close_v2.
sqlite3 *openSqlite(const QString &path);

// The files of the host database at `path`: the main file, then one per schema.
QStringList sqliteFiles(const QString &path);

// For a connection the caller opened (for instance an in-memory one): attaches the schemas
// (files next to `mainPath`, or in-memory databases when it is ":memory:" or empty), creates
// the session table and registers the routines. Needed once per connection.
void attachSqlite(sqlite3 *db, const QString &mainPath);

// Creates schema and seed data on a connection that attachSqlite prepared. Idempotent.
void installSqlite(sqlite3 *db);

// Registers the host routines on a connection (attachSqlite does it).
void registerSqliteRoutines(sqlite3 *db);

// --- PostgreSQL ---------------------------------------------------------------------------

// Creates schemas, tables, routines and seed data in the connection's database, makes
// 'ISO, DMY' the database's date style (and the current session's), and, when the
// environment variable VELTO_ROLE_PASSWORD is set, the role VELTO_USER with that password.
// Idempotent; sessions that run it together on one database take turns (an advisory lock).
// Refuses a database without the kit that already holds objects of its own (another
// application's).
void createPostgres(PGconn *conn);

// Creates the kit (as createPostgres) unless the database holds it already: what a host runs
// at every start. Of the desktops that meet a new database together, the first creates the
// kit and the others, waiting for it, change nothing.
void ensurePostgres(PGconn *conn);

// For a database copied from a kit database (CREATE DATABASE ... TEMPLATE): what a copy does
// not inherit, the database's date style and the role, as createPostgres makes them.
void preparePostgresCopy(PGconn *conn);

// Connects as the host does: date style DMY for the session, notices silenced.
// The caller closes it with PQfinish.
PGconn *openPostgres(const QString &conninfo);

// Whether the connection's database already holds the kit.
bool postgresHasKit(PGconn *conn);

// A digest of everything the kit writes (schema, routines, today's seed): a copy of a kit
// database made while it stays the same equals a new one.
QByteArray kitFingerprint();

// The day the seed takes for today (the load lists that depart on the day the kit is made):
// VELTO_KIT_TODAY (yyyy-MM-dd) when set, so that a test run sees one day from start to end
// whatever the clock does; otherwise the clock's date. Read once per process, so that one
// process never seeds two different days. Throws Error when VELTO_KIT_TODAY is not a date.
QDate kitToday();

// --- large data ---------------------------------------------------------------------------

struct GeneratedLoadList {
    int codigoEmpresa = 1;
    qint64 sequencialRomaneio = 0;
    qint64 lots = 0;            // lots written (item_pedido_lote rows)
    qint64 tracedLots = 0;      // lots with a traced reception item of origin
};

// Writes one more load list of `lots` lots for company `codigoEmpresa`, departing on
// `departure`, on a database that holds the kit, in one transaction (prepared inserts on
// SQLite, COPY on PostgreSQL). Four lots in five have a traced origin, the rest none; the
// products cycle through the seed's products so the report groups them into a few hundred
// lines. Returns the new load list's number.
GeneratedLoadList generateLoadListSqlite(sqlite3 *db, qint64 lots, int codigoEmpresa = 1,
                                         const QDate &departure = QDate(2027, 1, 20));
GeneratedLoadList generateLoadListPostgres(PGconn *conn, qint64 lots, int codigoEmpresa = 1,
                                           const QDate &departure = QDate(2027, 1, 20));

// --- seed facts that tests and the demo rely on ---------------------------------------------

namespace seed {
constexpr int kEmpresaPrincipal = 1;          // Frigorífico Vale do Sepotuba
constexpr int kEmpresaRecusada = 3;           // refused by VELTO.PERMISSAO_EMPRESA
constexpr qint64 kRomaneioDemo = 1001;        // company 1, departs 15/12/2026, every lot kind
constexpr qint64 kRomaneioSemCarregamento = 1002;   // company 1, 15/12/2026, no loading number
constexpr qint64 kRomaneioGrande = 1003;      // company 1, departs on the creation day, ~150 lines
constexpr qint64 kRomaneioOutraEmpresa = 1004;      // company 2
constexpr qint64 kRomaneioVazio = 1007;       // company 1, no orders
inline QDate dataSaidaDemo() { return QDate(2026, 12, 15); }
} // namespace seed

} // namespace velto::hostdb
