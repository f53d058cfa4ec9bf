#pragma once

#include "../Backend.h"

#include <QHash>

typedef struct pg_conn PGconn;

namespace velto::db {

class PgConnection : public Connection
{
public:
    static std::unique_ptr<Connection> adopt(void *handle);
    static std::unique_ptr<Connection> open(const QString &conninfo, const QString &user, const QString &password);
    ~PgConnection() override;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    std::unique_ptr<Cursor> query(const QString &sql, const QVector<BoundValue> &params,
                                  const QHash<QString, FieldType> &typeHints) override;
    qint64 exec(const QString &sql, const QVector<BoundValue> &params) override;
    QString placeholder(int n) const override { return QStringLiteral("$%1").arg(n); }

    PGconn *handle() const { return m_conn; }
    // Field type of a result column's type; types of extensions are looked up by name once.
    FieldType typeOf(unsigned int oid);

private:
    PgConnection(PGconn *conn, bool owned);
    void checkAlive() const;
    PGconn *m_conn;
    bool m_owned;
    QHash<unsigned int, FieldType> m_types;
};

} // namespace velto::db
