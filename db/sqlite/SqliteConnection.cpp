#include "SqliteConnection.h"

#include "../DbError.h"
#include "../dialect/SqliteFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace velto::db {

namespace {

DbError sqliteError(sqlite3 *db)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(db)),
                   QString::number(sqlite3_extended_errcode(db)));
}

struct StmtGuard {
    sqlite3_stmt *stmt = nullptr;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};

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

sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql, const QVector<BoundValue> &params)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw sqliteError(db);
    if (!stmt)
        throw DbError(QStringLiteral("No SQL statement available"));
    if (!onlyBlanks(tail)) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("Only one statement can be run at a time"));
    }
    for (int i = 0; i < params.size(); ++i) {
        const BoundValue &v = params[i];
        int rc = SQLITE_OK;
        switch (v.kind) {
        case BoundValue::Kind::Null:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case BoundValue::Kind::Float:
            // Whole numbers bind as integers so that text made of them reads "5", not "5.0".
            if (std::isfinite(v.number) && v.number == std::trunc(v.number) && std::fabs(v.number) < 9e15)
                rc = sqlite3_bind_int64(stmt, i + 1, sqlite3_int64(v.number));
            else
                rc = sqlite3_bind_double(stmt, i + 1, v.number);
            break;
        case BoundValue::Kind::String: {
            const QByteArray utf8 = v.text.toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK && rc != SQLITE_RANGE) {
            sqlite3_finalize(stmt);
            throw sqliteError(db);
        }
    }
    return stmt;
}

