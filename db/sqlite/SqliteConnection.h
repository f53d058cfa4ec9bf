#pragma once

#include "../Backend.h"

#include <functional>
#include <vector>

struct sqlite3;

namespace velto::db {

class SqliteCursor;

class SqliteConnection : public Connection
{
public:
    static std::unique_ptr<Connection> adopt(void *handle);
    static std::unique_ptr<Connection> open(const QString &path, const std::function<void(void *)> &hook);
    ~SqliteConnection() override;

    Dialect dialect() const override { return Dialect::SQLite; }
    std::unique_ptr<Cursor> query(const QString &sql, const QVector<BoundValue> &params,
                                  const QHash<QString, FieldType> &typeHints) override;
    std::unique_ptr<Cursor> queryForward(const QString &sql, const QVector<BoundValue> &params,
                                         const QHash<QString, FieldType> &typeHints) override;
    qint64 exec(const QString &sql, const QVector<BoundValue> &params) override;
    QString placeholder(int n) const override { return QStringLiteral("?%1").arg(n); }
    void beginAtomic() override;
    void commitAtomic() override;
    void rollbackAtomic() noexcept override;

    sqlite3 *handle() const { return m_db; }

    // Results still being stepped; they are read to the end before the layer writes here.
    void track(SqliteCursor *cursor);
    void untrack(SqliteCursor *cursor);
    void drainOpenCursors();

private:
    SqliteConnection(sqlite3 *db, bool owned);
    // The dialect's SQL functions go on the handle with the first statement, not at adoption:
    // a handle adopted only to be released again (the hand-over does that) costs nothing.
    void ensureFunctions();
    std::unique_ptr<Cursor> start(const QString &sql, const QVector<BoundValue> &params,
                                  const QHash<QString, FieldType> &typeHints, bool forward);
    sqlite3 *m_db;
    bool m_owned;
    bool m_functions = false;
    std::vector<SqliteCursor *> m_open;
};

// Column type from a declared SQLite column type ("DATE", "INTEGER", "VARCHAR2(40)"...).
FieldType sqliteDeclaredType(const char *decltype_);

} // namespace velto::db
