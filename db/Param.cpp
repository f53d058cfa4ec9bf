#include "Param.h"

namespace velto::db {

void Param::setValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        setAsFloat(value.toDouble());
        break;
    default:
        setAsString(value.toString());
        break;
    }
}

} // namespace velto::db
