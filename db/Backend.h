#pragma once

// Internal interface between Query/Database and the backends.

#include "Types.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <chrono>
#include <memory>

namespace velto::db {

struct BoundValue {
    enum class Kind { Null, Float, String } kind = Kind::Null;
    double number = 0;
    QString text;
};

class DbError;
// What a forward cursor throws when asked for a row it has left behind.
DbError leftBehindError();

// Result of one statement: columns, then rows fetched on demand and kept for random access.
class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual FieldType columnType(int column) const = 0;
    // Make row `row` (0-based) available; false when the result has fewer rows. A cursor may
    // stream, but keeps every row it has read: going back shows the rows it showed before.
    // (A forward cursor, Connection::queryForward, keeps only the last rows it read.)
    virtual bool fetchTo(qsizetype row) = 0;
    virtual qsizetype fetchedCount() const = 0;
    virtual bool allFetched() const = 0;
    virtual bool isNull(qsizetype row, int column) = 0;
    // Typed as columnType(): QString, int, qint64, double, QDate, QDateTime.
    virtual QVariant value(qsizetype row, int column) = 0;
    // Typed reads without a QVariant, for walks over large results.
    virtual double toDouble(qsizetype row, int column);
    virtual qint64 toInt64(qsizetype row, int column);
    virtual QString toString(qsizetype row, int column);
    // A text cell's bytes as stored (UTF-8), valid until the cursor moves on; false when the
    // cell is not a text the backend holds as such (a null, a number, another type).
    virtual bool utf8Text(qsizetype row, int column, QByteArrayView *text);
};

// What the dialect tells a backend about a translated statement.
struct StatementInfo {
    QStringList statements;                 // run in order; the last one may return rows
    QHash<QString, FieldType> columnTypes;  // result column (upper case) -> type, for expressions
    QStringList columnNames;                // result columns as Oracle names them; empty: the backend's name
};

class Connection
{
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs the statement (already translated, placeholders in the backend's own form) and
    // returns its rows.
    virtual std::unique_ptr<Cursor> query(const QString &sql, const QVector<BoundValue> &params,
                                          const QHash<QString, FieldType> &typeHints) = 0;
    // The same, for a caller that walks the rows once from first to last: the cursor keeps
    // only the rows it is on, and asking it for an earlier row throws DbError. A backend
    // without such a cursor gives the caching one.
    virtual std::unique_ptr<Cursor> queryForward(const QString &sql, const QVector<BoundValue> &params,
                                                 const QHash<QString, FieldType> &typeHints)
    {
        return query(sql, params, typeHints);
    }
    virtual qint64 exec(const QString &sql, const QVector<BoundValue> &params) = 0;
    // Placeholder for the n-th distinct parameter (1-based): "?n" or "$n".
    virtual QString placeholder(int n) const = 0;
    // The statements of one block take effect together or not at all: begin before the
    // first, commit after the last, rollback when one fails. Works whether or not the host's
    // connection is in a transaction of its own, which it leaves open either way.
    virtual void beginAtomic() = 0;
    virtual void commitAtomic() = 0;
    virtual void rollbackAtomic() noexcept = 0;
    // The longest wait for a statement's answer (zero: no limit). Backends that cannot be
    // left waiting (an embedded database) ignore it.
    virtual void setStatementTimeout(std::chrono::milliseconds) {}
    // Whether the link to the server is gone for good (the next statement would fail at once),
    // or can no longer be trusted with a next statement.
    virtual bool lost() const { return false; }
};

} // namespace velto::db
