#pragma once

#include <QLocale>
#include <QString>

namespace velto::db {

// Formats a number with a picture such as "##,###,##0.00" or "Total:,0": '0' a digit that
// is always shown, '#' a digit shown when significant, '.' the decimal point, ',' anywhere
// before it turns digit grouping on, text in quotes and other characters are copied, and
// up to three sections separated by ';' apply to positive, negative and zero values.
// Separators come from `locale`.
QString formatFloat(const QString &picture, double value, const QLocale &locale = QLocale());

// The shortest text that reads back as the same number ("1234", "1,5" in pt-BR), no grouping.
QString formatNumber(double value, const QLocale &locale = QLocale());

} // namespace velto::db
