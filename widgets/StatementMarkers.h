#pragma once

// The comment lines that lookups and consultation windows keep in a statement, so that a
// search can rewrite its condition and a title click its ordering without parsing the SQL.

#include <QString>

namespace velto::widgets {

inline constexpr QLatin1String kWhereMarker("/* Clausula WHERE */");
inline constexpr QLatin1String kOrderByMarker("/* Clausula ORDER BY */");

} // namespace velto::widgets
