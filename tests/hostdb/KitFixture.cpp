#include "KitFixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace velto::test {

std::unique_ptr<Kit> Kit::create(db::Dialect dialect)
{
    std::unique_ptr<Kit> kit(new Kit);
    kit->m_host = HostConnection::open(dialect);
    if (dialect == db::Dialect::SQLite) {
        hostdb::attachSqlite(kit->sqlite(), QStringLiteral(":memory:"));
        hostdb::installSqlite(kit->sqlite());
    } else {
        PQsetNoticeProcessor(kit->pg(), [](void *, const char *) {}, nullptr);
        hostdb::createPostgres(kit->pg());
    }
    return kit;
}

Kit::~Kit() = default;

void Kit::createAgain()
{
    if (dialect() == db::Dialect::SQLite)
        hostdb::installSqlite(sqlite());
    else
        hostdb::createPostgres(pg());
}

QList<QStringList> sqliteRows(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    QList<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *t = sqlite3_column_text(stmt, c);
            row << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
        }
        out << row;
    }
    const std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(msg);
    return out;
}

QList<QStringList> pgRows(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(msg);
    }
    QList<QStringList> out;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int c = 0; c < PQnfields(r); ++c)
            row << (PQgetisnull(r, i, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, c)));
        out << row;
    }
    PQclear(r);
    return out;
}

QList<QStringList> Kit::rows(const QString &sql)
{
    return dialect() == db::Dialect::SQLite ? sqliteRows(sqlite(), sql) : pgRows(pg(), sql);
}

QString Kit::value(const QString &sql)
{
    const QList<QStringList> r = rows(sql);
    if (r.isEmpty() || r.first().isEmpty())
        throw std::runtime_error("no value: " + sql.toStdString());
    return r.first().first();
}

QString Kit::routine(const QString &oracleName, const QString &args) const
{
    const QStringList parts = oracleName.split(QLatin1Char('.'));
    if (dialect() == db::Dialect::SQLite)
        return parts.join(QLatin1String("__")).toUpper() + QLatin1Char('(') + args + QLatin1Char(')');
    QString name = parts.first().toLower() + QLatin1Char('.') + parts.mid(1).join(QLatin1String("__")).toLower();
    return name + QLatin1Char('(') + args + QLatin1Char(')');
}

QString Kit::dateLiteral(const QDate &date) const
{
    if (dialect() == db::Dialect::SQLite)
        return QString::number(QDate(1899, 12, 30).daysTo(date));
    return QStringLiteral("date '%1'").arg(date.toString(Qt::ISODate));
}

QByteArray Kit::pgConninfo() const
{
    return qgetenv("VELTO_PG_CONNINFO") + " dbname=" + PQdb(pg());
}

} // namespace velto::test
