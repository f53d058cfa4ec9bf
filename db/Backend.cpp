/*
 * Typed reads that go through value() and convert the QVariant, for cursors that do not override
 * them; a null reads as 0 or empty text.
 */
#include "Backend.h"

#include "DbError.h"

namespace velto::db {

DbError leftBehindError()
{
    return DbError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

double Cursor::toDouble(qsizetype row, int column)
{
    return value(row, column).toDouble();
}

qint64 Cursor::toInt64(qsizetype row, int column)
{
    return value(row, column).toLongLong();
}

QString Cursor::toString(qsizetype row, int column)
{
    return value(row, column).toString();
}

bool Cursor::utf8Text(qsizetype, int, QByteArrayView *)
{
    return false;
}

} // namespace velto::db
