#include "Types.h"

#include <cmath>

namespace velto::db {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// Beyond this a day count is no date at all, and its whole part would not fit a qint64
// (converting it would be undefined): infinities, NaN and the like give an invalid date.
constexpr double kMaxDays = 9e15;
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return QStringLiteral("Unknown");
}

double toDays(const QDate &value)
{
    return double(kEpoch.daysTo(value));
}

double toDays(const QDateTime &value)
{
    const double days = toDays(value.date());
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the epoch the fraction still counts forwards from the day's start, as the
    // host's date-time values do (-1.25 is 29/12/1899 06:00).
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDays(double days)
{
    if (!(std::fabs(days) < kMaxDays))
        return {};
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(fraction * double(kMsPerDay)));
    if (ms >= kMsPerDay) {   // rounding up to the next midnight
        ms -= kMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDate dateFromDays(double days)
{
    // The same day fromDays gives: the whole part counts days, the time rounds to the ms.
    if (!(std::fabs(days) < kMaxDays))
        return {};
    double whole = std::trunc(days);
    if (std::llround(std::fabs(days - whole) * double(kMsPerDay)) >= kMsPerDay)
        whole += days < 0 ? -1 : 1;
    return kEpoch.addDays(qint64(whole));
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return formatDate(value.date());
    return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString qtDatePicture(QString picture)
{
    // Host pictures ignore case ("DD/MM/YYYY" is "dd/mm/yyyy"); Qt's do not.
    picture = picture.toLower();
    return picture.replace(QLatin1String("mm"), QLatin1String("MM"))
        .replace(QLatin1String("nn"), QLatin1String("mm"))
        .replace(QLatin1String("hh"), QLatin1String("HH"));
}

} // namespace velto::db
