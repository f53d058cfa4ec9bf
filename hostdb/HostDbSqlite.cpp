#include "HostDb.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace velto::hostdb {

using namespace detail;

namespace {

QString attachedPath(const QString &mainPath, const QString &schema)
{
    if (mainPath.isEmpty() || mainPath == QLatin1String(":memory:"))
        return QStringLiteral(":memory:");
    return mainPath + QLatin1Char('.') + schema + QStringLiteral(".db");
}

// The file of `schema` of the host database at `mainPath` (the session schema's is the main file).
QString schemaFile(const QString &mainPath, const QString &schema)
{
    return schema == QLatin1String("velto") ? mainPath : attachedPath(mainPath, schema);
}

qint64 sqliteInt(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
    const int rc = sqlite3_step(stmt);
    const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
    return value;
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

QString schemaFileName(const QString &schema)
{
    return schema == QLatin1String("velto") ? QStringLiteral("main") : schema;
}

// Whether the kit made the file of `schema` at `path`, decided without writing anything: the
// header is read as plain bytes, and a database without the number (one the kit made before
// it wrote the number) is opened immutable, which creates no journal or WAL file, to look at
// its tables: the main file must hold the kit's marker table; a schema's file, only tables of
// the kit's for that schema, and only beside such a main file (`unmarkedKit`).
FileKind fileKind(const QString &path, const QString &schema, bool unmarkedKit)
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
    const bool isMain = schema == QLatin1String("velto");
    if (id != 0 || (!isMain && !unmarkedKit))
        return FileKind::Foreign;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")
                           + "?mode=ro&immutable=1";
    sqlite3 *db = nullptr;
    FileKind kind = FileKind::Foreign;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (isMain) {
            if (sqlite3_prepare_v2(db, "select count(*) from main.velto_hostdb", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0)
                kind = FileKind::KitUnmarked;
        } else if (sqlite3_prepare_v2(db, "select name from main.sqlite_master where type = 'table'", -1, &stmt,
                                      nullptr) == SQLITE_OK) {
            QSet<QString> ours;
            for (const Table &t : tables()) {
                if (schema == QLatin1String(t.schema))
                    ours.insert(QString::fromLatin1(t.name).toLower());
            }
            kind = FileKind::KitUnmarked;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                if (!ours.contains(name.toLower()))
                    kind = FileKind::Foreign;
            }
            if (rc != SQLITE_DONE)
                kind = FileKind::Foreign;
        }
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

// The kind of every file of the host database at `path` (the main file first, then one per
// schema), checked before anything is opened for writing: the first file that belongs to
// another application is refused by name.
std::vector<FileKind> checkedFiles(const QString &path)
{
    std::vector<FileKind> kinds;
    bool unmarkedKit = false;
    for (const QString &schema : schemaNames()) {
        const QString file = schemaFile(path, schema);
        const FileKind kind = fileKind(file, schema, unmarkedKit);
        if (kind == FileKind::Foreign)
            throw notAHostDatabase(file);
        if (schema == QLatin1String("velto"))
            unmarkedKit = kind == FileKind::KitUnmarked;
        kinds.push_back(kind);
    }
    return kinds;
}

// The same check under the creation's lock, on the attached files: one that another
// process has made meanwhile must be the kit's (its number) or still empty.
void checkFilesLocked(sqlite3 *db, const QString &path, bool unmarkedKit)
{
    for (const QString &schema : schemaNames()) {
        const QString name = schemaFileName(schema);
        const qint64 id = sqliteInt(db, QStringLiteral("PRAGMA %1.application_id").arg(name));
        const qint64 objects = sqliteInt(db, QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(name));
        if (id != kApplicationId && !(id == 0 && (objects == 0 || unmarkedKit)))
            throw notAHostDatabase(schemaFile(path, schema));
    }
}

void markFiles(sqlite3 *db)
{
    for (const QString &schema : schemaNames())
        sqliteExec(db, QStringLiteral("PRAGMA %1.application_id = %2").arg(schemaFileName(schema)).arg(kApplicationId));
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

// How long a desktop waits for another that is creating the kit on the same new database.
constexpr int kCreationBusyMs = 60000;

// Write-ahead logging for one file. Changing the mode takes the file's write lock from
// within a read, so SQLite answers "busy" at once, without waiting, while another desktop
// holds that lock: it is tried again until the creation's wait runs out.
void setWal(sqlite3 *db, const QString &name)
{
    const QByteArray query = QStringLiteral("PRAGMA %1.journal_mode").arg(name).toUtf8();
    const QByteArray change = QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(name).toUtf8();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCreationBusyMs);
    for (;;) {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, query.constData(), -1, &stmt, nullptr);
        bool wal = false;
        if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "wal") == 0;
        sqlite3_finalize(stmt);
        if (wal)
            return;
        rc = sqlite3_exec(db, change.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            continue;   // read the mode back: the change may not have taken
        if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp)
            throw Error(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(db))));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The kit's schema and seed, inside a transaction that holds the write lock of every file.
void installLocked(sqlite3 *db)
{
    if (hasKit(db))
        return;
    // The number first: any page of a file that reaches the disk carries it.
    markFiles(db);
    for (const QString &statement : sqliteDdl())
        sqliteExec(db, statement);
    sqliteExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.velto_hostdb (versao INTEGER, criado_em TIMESTAMP)"));
    auto sink = sqliteSink(db);
    writeSeed(*sink, kitToday());
    sqliteExec(db, QStringLiteral("INSERT INTO main.velto_hostdb VALUES (1, %1)")
                       .arg(dayNumber(QDateTime::currentDateTime()), 0, 'f', 8));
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
    inTransaction(db, [db] { installLocked(db); });
}

void createSqlite(const QString &path)
{
    const std::vector<FileKind> kinds = checkedFiles(path);
    const bool unmarkedKit = kinds.front() == FileKind::KitUnmarked;
    const bool marked = std::all_of(kinds.begin(), kinds.end(), [](FileKind k) { return k == FileKind::Kit; });
    sqlite3 *db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Closer closer{db};
    // Desktops that start together on a new database wait here while one of them creates it.
    sqlite3_busy_timeout(db, kCreationBusyMs);
    attachSqlite(db, path);
    if (!marked || !hasKit(db)) {
        // The check and the creation under one write lock on every file: the first desktop
        // creates the kit, the others find it made (or half made, with the kit's number).
        inTransaction(db, [&] {
            checkFilesLocked(db, path, unmarkedKit);
            installLocked(db);
            // A database the kit made before it wrote its number gets it now.
            if (unmarkedKit)
                markFiles(db);
        });
    }
    // Write-ahead logging: a report window keeps a query open while the user works, and
    // readers must not stop other workstations from writing. The mode stays with the files;
    // it can only change outside a transaction, so it comes once the files hold the kit.
    for (const QString &schema : schemaNames())
        setWal(db, schemaFileName(schema));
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
    switch (checkedFiles(path).front()) {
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
