#include "PluginLocation.h"

#include <QDir>
#include <QFileInfo>

namespace velto::host {

PluginPlaces pluginPlaces()
{
    // Both relative to the program, so that nothing of the build's own folder is compiled in.
#if defined(VELTO_PLUGIN_INSTALLED) && defined(VELTO_PLUGIN_BUILT)
    return {QStringLiteral(VELTO_PLUGIN_INSTALLED), QStringLiteral(VELTO_PLUGIN_BUILT)};
#else
    return {};
#endif
}

namespace {

// CMake keeps the objects of velto-host beside it in the build tree, never in an install.
bool isBuildFolder(const QDir &programDir)
{
    return QFileInfo(programDir.filePath(QStringLiteral("CMakeFiles/velto-host.dir"))).isDir();
}

QString given(const QString &path, const QString &from)
{
    // A bare file name would send dlopen through the library search path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).isFile())
        throw PluginNotFound(QStringLiteral("no plug-in at %1 (given by %2)").arg(absolute, from));
    return absolute;
}

} // namespace

QString locatePlugin(const QString &option, const QString &programDir, const PluginPlaces &places)
{
    if (!option.isEmpty())
        return given(option, QStringLiteral("--plugin"));
    if (!qEnvironmentVariableIsEmpty("VELTO_PLUGIN"))
        return given(qEnvironmentVariable("VELTO_PLUGIN"), QStringLiteral("VELTO_PLUGIN"));

    const QDir dir(programDir);
    QStringList candidates;
    if (!places.installed.isEmpty())
        candidates << QDir::cleanPath(dir.absoluteFilePath(places.installed));
    if (!places.build.isEmpty() && isBuildFolder(dir))
        candidates << QDir::cleanPath(dir.absoluteFilePath(places.build));
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    if (candidates.isEmpty())
        throw PluginNotFound(QStringLiteral("no plug-in: give its path with --plugin or VELTO_PLUGIN"));
    throw PluginNotFound(QStringLiteral("no plug-in found; looked at %1. Give its path with --plugin or VELTO_PLUGIN")
                             .arg(candidates.join(QStringLiteral(", "))));
}

} // namespace velto::host
