#include "Backend.h"

namespace velto::db {

double Cursor::toDouble(qsizetype row, int column) const
{
    return value(row, column).toDouble();
}

} // namespace velto::db
