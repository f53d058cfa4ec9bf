#pragma once

// The value of field k of object i in bench_soap, the same for the contract objects and the
// hand-written structures, so that both sides write the same document.

#include <QString>

namespace velto::bench {

inline QString textValue(int i, int k) { return QStringLiteral("CTe %1 campo %2").arg(i).arg(k); }
inline int intValue(int i, int k) { return i * 131 + k; }
inline bool boolValue(int i, int k) { return ((i + k) & 1) != 0; }
inline QString decimalText(int i, int k)
{
    return QStringLiteral("%1.%2").arg(i + k).arg((i * 7 + k) % 100, 2, 10, QLatin1Char('0'));
}
inline QString dateTimeText(int i, int k)
{
    return QStringLiteral("2026-%1-%2T%3:%4:00-03:00")
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + k % 28, 2, 10, QLatin1Char('0'))
        .arg(i % 24, 2, 10, QLatin1Char('0'))
        .arg(k % 60, 2, 10, QLatin1Char('0'));
}
inline int enumValue(int i, int k, int count) { return (i + k) % count; }

} // namespace velto::bench