// Rows are read straight from the statement while the caller walks forwards, so a walk over
// a large result costs what the C API costs. The first time a caller goes back (a bookmark,
// first() after the walk, a grid), the statement is run again and every row is kept from then
// on, in a compact form (numbers inline, text bytes in one arena).
class SqliteCursor : public Cursor
{
public:
    SqliteCursor(sqlite3 *db, sqlite3_stmt *stmt, const QHash<QString, FieldType> &hints)
        : m_db(db), m_stmt(stmt)
    {
        m_columns = sqlite3_column_count(stmt);
        m_names.reserve(m_columns);
        m_types.reserve(size_t(m_columns));
        for (int c = 0; c < m_columns; ++c) {
            m_names << QString::fromUtf8(sqlite3_column_name(stmt, c));
            FieldType t = sqliteDeclaredType(sqlite3_column_decltype(stmt, c));
            if (t == FieldType::Unknown)
                t = hints.value(m_names.last().toUpper(), FieldType::Unknown);
            m_types.push_back(t);
        }
        try {
            advance();
        } catch (...) {   // no destructor runs for a constructor that throws
            sqlite3_finalize(m_stmt);
            throw;
        }
        // Expressions without a declared type take the type of their first value.
        for (int c = 0; c < m_columns; ++c) {
            if (m_types[size_t(c)] != FieldType::Unknown)
                continue;
            FieldType t = FieldType::String;
            if (m_pos == 0) {
                switch (sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER: t = FieldType::LargeInt; break;
                case SQLITE_FLOAT: t = FieldType::Float; break;
                case SQLITE_BLOB: t = FieldType::Blob; break;
                default: break;
                }
            }
            m_types[size_t(c)] = t;
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override { return m_names.value(column); }
    FieldType columnType(int column) const override { return m_types[size_t(column)]; }

    bool fetchTo(qsizetype row) override
    {
        if (row < 0)
            return false;
        if (m_retained) {
            while (m_rows <= row && !m_done)
                advance();
            return row < m_rows;
        }
        if (row < m_pos || (row == m_pos && m_lost)) {
            retain();
            return fetchTo(row);
        }
        while (m_pos < row && !m_done)
            advance();
        return row <= m_pos;
    }
    qsizetype fetchedCount() const override { return m_rows; }
    bool allFetched() const override { return m_done; }

    bool isNull(qsizetype row, int column) override
    {
        if (live(row))
            return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
        return cell(row, column).type == SQLITE_NULL;
    }

    double toDouble(qsizetype row, int column) override
    {
        if (live(row))
            return sqlite3_column_double(m_stmt, column);
        const Cell &c = cell(row, column);
        switch (c.type) {
        case SQLITE_INTEGER: return double(c.i);
        case SQLITE_FLOAT: return c.d;
        case SQLITE_NULL: return 0;
        default: return text(c).toDouble();
        }
    }

    qint64 toInt64(qsizetype row, int column) override
    {
        if (live(row))
            return sqlite3_column_int64(m_stmt, column);
        const Cell &c = cell(row, column);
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
        if (live(row)) {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
        }
        const Cell &c = cell(row, column);
        if (c.type == SQLITE_TEXT)
            return text(c);
        return value(row, column).toString();
    }

    QVariant value(qsizetype row, int column) override
    {
        Cell c;
        if (live(row)) {
            c = readCell(column, nullptr);
            if (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) {
                const void *p = c.type == SQLITE_BLOB ? sqlite3_column_blob(m_stmt, column)
                                                      : static_cast<const void *>(sqlite3_column_text(m_stmt, column));
                return typed(c, column, static_cast<const char *>(p));
            }
            return typed(c, column, nullptr);
        }
        c = cell(row, column);
        return typed(c, column, m_text.data() + ((c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) ? c.off : 0));
    }

private:
    struct Cell {
        union {
            qint64 i;
            double d;
            qint64 off;
        };
        quint32 len;
        quint8 type;
    };

    // Whether `row` is the statement's current row (read straight from the statement).
    bool live(qsizetype row)
    {
        if (!m_retained && row == m_pos && !m_lost)
            return true;
        if (!m_retained || row >= m_rows)
            fetchTo(row);
        return !m_retained && row == m_pos && !m_lost;
    }

    const Cell &cell(qsizetype row, int column) const
    {
        return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    }
    QString text(const Cell &c) const { return QString::fromUtf8(m_text.data() + c.off, qsizetype(c.len)); }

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

    // One column of the statement's current row; text and blobs are appended to `arena`
    // when it is given.
    Cell readCell(int column, std::string *arena)
    {
        Cell cell;
        cell.len = 0;
        cell.type = quint8(sqlite3_column_type(m_stmt, column));
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.i = sqlite3_column_int64(m_stmt, column);
            break;
        case SQLITE_FLOAT:
            cell.d = sqlite3_column_double(m_stmt, column);
            break;
        case SQLITE_NULL:
            cell.i = 0;
            break;
        default: {
            const void *p = cell.type == SQLITE_BLOB ? sqlite3_column_blob(m_stmt, column)
                                                     : static_cast<const void *>(sqlite3_column_text(m_stmt, column));
            cell.len = quint32(sqlite3_column_bytes(m_stmt, column));
            cell.off = arena ? qint64(arena->size()) : 0;
            if (arena)
                arena->append(static_cast<const char *>(p), cell.len);
            break;
        }
        }
        return cell;
    }

    void advance()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE) {
            m_done = true;
            m_lost = m_pos >= 0;   // the statement no longer holds the last row's values
            sqlite3_reset(m_stmt); // ends the read, releasing the database lock
            return;
        }
        if (rc != SQLITE_ROW) {
            const DbError error = sqliteError(m_db);
            sqlite3_reset(m_stmt);
            m_done = true;
            throw error;
        }
        ++m_pos;
        m_rows = m_pos + 1;
        if (m_retained) {
            for (int c = 0; c < m_columns; ++c)
                m_cells.push_back(readCell(c, &m_text));
        }
    }

    // Run the statement again, keeping every row from now on.
    void retain()
    {
        sqlite3_reset(m_stmt);   // bindings stay
        m_retained = true;
        m_done = false;
        m_lost = false;
        m_pos = -1;
        m_rows = 0;
        m_cells.clear();
        m_text.clear();
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    int m_columns = 0;
    QStringList m_names;
    std::vector<FieldType> m_types;
    bool m_retained = false;
    bool m_done = false;
    bool m_lost = false;
    qsizetype m_pos = -1;    // index of the statement's current row
    qsizetype m_rows = 0;    // rows seen so far
    std::vector<Cell> m_cells;
    std::string m_text;
};

} // namespace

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
    if (m_functions)
        unregisterSqliteDialectFunctions(m_db);
    if (m_owned)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<Connection> SqliteConnection::adopt(void *handle)
{
    return std::unique_ptr<Connection>(new SqliteConnection(static_cast<sqlite3 *>(handle), false));
}

std::unique_ptr<Connection> SqliteConnection::open(const QString &path, const std::function<void(void *)> &hook)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        DbError error = db ? sqliteError(db) : DbError(QStringLiteral("out of memory"));
        sqlite3_close_v2(db);
        throw error;
    }
    std::unique_ptr<Connection> conn(new SqliteConnection(db, true));
    if (hook)
        hook(db);
    return conn;
}

std::unique_ptr<Cursor> SqliteConnection::query(const QString &sql, const QVector<BoundValue> &params,
                                                 const QHash<QString, FieldType> &typeHints)
{
    ensureFunctions();
    sqlite3_stmt *stmt = prepare(m_db, sql.toUtf8(), params);
    return std::make_unique<SqliteCursor>(m_db, stmt, typeHints);
}

qint64 SqliteConnection::exec(const QString &sql, const QVector<BoundValue> &params)
{
    ensureFunctions();
    StmtGuard guard{prepare(m_db, sql.toUtf8(), params)};
    int rc;
    while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw sqliteError(m_db);
    return sqlite3_changes64(m_db);
}

} // namespace velto::db
