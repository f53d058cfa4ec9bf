#include "SqliteConnection.h"

#include "../DbError.h"
#include "../dialect/SqliteFunctions.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace velto::db {

namespace {

DbError sqliteError(sqlite3 *db)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(db)),
                   QString::number(sqlite3_extended_errcode(db)));
}

struct StmtDeleter {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

bool onlyBlanks(const char *tail)
{
    // What follows the first statement: blanks, semicolons and comments are allowed.
    const char *p = tail;
    while (p && *p) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            return false;
        }
    }
    return true;
}

StmtPtr prepare(sqlite3 *db, const QByteArray &sql, const QVector<BoundValue> &params)
{
    // SQLite reads the text only up to a NUL, so what follows it would silently be dropped.
    if (sql.contains('\0'))
        throw DbError(QStringLiteral("The statement contains a NUL character"));
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, &tail);
    StmtPtr stmt(raw);
    if (prepared != SQLITE_OK)
        throw sqliteError(db);
    if (!stmt)
        throw DbError(QStringLiteral("No SQL statement available"));
    if (!onlyBlanks(tail))
        throw DbError(QStringLiteral("Only one statement can be run at a time"));
    for (int i = 0; i < params.size(); ++i) {
        const BoundValue &v = params[i];
        int rc = SQLITE_OK;
        switch (v.kind) {
        case BoundValue::Kind::Null:
            rc = sqlite3_bind_null(stmt.get(), i + 1);
            break;
        case BoundValue::Kind::Float:
            // Whole numbers bind as integers so that text made of them reads "5", not "5.0".
            if (std::isfinite(v.number) && v.number == std::trunc(v.number) && std::fabs(v.number) < 9e15)
                rc = sqlite3_bind_int64(stmt.get(), i + 1, sqlite3_int64(v.number));
            else
                rc = sqlite3_bind_double(stmt.get(), i + 1, v.number);
            break;
        case BoundValue::Kind::String: {
            const QByteArray utf8 = v.text.toUtf8();
            rc = sqlite3_bind_text(stmt.get(), i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK && rc != SQLITE_RANGE)
            throw sqliteError(db);
    }
    return stmt;
}

} // namespace

// Rows are stepped from the statement as the caller walks, and every row stepped is kept in a
// compact form (numbers inline, text bytes in one arena), so that going back never runs the
// statement again: an open result shows the rows it first showed, whatever changed since.
// Before the layer writes on the same connection the rest of the result is read (drain), so
// that no write of ours lands in the rows still to come either.
// A forward cursor keeps only the row it stepped last: each new row takes the place of the
// one before, so a walk over any number of rows holds one row. A drain still keeps every
// row that was left.
class SqliteCursor : public Cursor
{
public:
    SqliteCursor(SqliteConnection &owner, sqlite3 *db, StmtPtr stmt, const QHash<QString, FieldType> &hints,
                 bool forward = false)
        : m_owner(&owner), m_db(db), m_stmt(std::move(stmt)), m_dropRows(forward)
    {
        sqlite3_stmt *s = m_stmt.get();
        m_columns = sqlite3_column_count(s);
        const size_t rowBytes = sizeof(Cell) * size_t(std::max(1, m_columns));
        m_rowsPerBlock = std::max<size_t>(1, kBlockBytes / rowBytes);
        m_rowsPerLarge = std::max<size_t>(1, kLargeBytes / rowBytes);
        m_smallRows = kSmallBlocks * m_rowsPerBlock;
        m_names.reserve(m_columns);
        m_types.reserve(size_t(m_columns));
        for (int c = 0; c < m_columns; ++c) {
            m_names << QString::fromUtf8(sqlite3_column_name(s, c));
            FieldType t = sqliteDeclaredType(sqlite3_column_decltype(s, c));
            if (t == FieldType::Unknown)
                t = hints.value(m_names.last().toUpper(), FieldType::Unknown);
            m_types.push_back(t);
        }
        advance();   // throws with m_stmt still owned: the statement is finalized
        // Expressions without a declared type take the type of their first value.
        for (int c = 0; c < m_columns; ++c) {
            if (m_types[size_t(c)] != FieldType::Unknown)
                continue;
            FieldType t = FieldType::String;
            if (m_rows > 0) {
                switch (cell(0, c).type) {
                case SQLITE_INTEGER: t = FieldType::LargeInt; break;
                case SQLITE_FLOAT: t = FieldType::Float; break;
                case SQLITE_BLOB: t = FieldType::Blob; break;
                default: break;
                }
            }
            m_types[size_t(c)] = t;
        }
        if (m_stmt)
            m_owner->track(this);
    }
    ~SqliteCursor() override
    {
        if (m_owner)
            m_owner->untrack(this);
    }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override { return m_names.value(column); }
    FieldType columnType(int column) const override { return m_types[size_t(column)]; }

