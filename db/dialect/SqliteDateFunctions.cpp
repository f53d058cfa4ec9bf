// The SQLite functions behind Oracle's date functions. Dates are day numbers (see
// SqliteFunctions.h); a text argument is read in the session's format DD/MM/YYYY, as Oracle
// converts it. The time of day stays as it was.
#include "SqliteFunctionSupport.h"

#include <algorithm>
#include <cmath>

namespace velto::db::sqlitefn {

namespace {

bool isLastDay(const QDate &d)
{
    return d.day() == d.daysInMonth();
}

// The date argument, or false with the result set (NULL or the error).
bool dateOrNull(sqlite3_context *ctx, sqlite3_value *v, QDateTime *value)
{
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    return dateArg(ctx, v, value);
}

} // namespace

// ADD_MONTHS(date, months): the last day of a month goes to the last day of the new one, and
// a day the new month lacks becomes its last day.
void oraAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime value;
    if (!dateOrNull(ctx, argv[0], &value))
        return;
    if (isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double months = 0;
    if (!numberArg(ctx, argv[1], &months))
        return;
    months = std::trunc(months);
    if (std::fabs(months) > 12 * 10000.0) {
        resultError(ctx, dateOutOfRangeMessage());
        return;
    }
    const QDate d = value.date();
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(int(months));
    if (!first.isValid()) {
        resultError(ctx, dateOutOfRangeMessage());
        return;
    }
    const int day = isLastDay(d) ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    resultDate(ctx, QDateTime(QDate(first.year(), first.month(), day), value.time(), Qt::UTC));
}

// LAST_DAY(date).
void oraLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime value;
    if (!dateOrNull(ctx, argv[0], &value))
        return;
    const QDate d = value.date();
    resultDate(ctx, QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), value.time(), Qt::UTC));
}

// MONTHS_BETWEEN(a, b): whole months when both fall on the same day or both on the last day
// of their months; else the days left over, time included, in months of 31 days.
void oraMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime a;
    QDateTime b;
    if (!dateOrNull(ctx, argv[0], &a) || !dateOrNull(ctx, argv[1], &b))
        return;
    const QDate x = a.date();
    const QDate y = b.date();
    double months = (x.year() - y.year()) * 12.0 + (x.month() - y.month());
    if (x.day() != y.day() && !(isLastDay(x) && isLastDay(y))) {
        const double seconds = (a.time().msecsSinceStartOfDay() - b.time().msecsSinceStartOfDay()) / 1000.0;
        months += ((x.day() - y.day()) + seconds / 86400.0) / 31.0;
    }
    resultNumber(ctx, months);
}

// NEXT_DAY(date, weekday): the first later date on that day of the week (0 Sunday to 6
// Saturday; the translation reads the name).
void oraNextDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime value;
    if (!dateOrNull(ctx, argv[0], &value))
        return;
    if (isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const int weekday = sqlite3_value_int(argv[1]);
    const int today = value.date().dayOfWeek() % 7;
    const int ahead = ((weekday - today + 6) % 7 + 7) % 7 + 1;
    resultDate(ctx, QDateTime(value.date().addDays(ahead), value.time(), Qt::UTC));
}

// EXTRACT(field FROM date) for YEAR, MONTH and DAY.
void oraExtract(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime value;
    if (!dateOrNull(ctx, argv[0], &value))
        return;
    const QString field = argText(argv[1]);
    const QDate d = value.date();
    if (field == QLatin1String("YEAR"))
        sqlite3_result_int(ctx, d.year());
    else if (field == QLatin1String("MONTH"))
        sqlite3_result_int(ctx, d.month());
    else if (field == QLatin1String("DAY"))
        sqlite3_result_int(ctx, d.day());
    else
        resultError(ctx, QStringLiteral("EXTRACT: %1 is not a field of a date").arg(field));
}

} // namespace velto::db::sqlitefn
