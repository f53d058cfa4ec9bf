// The plug-in's place in the build tree, for runs straight from the build. Kept in a file of
// its own because the path is absolute: only this line is compiled again in another checkout.

#include <QString>

QString pluginBuildPath()
{
#ifdef VELTO_PLUGIN_BUILD_PATH
    return QStringLiteral(VELTO_PLUGIN_BUILD_PATH);
#else
    return {};
#endif
}
