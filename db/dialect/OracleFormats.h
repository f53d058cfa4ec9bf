#pragma once

// Oracle's number and date format models and LIKE patterns, as the translation and the SQLite
// functions read and apply them.

#include <QDateTime>
#include <QString>

#include <vector>

namespace velto::db {

// Oracle's dates run from 01/01/0001 to 31/12/9999 here (the years before Christ are left out):
// whether a day number falls in that range, and the error for one that does not.
bool isDayNumberInRange(double days);
QString dateOutOfRangeMessage();

// A number format model: FM, then 9 and 0 digits, group separators ("," or "G") before the
// decimal separator ("." or "D"), at most one of those.
struct NumberFormat {
    bool fill = false;      // FM: no blanks, no trailing zeros from 9s after the point
    int intDigits = 0;
    int fracDigits = 0;
    QString digits;         // the model without FM, G and D written as "," and "."
};
bool parseNumberFormat(const QString &format, NumberFormat *result);

// A date format model taken apart into its elements.
struct DateFormatElement {
    enum class Kind { Text, Year, Year2, Month, MonthName, MonthAbbr, Day, Hour24, Hour12, Minute, Second, Meridian };
    enum class Case { Upper, Capital, Lower };   // of a name, as the element is written
    Kind kind = Kind::Text;
    QString text;           // Text: what is copied
    Case letters = Case::Upper;
    bool fill = false;      // inside FM: no leading zeros, month names unpadded
};
// False when the model has anything else than the elements above, FM, punctuation
// (- / , . ; : and blanks) and "quoted text"; *bad then holds the first such part.
bool parseDateFormat(const QString &format, std::vector<DateFormatElement> *result, QString *bad = nullptr);

// The formatting behind the functions above. A null string for a format that is not valid.
QString formatOracleNumber(double value, const QString &format);
QString formatOracleNumber(double value, const NumberFormat &format);
QString formatOracleDate(const QDateTime &value, const QString &format);
QString formatOracleDate(const QDateTime &value, const std::vector<DateFormatElement> &format);
bool parseOracleDate(const QString &text, const QString &format, QDateTime *result);

// A LIKE pattern as the GLOB pattern that matches the same texts, case-sensitively as Oracle
// does. A null escape: no character escapes.
QString likeToGlob(const QString &pattern, QChar escape);

} // namespace velto::db
