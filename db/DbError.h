#pragma once

#include <QString>
#include <exception>

namespace velto::db {

// The one failure type of the database layer. message() is the backend's own text,
// unchanged, because callers show it (or hand it to the host's translation routine) as is.
class DbError : public std::exception
{
public:
    explicit DbError(QString message, QString sqlState = {});

    const QString &message() const noexcept { return m_message; }
    // SQLSTATE on PostgreSQL, the extended result code on SQLite, empty for the layer's own errors.
    const QString &sqlState() const noexcept { return m_sqlState; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_sqlState;
    QByteArray m_utf8;
};

} // namespace velto::db
