#include "PgConnection.h"

#include "../DbError.h"

#include <libpq-fe.h>

#include <cmath>
#include <vector>

namespace velto::db {

namespace {

QString trimmedMessage(const char *message)
{
    QString text = QString::fromUtf8(message ? message : "");
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

struct ResultGuard {
    PGresult *result = nullptr;
    ~ResultGuard() { PQclear(result); }
};

PGresult *run(PGconn *conn, const QString &sql, const QVector<BoundValue> &params)
{
    const QByteArray text = sql.toUtf8();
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
            values[size_t(i)] = storage[size_t(i)].constData();
            break;
        }
    }
    PGresult *result = PQexecParams(conn, text.constData(), n, types.data(), values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        DbError error(result ? trimmedMessage(PQresultErrorMessage(result)) : trimmedMessage(PQerrorMessage(conn)),
                      result ? QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString());
        PQclear(result);
        throw error;
    }
    return result;
}

class PgCursor : public Cursor
{
public:
    PgCursor(PGresult *result, PgConnection &conn) : m_result(result)
    {
        m_columns = PQnfields(result);
        m_rows = PQntuples(result);
        for (int c = 0; c < m_columns; ++c) {
            QString name = QString::fromUtf8(PQfname(result, c));
            // The server folds unquoted names to lower case where the host's database folds
            // them to upper case: give them back their upper-case form.
            if (name == name.toLower())
                name = name.toUpper();
            m_names << name;
            m_types.push_back(conn.typeOf(PQftype(result, c)));
        }
    }
    ~PgCursor() override { PQclear(m_result); }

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
        return value(row, column).toDouble();
    }

    qint64 toInt64(qsizetype row, int column) override
    {
        if (PQgetisnull(m_result, int(row), column))
            return 0;
        const FieldType t = m_types[size_t(column)];
        if (t == FieldType::Integer || t == FieldType::LargeInt)
            return std::strtoll(PQgetvalue(m_result, int(row), column), nullptr, 10);
        return value(row, column).toLongLong();
    }

    QString toString(qsizetype row, int column) override
    {
        if (m_types[size_t(column)] == FieldType::String)
            return QString::fromUtf8(PQgetvalue(m_result, int(row), column), PQgetlength(m_result, int(row), column));
        return value(row, column).toString();
    }

    QVariant value(qsizetype row, int column) override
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

private:
    PGresult *m_result;
    int m_columns = 0;
    int m_rows = 0;
    QStringList m_names;
    std::vector<FieldType> m_types;
};

} // namespace

PgConnection::PgConnection(PGconn *conn, bool owned) : m_conn(conn), m_owned(owned)
{
}

PgConnection::~PgConnection()
{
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

std::unique_ptr<Connection> PgConnection::open(const QString &conninfo, const QString &user, const QString &password)
{
    const QByteArray info = conninfo.toUtf8();
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    std::vector<const char *> keys{"dbname"};
    std::vector<const char *> values{info.constData()};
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
    return std::unique_ptr<Connection>(new PgConnection(conn, true));
}

void PgConnection::checkAlive() const
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(trimmedMessage(PQerrorMessage(m_conn)).isEmpty()
                          ? QStringLiteral("The database connection is closed")
                          : trimmedMessage(PQerrorMessage(m_conn)));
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
    const QByteArray oidText = QByteArray::number(oid);
    const char *values[1] = {oidText.constData()};
    ResultGuard guard{PQexecParams(m_conn, "select typname from pg_catalog.pg_type where oid = $1::oid", 1,
                                   nullptr, values, nullptr, nullptr, 0)};
    if (PQresultStatus(guard.result) == PGRES_TUPLES_OK && PQntuples(guard.result) == 1) {
        const QByteArray name = PQgetvalue(guard.result, 0, 0);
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
    checkAlive();
    PGresult *result = run(m_conn, sql, params);
    try {
        return std::make_unique<PgCursor>(result, *this);
    } catch (...) {
        PQclear(result);
        throw;
    }
}

qint64 PgConnection::exec(const QString &sql, const QVector<BoundValue> &params)
{
    checkAlive();
    ResultGuard guard{run(m_conn, sql, params)};
    const char *tuples = PQcmdTuples(guard.result);
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

} // namespace velto::db
