#pragma once

// Opening a written spreadsheet in the desktop's spreadsheet program.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace velto::printing {

// How programs are found and started; tests replace it to script a missing program or a
// launcher that fails. Each member, when empty, does the real thing.
struct DesktopLauncher {
    // The full path of the first of `names` found on the search path, empty when none is.
    std::function<QString(const QStringList &names)> findProgram;
    // Starts a program without waiting for it; false when it could not be started.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    // Opens a URL with the desktop's default handler; false when none took it.
    std::function<bool(const QUrl &url)> openUrl;
};

// Replaces the launcher (an empty one restores the real one).
void setDesktopLauncher(DesktopLauncher launcher);
const DesktopLauncher &desktopLauncher();

// The programs that start LibreOffice Calc, in the order they are tried.
QStringList spreadsheetProgramNames();

// The URL by which an office suite loads `path`: "file:///" and the path with every "\"
// turned into "/" for a drive path (C:\Dados\x.xlsx gives file:///C:/Dados/x.xlsx); a POSIX
// path keeps its own leading slash (/tmp/x.xlsx gives file:///tmp/x.xlsx) and a relative one
// is taken from the current folder.
QUrl officeFileUrl(const QString &path);

} // namespace velto::printing
