#include "HostDb.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

namespace velto::hostdb {

using namespace detail;

namespace {

QString attachedPath(const QString &mainPath, const QString &schema)
{
    if (mainPath.isEmpty() || mainPath == QLatin1String(":memory:"))
        return QStringLiteral(":memory:");
    return mainPath + QLatin1Char('.') + schema + QStringLiteral(".db");
}

bool attached(sqlite3 *db, const QString &schema)
{
    return sqlite3_db_filename(db, schema.toUtf8().constData()) != nullptr;
}

void attach(sqlite3 *db, const QString &file, const QString &schema)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray name = file.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("cannot attach %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
}

bool hasKit(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from main.velto_hostdb", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const bool yes = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return yes;
}

// Every file the kit writes carries this number in its header (PRAGMA application_id), so
// that a database of another application is recognised before anything touches it.
constexpr qint32 kApplicationId = 0x56454c54;   // "VELT"

enum class FileKind { Missing, Empty, Kit, KitUnmarked, Foreign };

// Whether the kit made the file at `path`, decided without writing anything: the header is
// read as plain bytes, and a database without the number (one the kit made before it wrote
// the number) is opened immutable, which creates no journal or WAL file, to look for the
// kit's marker table.
FileKind fileKind(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return FileKind::Missing;
    if (file.size() == 0)
        return FileKind::Empty;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray header = file.read(100);
    file.close();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::Foreign;
    const qint32 id = qFromBigEndian<qint32>(header.constData() + 68);
    if (id == kApplicationId)
        return FileKind::Kit;
    if (id != 0)
        return FileKind::Foreign;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")
                           + "?mode=ro&immutable=1";
    sqlite3 *db = nullptr;
    FileKind kind = FileKind::Foreign;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from main.velto_hostdb", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0)
            kind = FileKind::KitUnmarked;
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return kind;
}

Error notAHostDatabase(const QString &path)
{
    return Error(QStringLiteral("%1 is not a VELTO host database (the host did not create it); it was left unchanged")
                     .arg(path));
}

void markFiles(sqlite3 *db)
{
    for (const QString &schema : schemaNames()) {
        const QString name = schema == QLatin1String("velto") ? QStringLiteral("main") : schema;
        sqliteExec(db, QStringLiteral("PRAGMA %1.application_id = %2").arg(name).arg(kApplicationId));
    }
}

sqlite3 *openFile(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

struct Closer {
    sqlite3 *db;
    ~Closer() { sqlite3_close_v2(db); }
};

template<typename F>
void inTransaction(sqlite3 *db, F &&body)
{
    sqliteExec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        sqliteExec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

void attachSqlite(sqlite3 *db, const QString &mainPath)
{
    for (const QString &schema : schemaNames()) {
        if (schema == QLatin1String("velto") || attached(db, schema))
            continue;
        attach(db, attachedPath(mainPath, schema), schema);
    }
    // The session schema is private to the connection, as the host's session table is.
    if (!attached(db, QStringLiteral("velto")))
        attach(db, QStringLiteral(":memory:"), QStringLiteral("velto"));
    sqliteExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS velto.velto_session ("
                                  "NAME varchar(100) NOT NULL, C_VALUE varchar(4000), N_VALUE REAL)"));
    registerSqliteRoutines(db);
}

void installSqlite(sqlite3 *db)
{
    if (hasKit(db))
        return;
    inTransaction(db, [db] {
        for (const QString &statement : sqliteDdl())
            sqliteExec(db, statement);
        sqliteExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.velto_hostdb (versao INTEGER, criado_em TIMESTAMP)"));
        markFiles(db);
        auto sink = sqliteSink(db);
        writeSeed(*sink, kitToday());
        sqliteExec(db, QStringLiteral("INSERT INTO main.velto_hostdb VALUES (1, %1)")
                           .arg(dayNumber(QDateTime::currentDateTime()), 0, 'f', 8));
    });
}

void createSqlite(const QString &path)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Foreign)
        throw notAHostDatabase(path);
    sqlite3 *db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Closer closer{db};
    attachSqlite(db, path);
    // Write-ahead logging: a report window keeps a query open while the user works, and
    // readers must not stop other workstations from writing. The mode stays with the files.
    for (const QString &schema : schemaNames()) {
        if (schema != QLatin1String("velto"))
            sqliteExec(db, QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(schema));
    }
    sqliteExec(db, QStringLiteral("PRAGMA main.journal_mode = WAL"));
    installSqlite(db);
    // A database the kit made before it wrote its number gets it now.
    if (kind == FileKind::KitUnmarked)
        markFiles(db);
}

QStringList sqliteFiles(const QString &path)
{
    QStringList files{path};
    for (const QString &schema : schemaNames()) {
        if (schema != QLatin1String("velto"))
            files << attachedPath(path, schema);
    }
    return files;
}

sqlite3 *openSqlite(const QString &path)
{
    switch (fileKind(path)) {
    case FileKind::Missing:
        throw Error(QStringLiteral("host database %1 does not exist").arg(path));
    case FileKind::Empty:
    case FileKind::Foreign:
        throw notAHostDatabase(path);
    case FileKind::Kit:
    case FileKind::KitUnmarked:
        break;
    }
    sqlite3 *db = openFile(path, SQLITE_OPEN_READWRITE);
    try {
        attachSqlite(db, path);
        if (!hasKit(db))
            throw Error(QStringLiteral("%1 is not a VELTO host database").arg(path));
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

GeneratedLoadList generateLoadListSqlite(sqlite3 *db, qint64 lots, int codigoEmpresa, const QDate &departure)
{
    GeneratedLoadList out;
    out.codigoEmpresa = codigoEmpresa;
    out.lots = lots;
    inTransaction(db, [&] {
        auto sink = sqliteSink(db);
        writeGenerated(*sink, lots, codigoEmpresa, departure, out.sequencialRomaneio, out.tracedLots);
    });
    return out;
}

} // namespace velto::hostdb