    bool fetchTo(qsizetype row) override
    {
        if (row < 0)
            return false;
        if (row < m_base)
            throw leftBehindError();
        while (m_rows <= row && m_stmt)
            advance();
        if (row >= m_rows && m_error)
            throw *m_error;
        return row < m_rows;
    }
    qsizetype fetchedCount() const override { return m_rows; }
    bool allFetched() const override { return !m_stmt; }

    // Reads the rest of the result now. A failure is kept for the walk that reaches it.
    void drain() noexcept
    {
        m_dropRows = false;
        try {
            while (m_stmt)
                advance();
        } catch (const DbError &error) {
            m_error = error;
        } catch (...) {
            m_error = DbError(QStringLiteral("Out of memory while reading the result"));
            finish();
        }
    }
    void forgetOwner() { m_owner = nullptr; }

    bool isNull(qsizetype row, int column) override { return at(row, column).type == SQLITE_NULL; }

    double toDouble(qsizetype row, int column) override
    {
        const Cell &c = at(row, column);
        switch (c.type) {
        case SQLITE_INTEGER: return double(c.i);
        case SQLITE_FLOAT: return c.d;
        case SQLITE_NULL: return 0;
        default: return text(c).toDouble();
        }
    }

    qint64 toInt64(qsizetype row, int column) override
    {
        const Cell &c = at(row, column);
        switch (c.type) {
        case SQLITE_INTEGER: return c.i;
        case SQLITE_FLOAT: return qint64(c.d);
        case SQLITE_NULL: return 0;
        default: return text(c).toLongLong();
        }
    }

    QString toString(qsizetype row, int column) override
    {
        if (m_types[size_t(column)] != FieldType::String)
            return value(row, column).toString();
        const Cell &c = at(row, column);
        if (c.type == SQLITE_TEXT)
            return text(c);
        return value(row, column).toString();
    }

    bool utf8Text(qsizetype row, int column, QByteArrayView *text) override
    {
        if (m_types[size_t(column)] != FieldType::String)
            return false;
        const Cell &c = at(row, column);
        if (c.type != SQLITE_TEXT)
            return false;
        *text = QByteArrayView(c.bytes, qsizetype(c.len));
        return true;
    }

    QVariant value(qsizetype row, int column) override
    {
        const Cell &c = at(row, column);
        return typed(c, column, (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) ? c.bytes : nullptr);
    }

private:
    struct Cell {
        union {
            qint64 i;
            double d;
            const char *bytes;   // in a text block, which never moves
        };
        quint32 len;
        quint8 type;
    };

    const Cell &cell(qsizetype row, int column) const
    {
        if (row == m_rows - 1) [[likely]]   // the row stepped last: what a walk reads
            return m_lastRow[column];
        return keptCell(row, column);
    }
    [[gnu::noinline]] const Cell &keptCell(qsizetype row, int column) const
    {
        const auto [block, slot] = place(size_t(row - m_base));
        return m_cellBlocks[block].get()[slot * size_t(m_columns) + size_t(column)];
    }
    // The block and the slot in it of the n-th row kept.
    std::pair<size_t, size_t> place(size_t n) const
    {
        if (n < m_smallRows)
            return {n / m_rowsPerBlock, n % m_rowsPerBlock};
        n -= m_smallRows;
        return {kSmallBlocks + n / m_rowsPerLarge, n % m_rowsPerLarge};
    }
    // A cell of a row the caller may not have fetched yet (models read without walking). The
    // row stepped last, which a walk reads, is answered inline; the rest out of line.
    const Cell &at(qsizetype row, int column)
    {
        if (row == m_rows - 1 && row >= m_base) [[likely]]
            return m_lastRow[column];
        return atOther(row, column);
    }
    [[gnu::noinline]] const Cell &atOther(qsizetype row, int column)
    {
        if (row < m_base)
            throw leftBehindError();
        if (row >= m_rows && !fetchTo(row))
            throw DbError(QStringLiteral("Record not found"));
        return cell(row, column);
    }
    QString text(const Cell &c) const { return QString::fromUtf8(c.bytes, qsizetype(c.len)); }

