// Dates and their masks: day numbers to dates and back, Oracle's TO_CHAR date and number
// formats, TO_DATE, the host's display pictures, and the SQLite functions that run them in
// translated statements.
// Input: a day number (or any text), a newline, a format, a newline, a date text.

#include "FuzzInput.h"

#include "db/Types.h"
#include "db/dialect/SqliteFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using namespace velto;

namespace {

// Each function in a statement of its own, so that an error of one leaves the others running.
const char *const kStatements[] = {
    "select ORA_TO_CHAR_DATE(?1, ?2)",
    "select ORA_TO_DATE(?3, ?2)",
    "select ORA_TO_CHAR_NUM(?1, ?2)",
    "select ORA_TRUNC_DATE(?1, ?2)",
    "select ORA_TRUNC(?1, length(?2) - 20)",
    "select ORA_DATE(?1)",
    "select ORA_TO_CHAR(?1)",
};

struct Connection {
    sqlite3 *db = nullptr;
    std::vector<sqlite3_stmt *> statements;

    Connection()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            fuzz::fail("no in-memory SQLite database");
        db::registerSqliteDialectFunctions(db);
        for (const char *sql : kStatements) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
                fuzz::fail("statement does not prepare", QString::fromUtf8(sqlite3_errmsg(db)));
            statements.push_back(s);
        }
    }
};

void bindText(sqlite3_stmt *s, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void runFunctions(const QString &value, const QString &format, const QString &dateText)
{
    static Connection connection;
    bool number = false;
    const double days = value.toDouble(&number);
    for (sqlite3_stmt *s : connection.statements) {
        if (number)
            sqlite3_bind_double(s, 1, days);
        else
            bindText(s, 1, value.toUtf8());
        bindText(s, 2, format.toUtf8());
        bindText(s, 3, dateText.toUtf8());
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Read the result the way the layer does, as text.
            sqlite3_column_text(s, 0);
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
}

void dayNumbers(double days)
{
    const QDateTime dt = db::fromDays(days);
    const QDate date = db::dateFromDays(days);
    db::formatDate(date);
    db::formatDateTime(dt);
    if (!(std::fabs(days) < 1e12)) {
        fuzz::check(!dt.isValid() && !date.isValid(), "a day number beyond any date gives a date",
                    QString::number(days, 'g', 17));
    }
    if (!db::isDayNumberInRange(days))
        return;
    fuzz::check(dt.isValid() && date.isValid(), "a day number in range gives no date", QString::number(days, 'g', 17));
    fuzz::check(dt.date() == date, "the two conversions disagree on the day", QString::number(days, 'g', 17));
    // Back to a day number within the millisecond that the conversion rounds to. Between -1
    // and 0 the host's count names the times of 30/12/1899 twice: they may come back positive.
    const double back = db::toDays(dt);
    const double off = std::min(std::fabs(back - days), days > -1 && days < 0 ? std::fabs(back + days) : 1.0);
    fuzz::check(off <= 1.0 / 86400000.0, "a day number does not come back",
                QString::number(days, 'g', 17));
}

void formats(double days, const QString &format, const QString &dateText)
{
    std::vector<db::DateFormatElement> elements;
    QString bad;
    const bool dateFormat = db::parseDateFormat(format, &elements, &bad);
    const bool inRange = db::isDayNumberInRange(days);
    if (inRange) {
        const QDateTime dt = db::fromDays(days);
        const QString text = db::formatOracleDate(dt, format);
        fuzz::check(dateFormat || text.isNull(), "a format that is not valid formats a date", format);
        if (dateFormat)
            db::formatOracleDate(dt, elements);
        dt.toString(db::qtDatePicture(format));
    }
    db::NumberFormat numberFormat;
    const bool isNumberFormat = db::parseNumberFormat(format, &numberFormat);
    const QString number = db::formatOracleNumber(days, format);
    fuzz::check(number.isNull() != isNumberFormat, "a number format formats only sometimes", format);

    QDateTime parsed;
    if (db::parseOracleDate(dateText, format, &parsed)) {
        fuzz::check(parsed.isValid() && db::isDayNumberInRange(db::toDays(parsed)),
                    "TO_DATE gives a date outside the dates' range", dateText + u'\n' + format);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> f = fuzz::fields(data, size, 3);
    bool number = false;
    const double days = f[0].toDouble(&number);
    if (number)
        dayNumbers(days);
    formats(number ? days : 0, f[1], f[2]);
    runFunctions(f[0], f[1], f[2]);
    return 0;
}
