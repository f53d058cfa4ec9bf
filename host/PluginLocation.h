#pragma once

// Where velto-host finds the plug-in. A path given with --plugin wins, then the environment
// variable VELTO_PLUGIN; either one is taken as it is, without a search. Otherwise the
// installed layout comes first, the plug-in's own folder under the library folder beside the
// program's (bin/../lib/<arch>/velto/), and then, when the program runs from its build
// folder, the build's own plug-in. So an installed or copied tree finds its own plug-in and
// never one of a build.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velto::host {

// No plug-in where one was looked for: the message names every place, in order.
class PluginNotFound : public std::runtime_error
{
public:
    explicit PluginNotFound(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct PluginPlaces {
    // The plug-in relative to the program's folder, as installed ("../lib/<arch>/velto/libvelto_r206.so").
    QString installed;
    // The plug-in relative to the program's folder in the build tree ("../plugin/libvelto_r206.so").
    QString build;
};

// The places of this build of velto-host.
PluginPlaces pluginPlaces();

// The absolute path of the plug-in to load. `option` is the value of --plugin (empty when
// not given); `programDir` the folder of the running program. Throws PluginNotFound.
QString locatePlugin(const QString &option, const QString &programDir, const PluginPlaces &places = pluginPlaces());

} // namespace velto::host