    QVariant typed(const Cell &c, int column, const char *bytes) const
    {
        const auto asText = [&] { return QString::fromUtf8(bytes, qsizetype(c.len)); };
        if (c.type == SQLITE_NULL)
            return QVariant();
        switch (m_types[size_t(column)]) {
        case FieldType::Date:
        case FieldType::DateTime: {
            const bool number = c.type == SQLITE_INTEGER || c.type == SQLITE_FLOAT;
            const double days = c.type == SQLITE_INTEGER ? double(c.i) : c.d;
            if (number && m_types[size_t(column)] == FieldType::Date)
                return dateFromDays(days);
            const QDateTime dt = number ? fromDays(days) : parseDateText(asText());
            if (!dt.isValid())
                return asText();
            if (m_types[size_t(column)] == FieldType::Date)
                return dt.date();
            return dt;
        }
        case FieldType::Integer:
            if (c.type == SQLITE_INTEGER)
                return int(c.i);
            if (c.type == SQLITE_FLOAT)
                return c.d;   // a fraction in an integer column is kept, not cut
            return asText();
        case FieldType::LargeInt:
            if (c.type == SQLITE_INTEGER)
                return qint64(c.i);
            if (c.type == SQLITE_FLOAT)
                return c.d;
            return asText();
        case FieldType::Float:
            if (c.type == SQLITE_INTEGER)
                return double(c.i);
            if (c.type == SQLITE_FLOAT)
                return c.d;
            {
                bool ok = false;
                const double d = asText().toDouble(&ok);
                return ok ? QVariant(d) : QVariant(asText());
            }
        case FieldType::Boolean:
            return c.type == SQLITE_INTEGER ? QVariant(c.i != 0) : QVariant(asText());
        case FieldType::Blob:
            return QByteArray(bytes, qsizetype(c.len));
        default:
            if (c.type == SQLITE_INTEGER)
                return QString::number(c.i);
            if (c.type == SQLITE_FLOAT)
                return QString::number(c.d, 'g', 15);
            return asText();
        }
    }

    static QDateTime parseDateText(const QString &s)
    {
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
        return dt;
    }

    const char *keepBytes(const char *p, size_t len)
    {
        if (len == 0)
            return nullptr;
        if (len > m_textLeft) {
            const bool large = m_textBlocks.size() >= kSmallBlocks;
            size_t size = std::max(len, large ? kLargeBytes : kBlockBytes);
            m_textBlocks.emplace_back(static_cast<char *>(newBlock(size, large)));
            m_textFree = m_textBlocks.back().get();
            m_textLeft = size;
            m_lastTextSize = size;
        }
        char *out = m_textFree;
        std::memcpy(out, p, len);
        m_textFree += len;
        m_textLeft -= len;
        return out;
    }

