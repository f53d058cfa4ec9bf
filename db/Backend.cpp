#include "Backend.h"

namespace velto::db {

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

} // namespace velto::db
