/*
 * Converts the message to UTF-8 up front, because what() returns a pointer into it.
 */
#include "DbError.h"

namespace velto::db {

DbError::DbError(QString message, QString sqlState)
    : m_message(std::move(message)), m_sqlState(std::move(sqlState)), m_utf8(m_message.toUtf8())
{
}

} // namespace velto::db