    // Appends the statement's current row.
    void keepRow()
    {
        sqlite3_stmt *s = m_stmt.get();
        if (m_slotsLeft == 0) {   // the same blocks as place() counts them
            const bool large = m_cellBlocks.size() >= kSmallBlocks;
            const size_t rows = large ? m_rowsPerLarge : m_rowsPerBlock;
            size_t bytes = rows * sizeof(Cell) * size_t(m_columns);
            m_cellBlocks.emplace_back(static_cast<Cell *>(newBlock(bytes, large)));
            m_nextSlot = m_cellBlocks.back().get();
            m_slotsLeft = rows;
        }
        Cell *row = m_nextSlot;
        for (int column = 0; column < m_columns; ++column) {
            Cell &cell = row[column];
            cell.len = 0;
            // One call that takes the connection's lock per value, not two or three: the value's
            // own readers take none. They are safe without it only where they convert nothing
            // (a conversion allocates from the connection), so a number is read as its own
            // type, and text and blobs, which a UTF-16 database or a zero-filled blob would
            // convert, through the locking calls (the length once the bytes are there).
            sqlite3_value *v = sqlite3_column_value(s, column);
            cell.type = quint8(sqlite3_value_type(v));
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.i = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                cell.d = sqlite3_value_double(v);
                break;
            case SQLITE_NULL:
                cell.i = 0;
                break;
            default: {
                const void *p = cell.type == SQLITE_BLOB ? sqlite3_column_blob(s, column)
                                                         : static_cast<const void *>(sqlite3_column_text(s, column));
                cell.len = quint32(sqlite3_value_bytes(v));
                cell.bytes = keepBytes(static_cast<const char *>(p), cell.len);
                break;
            }
            }
        }
        m_lastRow = row;   // only once the row is whole: the caller counts it only then
        m_nextSlot += m_columns;
        --m_slotsLeft;
    }

    void advance()
    {
        const int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW) {
            if (m_dropRows && m_rows > m_base)
                dropKept();
            keepRow();
            ++m_rows;
            return;
        }
        if (rc == SQLITE_DONE) {
            finish();
            return;
        }
        const DbError error = sqliteError(m_db);
        finish();
        throw error;
    }

    // A large block is a whole number of 2 MB pages (`bytes` is rounded up to it) that the
    // kernel may back with huge pages: one page fault for 2 MB instead of 512, which is most
    // of what keeping a large result costs (on a virtual machine above all).
    static void *newBlock(size_t &bytes, bool large)
    {
        if (large)   // aligned_alloc takes whole multiples of the alignment only
            bytes = (bytes + kLargeBytes - 1) / kLargeBytes * kLargeBytes;
        void *p = large ? std::aligned_alloc(kLargeBytes, bytes) : std::malloc(bytes);
        if (!p)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (large)
            ::madvise(p, bytes, MADV_HUGEPAGE);   // advice only: without it, ordinary pages
#endif
        return p;
    }

    // Forgets the rows kept so far, keeping one block of each kind to reuse.
    void dropKept()
    {
        m_base = m_rows;
        m_cellBlocks.erase(m_cellBlocks.begin(), m_cellBlocks.end() - 1);
        m_nextSlot = m_cellBlocks.back().get();   // a forward walk's only block, a small one
        m_slotsLeft = m_rowsPerBlock;
        if (!m_textBlocks.empty()) {
            m_textBlocks.erase(m_textBlocks.begin(), m_textBlocks.end() - 1);
            m_textFree = m_textBlocks.back().get();
            m_textLeft = m_lastTextSize;
        }
    }

    // The walk is over: the statement goes now, releasing its read of the database.
    void finish()
    {
        m_stmt.reset();
        if (m_owner)
            m_owner->untrack(this);
        m_owner = nullptr;
    }

    SqliteConnection *m_owner;
    sqlite3 *m_db;
    StmtPtr m_stmt;   // null once every row has been read
    int m_columns = 0;
    QStringList m_names;
    std::vector<FieldType> m_types;
    qsizetype m_rows = 0;   // rows read so far
    qsizetype m_base = 0;   // the first row still kept
    bool m_dropRows;        // a forward walk: a new row replaces the ones kept
    // Rows and their text go into blocks of fixed size that are never moved or grown: keeping
    // a row costs a copy of its values, not the repeated moves (and fresh pages) of one
    // growing array. The first 2 MB of each kind come in small blocks, which malloc reuses
    // from query to query; a result larger than that goes on in large blocks (newBlock).
    static constexpr size_t kBlockBytes = 32 * 1024;
    static constexpr size_t kLargeBytes = 2 * 1024 * 1024;
    static constexpr size_t kSmallBlocks = kLargeBytes / kBlockBytes;
    struct FreeBlock {
        void operator()(void *p) const { std::free(p); }
    };
    size_t m_rowsPerBlock = 1;
    size_t m_rowsPerLarge = 1;
    size_t m_smallRows = 0;   // rows kept in the small blocks
    std::vector<std::unique_ptr<Cell[], FreeBlock>> m_cellBlocks;
    const Cell *m_lastRow = nullptr;   // the cells of row m_rows - 1
    Cell *m_nextSlot = nullptr;        // where the next row goes
    size_t m_slotsLeft = 0;            // rows the last cell block still has room for
    std::vector<std::unique_ptr<char[], FreeBlock>> m_textBlocks;
    char *m_textFree = nullptr;   // free space of the last text block
    size_t m_textLeft = 0;
    size_t m_lastTextSize = 0;
    std::optional<DbError> m_error;
};

