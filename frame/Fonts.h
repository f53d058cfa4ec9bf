#pragma once

#include <QStringList>

#include <initializer_list>

namespace velto::frame {

// Font family names for QFont. Qt's font cache keeps the names after the font is gone and
// outlives this library, so they must live on the heap: a QStringLiteral points into the
// plug-in's read-only data, which the cache would read after the host unloads the plug-in.
inline QStringList fontFamilies(std::initializer_list<const char *> names)
{
    QStringList families;
    for (const char *name : names)
        families << QString::fromLatin1(name, qsizetype(qstrlen(name)));   // a heap copy
    return families;
}

} // namespace velto::frame
