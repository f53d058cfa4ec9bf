#pragma once

#include "../Backend.h"

#include <QHash>

#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace velto::db {

class PgConnection : public Connection
{
public:
    static std::unique_ptr<Connection> adopt(void *handle);
    // Gives up after `connectTimeout` seconds when the server does not answer.
    static std::unique_ptr<Connection> open(const QString &conninfo, const QString &user, const QString &password,
                                            int connectTimeout);
    ~PgConnection() override;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    std::unique_ptr<Cursor> query(const QString &sql, const QVector<BoundValue> &params,
                                  const QHash<QString, FieldType> &typeHints) override;
    // Walks a query through a server-side cursor (DECLARE ... FETCH), in a transaction of its
    // own when the connection is not in one. Other statements return the caching cursor.
    std::unique_ptr<Cursor> queryForward(const QString &sql, const QVector<BoundValue> &params,
                                         const QHash<QString, FieldType> &typeHints) override;
    qint64 exec(const QString &sql, const QVector<BoundValue> &params) override;
    QString placeholder(int n) const override { return QStringLiteral("$%1").arg(n); }
    void beginAtomic() override;
    void commitAtomic() override;
    void rollbackAtomic() noexcept override;

    PGconn *handle() const { return m_conn; }
    // Field type of a result column's type; types of extensions are looked up by name once.
    FieldType typeOf(unsigned int oid);

    struct ResultDeleter {
        void operator()(PGresult *result) const;
    };
    using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

    // A forward walk still open on the server. Any other statement on the connection first
    // drains it (reads the rest and ends its cursor), so that nothing else ever runs inside
    // the walk's transaction.
    class Stream
    {
    public:
        virtual void drain() noexcept = 0;
        virtual void close() noexcept = 0;   // ends the walk without reading on

    protected:
        ~Stream() = default;
    };
    void trackStream(Stream *stream);
    // Runs a statement of a walk (FETCH, CLOSE, COMMIT) without draining the walks first.
    ResultPtr runForStream(const QString &sql);
    // Ends the walk's cursor, and its transaction when it began one; never throws.
    void endStream(Stream *stream, const QString &name, bool ownsTransaction) noexcept;

private:
    PgConnection(PGconn *conn, bool owned);
    void checkAlive() const;
    // Sends the statement and waits for its result on the socket, calling the wait handler.
    ResultPtr run(const QString &sql, const QVector<BoundValue> &params);
    // Reads the answer to a cancelled statement that had not come in time; throws while the
    // server still has not answered.
    void settlePending();
    void rollbackBlock();
    void untrackStream(Stream *stream);
    void drainStreams() noexcept;

    PGconn *m_conn;
    bool m_owned;
    bool m_busy = false;      // a statement is running (a wait handler may try to start another)
    bool m_pending = false;   // a cancelled statement's answer is still to be read
    enum class Block { None, Transaction, Savepoint } m_block = Block::None;
    bool m_rollbackOwed = false;   // a block could not be rolled back while its answer was pending
    QHash<unsigned int, FieldType> m_types;
    std::vector<Stream *> m_streams;     // forward walks still open
    bool m_streamStatement = false;      // running a walk's own statement
    quint64 m_streamSerial = 0;          // names the walks' cursors
};

} // namespace velto::db