FieldType sqliteDeclaredType(const char *decl)
{
    if (!decl || !*decl)
        return FieldType::Unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    if (t == "DATE")
        return FieldType::Date;
    if (t.startsWith("TIMESTAMP") || t.startsWith("DATETIME"))
        return FieldType::DateTime;
    if (t.startsWith("BIGINT") || t.startsWith("INT8"))
        return FieldType::LargeInt;
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB"))
        return FieldType::String;
    if (t.contains("BLOB"))
        return FieldType::Blob;
    if (t.startsWith("BOOL"))
        return FieldType::Boolean;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM") || t.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

SqliteConnection::SqliteConnection(sqlite3 *db, bool owned) : m_db(db), m_owned(owned)
{
}

void SqliteConnection::ensureFunctions()
{
    if (m_functions)
        return;
    registerSqliteDialectFunctions(m_db);
    m_functions = true;
}

SqliteConnection::~SqliteConnection()
{
    for (SqliteCursor *cursor : m_open)
        cursor->forgetOwner();
    if (m_functions)
        unregisterSqliteDialectFunctions(m_db);
    if (m_owned)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<Connection> SqliteConnection::adopt(void *handle)
{
    return std::unique_ptr<Connection>(new SqliteConnection(static_cast<sqlite3 *>(handle), false));
}

std::unique_ptr<Connection> SqliteConnection::open(const QString &path, const std::function<void(void *)> &hook,
                                                   int busyTimeoutSeconds)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        DbError error = db ? sqliteError(db) : DbError(QStringLiteral("out of memory"));
        sqlite3_close_v2(db);
        throw error;
    }
    std::unique_ptr<Connection> conn(new SqliteConnection(db, true));
    // Without a busy timeout any write of another connection fails a statement at once.
    sqlite3_busy_timeout(db, busyTimeoutSeconds * 1000);
    if (hook)
        hook(db);
    return conn;
}

void SqliteConnection::track(SqliteCursor *cursor)
{
    m_open.push_back(cursor);
}

void SqliteConnection::untrack(SqliteCursor *cursor)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), cursor), m_open.end());
}

void SqliteConnection::drainOpenCursors()
{
    // drain() untracks each cursor as it finishes.
    while (!m_open.empty()) {
        SqliteCursor *cursor = m_open.back();
        cursor->drain();
        untrack(cursor);
    }
}

std::unique_ptr<Cursor> SqliteConnection::query(const QString &sql, const QVector<BoundValue> &params,
                                                 const QHash<QString, FieldType> &typeHints)
{
    return start(sql, params, typeHints, false);
}

std::unique_ptr<Cursor> SqliteConnection::queryForward(const QString &sql, const QVector<BoundValue> &params,
                                                        const QHash<QString, FieldType> &typeHints)
{
    return start(sql, params, typeHints, true);
}

std::unique_ptr<Cursor> SqliteConnection::start(const QString &sql, const QVector<BoundValue> &params,
                                                 const QHash<QString, FieldType> &typeHints, bool forward)
{
    ensureFunctions();
    StmtPtr stmt = prepare(m_db, sql.toUtf8(), params);
    if (!sqlite3_stmt_readonly(stmt.get()))
        drainOpenCursors();
    return std::make_unique<SqliteCursor>(*this, m_db, std::move(stmt), typeHints, forward);
}

qint64 SqliteConnection::exec(const QString &sql, const QVector<BoundValue> &params)
{
    ensureFunctions();
    const StmtPtr stmt = prepare(m_db, sql.toUtf8(), params);
    if (!sqlite3_stmt_readonly(stmt.get()))
        drainOpenCursors();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw sqliteError(m_db);
    return sqlite3_changes64(m_db);
}

// A savepoint works the same inside and outside a transaction of the host's: outside, it
// opens one that its release commits.
void SqliteConnection::beginAtomic()
{
    exec(QStringLiteral("SAVEPOINT velto_block"), {});
}

void SqliteConnection::commitAtomic()
{
    drainOpenCursors();   // a block that ends in a query must not hold a read past its commit
    exec(QStringLiteral("RELEASE velto_block"), {});
}

void SqliteConnection::rollbackAtomic() noexcept
{
    // Some errors (a full disk, ON CONFLICT ROLLBACK) have already rolled the whole
    // transaction back, savepoint included.
    if (sqlite3_get_autocommit(m_db))
        return;
    drainOpenCursors();
    sqlite3_exec(m_db, "ROLLBACK TO velto_block; RELEASE velto_block", nullptr, nullptr, nullptr);
}

} // namespace velto::db
