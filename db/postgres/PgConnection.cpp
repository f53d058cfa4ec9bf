#include "PgConnection.h"

#include "../Database.h"
#include "../DbError.h"

#include <libpq-fe.h>

#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPostgres, "velto.db.postgres", QtWarningMsg)

namespace velto::db {

void PgConnection::ResultDeleter::operator()(PGresult *result) const
{
    PQclear(result);
}

namespace {

using ResultPtr = PgConnection::ResultPtr;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kTick{100};          // how often the wait handler is asked
constexpr std::chrono::milliseconds kCancelGrace{3000};  // how long a cancelled statement may take to end
// How long a statement waits for the answer to an earlier, cancelled one before giving up:
// short, so that a server that is still frozen fails every statement quickly.
constexpr std::chrono::milliseconds kSettleWait{1000};

QString trimmedMessage(const char *message)
{
    QString text = QString::fromUtf8(message ? message : "");
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

DbError connectionError(PGconn *conn)
{
    const QString text = trimmedMessage(PQerrorMessage(conn));
    return DbError(text.isEmpty() ? QStringLiteral("The database connection is closed") : text);
}

// Waits until the socket is ready for `events` or `limit` has passed; false on timeout.
bool waitSocket(PGconn *conn, short events, std::chrono::milliseconds limit)
{
    pollfd fd{PQsocket(conn), events, 0};
    if (fd.fd < 0)
        throw connectionError(conn);
    for (;;) {
        const int rc = ::poll(&fd, 1, int(std::max<qint64>(0, limit.count())));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            throw DbError(QStringLiteral("Cannot wait for the database server: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    }
}

// Asks the server to cancel what the connection runs. PQcancel waits for the server's
// answer, and a frozen server never gives one; PQcancel is safe in a signal handler, so a
// child process can send it while we go on waiting. Returns the child (reaped by reapCancel).
pid_t sendCancel(PGconn *conn)
{
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        char error[256];
        ::_exit(PQcancel(cancel, error, int(sizeof error)) ? 0 : 1);
    }
    PQfreeCancel(cancel);
    if (child < 0)
        qCWarning(lcPostgres) << "cannot start the cancel request:" << strerror(errno);
    return child;
}

// Non-blocking while we use the connection, so that neither sending nor waiting can hang on
// a server that stopped answering; the host's own mode comes back afterwards.
class NonBlocking
{
public:
    explicit NonBlocking(PGconn *conn) : m_conn(conn), m_switched(!PQisnonblocking(conn))
    {
        if (m_switched && PQsetnonblocking(conn, 1) != 0)
            throw connectionError(conn);
    }
    ~NonBlocking()
    {
        if (m_switched)
            PQsetnonblocking(m_conn, 0);
    }
    NonBlocking(const NonBlocking &) = delete;
    NonBlocking &operator=(const NonBlocking &) = delete;

private:
    PGconn *m_conn;
    bool m_switched;
};

// The request is only done once PQcancel has returned: the server signals the statement's
// process and then its process group, and a second signal still on its way when the next
// statement starts cancels that one. So the child is given until `until` (the cancel's
// grace, already over when the server did not answer) to finish before it is killed.
void reapCancel(pid_t child, Clock::time_point until)
{
    if (child <= 0)
        return;
    for (;;) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return;
        if (Clock::now() >= until)
            break;
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

namespace {

class PgCursor : public Cursor
{
public:
    PgCursor(ResultPtr result, PgConnection &conn) : m_owned(std::move(result)), m_result(m_owned.get())
    {
        m_columns = PQnfields(m_result);
        m_rows = PQntuples(m_result);
        for (int c = 0; c < m_columns; ++c) {
            QString name = QString::fromUtf8(PQfname(m_result, c));
            // The server folds unquoted names to lower case where the host's database folds
            // them to upper case: give them back their upper-case form.
            if (name == name.toLower())
                name = name.toUpper();
            m_names << name;
            m_types.push_back(conn.typeOf(PQftype(m_result, c)));
        }
    }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override { return m_names.value(column); }
    FieldType columnType(int column) const override { return m_types[size_t(column)]; }
    bool fetchTo(qsizetype row) override { return row >= 0 && row < m_rows; }
    qsizetype fetchedCount() const override { return m_rows; }
    bool allFetched() const override { return true; }
    bool isNull(qsizetype row, int column) override { return PQgetisnull(m_result, int(row), column); }

    double toDouble(qsizetype row, int column) override
    {
        if (PQgetisnull(m_result, int(row), column))
            return 0;
        const FieldType t = m_types[size_t(column)];
        if (t == FieldType::Float || t == FieldType::Integer || t == FieldType::LargeInt)
            return std::strtod(PQgetvalue(m_result, int(row), column), nullptr);
        return read(row, column).toDouble();
    }

    qint64 toInt64(qsizetype row, int column) override
    {
        if (PQgetisnull(m_result, int(row), column))
            return 0;
        const FieldType t = m_types[size_t(column)];
        if (t == FieldType::Integer || t == FieldType::LargeInt)
            return std::strtoll(PQgetvalue(m_result, int(row), column), nullptr, 10);
        return read(row, column).toLongLong();
    }

    QString toString(qsizetype row, int column) override
    {
        if (m_types[size_t(column)] == FieldType::String)
            return QString::fromUtf8(PQgetvalue(m_result, int(row), column), PQgetlength(m_result, int(row), column));
        return read(row, column).toString();
    }

    QVariant value(qsizetype row, int column) override { return read(row, column); }

    bool utf8Text(qsizetype row, int column, QByteArrayView *text) override
    {
        if (m_types[size_t(column)] != FieldType::String || PQgetisnull(m_result, int(row), column))
            return false;
        *text = QByteArrayView(PQgetvalue(m_result, int(row), column), PQgetlength(m_result, int(row), column));
        return true;
    }

protected:
    QVariant read(qsizetype row, int column) const
    {
        if (PQgetisnull(m_result, int(row), column))
            return QVariant();
        const char *raw = PQgetvalue(m_result, int(row), column);
        const int len = PQgetlength(m_result, int(row), column);
        switch (m_types[size_t(column)]) {
        case FieldType::Integer:
            return int(std::strtol(raw, nullptr, 10));
        case FieldType::LargeInt:
            return qint64(std::strtoll(raw, nullptr, 10));
        case FieldType::Float:
            return std::strtod(raw, nullptr);
        case FieldType::Boolean:
            return raw[0] == 't';
        case FieldType::Date:
        case FieldType::DateTime: {
            const QString s = QString::fromLatin1(raw, len);
            QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (!dt.isValid())
                dt = QDateTime::fromString(s.left(19), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
            if (!dt.isValid())
                return s;
            if (m_types[size_t(column)] == FieldType::Date)
                return dt.date();
            return dt;
        }
        case FieldType::Blob:
            return QByteArray(raw, len);
        default:
            return QString::fromUtf8(raw, len);
        }
    }

    void replaceResult(ResultPtr result)
    {
        m_owned = std::move(result);
        m_result = m_owned.get();
        m_rows = PQntuples(m_result);
    }

    ResultPtr m_owned;
    PGresult *m_result;
    int m_columns = 0;
    int m_rows = 0;

    QStringList m_names;
    std::vector<FieldType> m_types;
};

// Rows taken from a server-side cursor per FETCH: the most a forward walk holds at a time.
constexpr int kChunkRows = 1000;

// A forward walk over a server-side cursor, one chunk of rows at a time. Chosen over libpq's
// single-row mode because the connection stays free between chunks (a single-row result
// blocks it until its last row) and each FETCH is an ordinary statement: the wait handler,
// cancel and error paths of every other statement apply to it unchanged.
class PgForwardCursor final : public PgCursor, public PgConnection::Stream
{
public:
    PgForwardCursor(PgConnection &conn, QString name, bool ownsTransaction, ResultPtr first)
        : PgCursor(std::move(first), conn), m_conn(&conn), m_name(std::move(name)), m_owns(ownsTransaction),
          m_fetch(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kChunkRows).arg(m_name))
    {
        conn.trackStream(this);
        if (m_rows < kChunkRows)
            finish();
    }
    ~PgForwardCursor() override { finish(); }

    bool fetchTo(qsizetype row) override
    {
        if (row < 0)
            return false;
        if (row < m_base)
            throw leftBehindError();
        while (row >= m_base + m_rows) {
            if (!nextChunk())
                return false;
        }
        return true;
    }
    qsizetype fetchedCount() const override { return m_base + m_rows; }
    bool allFetched() const override { return !m_open && m_queue.empty(); }

    bool isNull(qsizetype row, int column) override { return PgCursor::isNull(local(row), column); }
    double toDouble(qsizetype row, int column) override { return PgCursor::toDouble(local(row), column); }
    qint64 toInt64(qsizetype row, int column) override { return PgCursor::toInt64(local(row), column); }
    QString toString(qsizetype row, int column) override { return PgCursor::toString(local(row), column); }
    QVariant value(qsizetype row, int column) override { return read(local(row), column); }
    bool utf8Text(qsizetype row, int column, QByteArrayView *text) override
    {
        return PgCursor::utf8Text(local(row), column, text);
    }

    // Another statement is about to run on the connection: the rest of the rows are read
    // now and the walk's transaction ends. A failure is kept for the walk that reaches it.
    void drain() noexcept override
    {
        if (!m_open)
            return;
        try {
            m_queue.push_back(m_conn->runForStream(QStringLiteral("FETCH ALL FROM %1").arg(m_name)));
        } catch (const DbError &error) {
            m_error = error;
        } catch (...) {
            m_error = DbError(QStringLiteral("Out of memory while reading the result"));
        }
        finish();
    }
    void close() noexcept override { finish(); }

private:
    qsizetype local(qsizetype row)
    {
        if (row < m_base)
            throw leftBehindError();
        if (row >= m_base + m_rows && !fetchTo(row))
            throw DbError(QStringLiteral("Record not found"));
        return row - m_base;
    }

    // The next rows with any in them; false at the end. The chunk before stays until then,
    // so that the last row can still be read once the walk has passed it.
    bool nextChunk()
    {
        for (;;) {
            ResultPtr chunk;
            if (!m_queue.empty()) {
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            } else if (m_open) {
                try {
                    chunk = m_conn->runForStream(m_fetch);
                } catch (const DbError &error) {
                    m_error = error;
                    finish();
                    throw;
                }
                if (PQntuples(chunk.get()) < kChunkRows)
                    finish();
            } else {
                if (m_error)
                    throw *m_error;
                return false;
            }
            if (PQntuples(chunk.get()) > 0) {
                m_base += m_rows;
                replaceResult(std::move(chunk));
                return true;
            }
        }
    }

    void finish() noexcept
    {
        if (!m_open)
            return;
        m_open = false;
        m_conn->endStream(this, m_name, m_owns);
    }

    PgConnection *m_conn;
    QString m_name;
    bool m_owns;   // the walk began the transaction it runs in
    QString m_fetch;
    bool m_open = true;       // the server-side cursor is still there
    qsizetype m_base = 0;     // the row number of the chunk's first row
    std::deque<ResultPtr> m_queue;   // rows read ahead by a drain
    std::optional<DbError> m_error;
};

// DECLARE takes a query; anything else runs as a plain statement.
bool declarable(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql[i].isSpace() || sql[i] == u'(') {
            ++i;
        } else if (QStringView(sql).mid(i).startsWith(u"--")) {
            i = sql.indexOf(u'\n', i);
            if (i < 0)
                return false;
        } else if (QStringView(sql).mid(i).startsWith(u"/*")) {
            i = sql.indexOf(u"*/", i + 2);
            if (i < 0)
                return false;
            i += 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    const QString word = sql.mid(i, end - i).toLower();
    return word == QLatin1String("select") || word == QLatin1String("values") || word == QLatin1String("with");
}

} // namespace

PgConnection::PgConnection(PGconn *conn, bool owned) : m_conn(conn), m_owned(owned)
{
}

PgConnection::~PgConnection()
{
    // A walk's own transaction must not outlive the layer on the host's connection.
    while (!m_streams.empty()) {
        Stream *stream = m_streams.back();
        stream->close();
        untrackStream(stream);
    }
    if (m_owned)
        PQfinish(m_conn);
}

std::unique_ptr<Connection> PgConnection::adopt(void *handle)
{
    auto *conn = static_cast<PGconn *>(handle);
    if (PQstatus(conn) != CONNECTION_OK)
        throw DbError(QStringLiteral("Invalid database handle: the connection is not open (%1)")
                          .arg(trimmedMessage(PQerrorMessage(conn))));
    return std::unique_ptr<Connection>(new PgConnection(conn, false));
}

std::unique_ptr<Connection> PgConnection::open(const QString &conninfo, const QString &user, const QString &password,
                                               int connectTimeout)
{
    const QByteArray info = conninfo.toUtf8();
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    const QByteArray timeout = QByteArray::number(connectTimeout);
    // The timeout and the keepalives come first: the same keywords written into the server
    // name win over them. Without keepalives a server that vanished from the network (no
    // reset ever arrives) would leave the connection waiting until the statement timeout, and
    // an idle connection dead without anyone noticing. Unix sockets ignore them.
    std::vector<const char *> keys{"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                                   "keepalives_count", "tcp_user_timeout", "dbname"};
    std::vector<const char *> values{timeout.constData(), "1", "30", "10", "3", "30000", info.constData()};
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(u.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(p.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        DbError error(trimmedMessage(PQerrorMessage(conn)));
        PQfinish(conn);
        throw error;
    }
    // libpq prints the server's notices (a shutdown's warning among them) to stderr unless
    // told otherwise; a host's connection keeps the host's own processor.
    PQsetNoticeProcessor(
        conn, [](void *, const char *message) noexcept { qCInfo(lcPostgres).noquote() << trimmedMessage(message); },
        nullptr);
    return std::unique_ptr<Connection>(new PgConnection(conn, true));
}

bool PgConnection::lost() const
{
    // A statement that the server never answered had its cancel request sent while the
    // server was not answering: that request can still arrive later and cancel whatever
    // runs then. A connection of our own is given up instead of reused; a host's has to
    // wait for the answer (settlePending).
    return PQstatus(m_conn) != CONNECTION_OK || (m_owned && m_pending);
}

void PgConnection::checkAlive() const
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw connectionError(m_conn);
}

void PgConnection::settlePending()
{
    if (!m_pending)
        return;
    const auto notAnswered = [] {
        return DbError(QStringLiteral("The database server has not yet answered a cancelled statement; "
                                      "try again later"));
    };
    // Only what arrives within a short wait: PQgetResult would wait without limit.
    const Clock::time_point giveUp = Clock::now() + kSettleWait;
    for (;;) {
        const int unsent = PQflush(m_conn);   // runs in non-blocking mode: never waits
        if (unsent < 0 || !PQconsumeInput(m_conn))
            throw connectionError(m_conn);
        if (unsent == 0 && !PQisBusy(m_conn)) {
            const ResultPtr stale{PQgetResult(m_conn)};
            if (!stale)
                break;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
        if (left.count() <= 0)
            throw notAnswered();
        waitSocket(m_conn, short(POLLIN | (unsent > 0 ? POLLOUT : 0)), left);
    }
    m_pending = false;
    if (m_rollbackOwed) {
        m_rollbackOwed = false;
        rollbackBlock();
    }
}

PgConnection::ResultPtr PgConnection::run(const QString &sql, const QVector<BoundValue> &params)
{
    const QByteArray text = sql.toUtf8();
    // libpq reads the text up to a NUL, and text values too: refuse rather than run something
    // shorter than what was asked.
    if (text.contains('\0'))
        throw DbError(QStringLiteral("The statement contains a NUL character and was not run"));
    const int n = int(params.size());
    std::vector<QByteArray> storage(static_cast<size_t>(n));
    std::vector<const char *> values(size_t(n), nullptr);
    std::vector<Oid> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const BoundValue &v = params[i];
        switch (v.kind) {
        case BoundValue::Kind::Null:
            break;
        case BoundValue::Kind::Float:
            // Whole numbers go untyped, so that the server reads them as the type the context
            // wants (an integer key stays an index lookup); fractions go as double precision.
            if (std::isfinite(v.number) && v.number == std::trunc(v.number) && std::fabs(v.number) < 9e15) {
                storage[size_t(i)] = QByteArray::number(qint64(v.number));
            } else {
                storage[size_t(i)] = QByteArray::number(v.number, 'g', 17);
                types[size_t(i)] = 701;   // float8
            }
            values[size_t(i)] = storage[size_t(i)].constData();
            break;
        case BoundValue::Kind::String:
            storage[size_t(i)] = v.text.toUtf8();
            if (storage[size_t(i)].contains('\0'))
                throw DbError(QStringLiteral("The value of parameter $%1 contains a NUL character, which the "
                                             "database cannot store").arg(i + 1));
            values[size_t(i)] = storage[size_t(i)].constData();
            break;
        }
    }

    checkAlive();
    if (m_busy)   // a wait handler that processes events can reach here again
        throw DbError(QStringLiteral("The database connection is busy with another statement"));
    if (!m_streamStatement)
        drainStreams();
    m_busy = true;
    const auto notBusy = qScopeGuard([this] { m_busy = false; });
    const NonBlocking nonBlocking(m_conn);
    settlePending();
    if (!PQsendQueryParams(m_conn, text.constData(), n, types.data(), values.data(), nullptr, nullptr, 0))
        throw connectionError(m_conn);

    const WaitHandler handler = Database::waitHandler();
    const Clock::time_point start = Clock::now();
    Clock::time_point nextTick = start + kTick;
    Clock::time_point giveUp = Clock::time_point::max();
    pid_t cancelChild = -1;
    const auto reap = qScopeGuard([&cancelChild, &giveUp] { reapCancel(cancelChild, giveUp); });
    bool handlerAsked = false;
    const auto ended = qScopeGuard([&handler, &handlerAsked] {
        if (handlerAsked && handler.ended) {
            try {
                handler.ended();
            } catch (...) {
                qCWarning(lcPostgres) << "the wait handler failed at the end of a statement";
            }
        }
    });
    // Nothing else bounds the wait: a server that is frozen (or a network that drops packets
    // without a reset) never answers, and the host's window would hang with it.
    const Clock::time_point deadline =
        m_statementTimeout.count() > 0 ? start + m_statementTimeout : Clock::time_point::max();
    bool timedOut = false;
    const auto timeoutError = [this] {
        return DbError(QStringLiteral("The database server did not answer within %1 s; the statement was cancelled")
                           .arg(double(m_statementTimeout.count()) / 1000.0),
                       QStringLiteral("57014"));
    };
    std::exception_ptr handlerError;
    bool cancelled = false;
    bool flushed = false;
    // One statement gives one result; the first error is the one to report. Results are taken
    // only once complete (PQgetResult itself would wait without limit).
    ResultPtr result;
    for (;;) {
        if (!flushed) {
            const int rc = PQflush(m_conn);
            if (rc < 0)
                throw connectionError(m_conn);
            flushed = rc == 0;
        }
        if (flushed && !PQisBusy(m_conn)) {
            ResultPtr next{PQgetResult(m_conn)};
            if (!next)
                break;
            const ExecStatusType kept = PQresultStatus(result.get());
            if (!result || kept == PGRES_COMMAND_OK || kept == PGRES_TUPLES_OK)
                result = std::move(next);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= giveUp) {
            // The server did not answer the cancel: the statement's answer is read later.
            m_pending = true;
            if (timedOut)
                throw timeoutError();
            throw DbError(QStringLiteral("The database server does not answer; the statement was cancelled"));
        }
        if (!cancelled && now >= deadline) {
            qCWarning(lcPostgres) << "statement timeout reached; cancelling the statement";
            timedOut = cancelled = true;
            cancelChild = sendCancel(m_conn);
            giveUp = now + kCancelGrace;
            continue;
        }
        if (!cancelled && now >= nextTick) {
            nextTick = now + kTick;
            WaitAction action = WaitAction::Continue;
            if (handler.waiting) {
                handlerAsked = true;
                try {
                    action = handler.waiting(std::chrono::duration_cast<std::chrono::milliseconds>(now - start));
                } catch (...) {
                    handlerError = std::current_exception();
                    action = WaitAction::Cancel;
                }
            }
            if (action == WaitAction::Cancel) {
                cancelled = true;
                cancelChild = sendCancel(m_conn);
                giveUp = now + kCancelGrace;
            }
            continue;
        }
        const Clock::time_point until = cancelled ? giveUp : std::min(nextTick, deadline);
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
        if (waitSocket(m_conn, short(POLLIN | (flushed ? 0 : POLLOUT)), limit) && !PQconsumeInput(m_conn))
            throw connectionError(m_conn);
    }

    if (handlerError)
        std::rethrow_exception(handlerError);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;
    const QString sqlState = result ? QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QString();
    if (timedOut && sqlState == QLatin1String("57014"))
        throw timeoutError();
    if (cancelled && sqlState == QLatin1String("57014"))
        throw DbError(QStringLiteral("The statement was cancelled"), sqlState);
    throw DbError(result ? trimmedMessage(PQresultErrorMessage(result.get())) : connectionError(m_conn).message(),
                  sqlState);
}

FieldType PgConnection::typeOf(unsigned int oid)
{
    switch (oid) {
    case 16: return FieldType::Boolean;
    case 20: return FieldType::LargeInt;
    case 21:
    case 23:
    case 26: return FieldType::Integer;
    case 700:
    case 701:
    case 1700: return FieldType::Float;
    case 1082: return FieldType::Date;
    case 1114:
    case 1184: return FieldType::DateTime;
    case 17: return FieldType::Blob;
    case 18:
    case 19:
    case 25:
    case 705:
    case 1042:
    case 1043: return FieldType::String;
    default: break;
    }
    auto it = m_types.constFind(oid);
    if (it != m_types.constEnd())
        return *it;
    FieldType type = FieldType::String;
    BoundValue key;
    key.kind = BoundValue::Kind::Float;
    key.number = double(oid);
    const ResultPtr result = run(QStringLiteral("select typname from pg_catalog.pg_type where oid = $1::oid"), {key});
    if (PQntuples(result.get()) == 1) {
        const QByteArray name = PQgetvalue(result.get(), 0, 0);
        if (name == "date")   // an extension's Oracle-style DATE carries the time of day
            type = FieldType::DateTime;
        else if (name.startsWith("timestamp"))
            type = FieldType::DateTime;
        else if (name == "number" || name == "numeric")
            type = FieldType::Float;
    }
    m_types.insert(oid, type);
    return type;
}

std::unique_ptr<Cursor> PgConnection::query(const QString &sql, const QVector<BoundValue> &params,
                                            const QHash<QString, FieldType> &)
{
    return std::make_unique<PgCursor>(run(sql, params), *this);
}

std::unique_ptr<Cursor> PgConnection::queryForward(const QString &sql, const QVector<BoundValue> &params,
                                                   const QHash<QString, FieldType> &typeHints)
{
    if (!declarable(sql))
        return query(sql, params, typeHints);
    drainStreams();
    {
        // The transaction state is only known once a cancelled statement has ended.
        const NonBlocking nonBlocking(m_conn);
        settlePending();
    }
    // A cursor lives in a transaction. Inside the host's (or a block's) it uses that one;
    // otherwise the walk has its own, which ends with the walk.
    const bool owns = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    const QString name = QStringLiteral("velto_walk_%1").arg(++m_streamSerial);
    if (owns)
        exec(QStringLiteral("BEGIN"), {});
    try {
        run(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2").arg(name, sql), params);
        ResultPtr first = run(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kChunkRows).arg(name), {});
        return std::make_unique<PgForwardCursor>(*this, name, owns, std::move(first));
    } catch (...) {
        endStream(nullptr, name, owns);
        throw;
    }
}

void PgConnection::trackStream(Stream *stream)
{
    m_streams.push_back(stream);
}

void PgConnection::untrackStream(Stream *stream)
{
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
}

void PgConnection::drainStreams() noexcept
{
    while (!m_streams.empty()) {
        Stream *stream = m_streams.back();
        stream->drain();
        untrackStream(stream);
    }
}

PgConnection::ResultPtr PgConnection::runForStream(const QString &sql)
{
    const bool outer = m_streamStatement;
    m_streamStatement = true;
    const auto restore = qScopeGuard([this, outer] { m_streamStatement = outer; });
    return run(sql, {});
}

void PgConnection::endStream(Stream *stream, const QString &name, bool ownsTransaction) noexcept
{
    untrackStream(stream);
    try {
        {
            const NonBlocking nonBlocking(m_conn);
            settlePending();
        }
        const PGTransactionStatusType status = PQtransactionStatus(m_conn);
        if (ownsTransaction && status == PQTRANS_INTRANS)
            runForStream(QStringLiteral("COMMIT"));
        else if (ownsTransaction && status == PQTRANS_INERROR)
            runForStream(QStringLiteral("ROLLBACK"));
        else if (!ownsTransaction && status == PQTRANS_INTRANS)
            runForStream(QStringLiteral("CLOSE %1").arg(name));
    } catch (const DbError &error) {
        qCWarning(lcPostgres) << "ending a forward walk failed:" << error.message();
        if (ownsTransaction && m_pending && m_block == Block::None) {
            // Rolled back as soon as the cancelled statement has ended.
            m_block = Block::Transaction;
            m_rollbackOwed = true;
        }
    } catch (...) {
        qCWarning(lcPostgres) << "ending a forward walk failed";
    }
}

qint64 PgConnection::exec(const QString &sql, const QVector<BoundValue> &params)
{
    const ResultPtr result = run(sql, params);
    const char *tuples = PQcmdTuples(result.get());
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

// Outside a transaction of the host's the block is a transaction of its own; inside one, a
// savepoint (which PostgreSQL allows only there).
void PgConnection::beginAtomic()
{
    drainStreams();   // a walk's own transaction ends before the state is read
    {
        // The transaction state is only known once a cancelled statement has ended.
        const NonBlocking nonBlocking(m_conn);
        settlePending();
    }
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        exec(QStringLiteral("BEGIN"), {});
        m_block = Block::Transaction;
    } else {
        exec(QStringLiteral("SAVEPOINT velto_block"), {});
        m_block = Block::Savepoint;
    }
}

void PgConnection::commitAtomic()
{
    const Block block = m_block;
    m_block = Block::None;
    exec(block == Block::Transaction ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT velto_block"), {});
}

void PgConnection::rollbackAtomic() noexcept
{
    if (m_pending) {
        m_rollbackOwed = true;   // done as soon as the cancelled statement has ended
        return;
    }
    rollbackBlock();
}

void PgConnection::rollbackBlock()
{
    const Block block = m_block;
    m_block = Block::None;
    try {
        if (block == Block::Transaction) {
            exec(QStringLiteral("ROLLBACK"), {});
        } else if (block == Block::Savepoint) {
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT velto_block"), {});
            exec(QStringLiteral("RELEASE SAVEPOINT velto_block"), {});
        }
    } catch (const DbError &error) {
        qCWarning(lcPostgres) << "rolling back a block failed:" << error.message();
    } catch (...) {
        qCWarning(lcPostgres) << "rolling back a block failed";
    }
}

} // namespace velto::db
