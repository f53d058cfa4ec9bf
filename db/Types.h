#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace velto::db {

enum class FieldType {
    Unknown,
    String,
    Integer,   // 32-bit
    LargeInt,  // 64-bit
    Float,
    Date,
    DateTime,
    Boolean,
    Memo,
    Blob,
};

enum class Dialect { SQLite, PostgreSQL };

QString fieldTypeName(FieldType type);

// Dates travel as days since 30/12/1899 with the time of day as the fraction, as the
// host's date-time values do. These convert between that count and Qt's types.
double toDays(const QDateTime &value);
double toDays(const QDate &value);
QDateTime fromDays(double days);
// The calendar day of a day count, without building a local date-time (which asks the
// system's time zone and is slow in tight loops).
QDate dateFromDays(double days);

// The library's short date format "dd/mm/yyyy" and its date-time form; a date-time whose
// time is midnight shows as a date only.
QString formatDate(const QDate &date);
QString formatDateTime(const QDateTime &value);
// A date display format as the host writes it (dd/mm/yyyy hh:nn:ss) in Qt's terms
// (dd/MM/yyyy HH:mm:ss).
QString qtDatePicture(QString picture);

} // namespace velto::db
