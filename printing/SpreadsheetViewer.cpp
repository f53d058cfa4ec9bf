/*
 * Holds one process-wide set of launch functions and builds the URLs for written files. Both the
 * setter and the getter pass through fillDefaults, so callers receive a launcher with no empty
 * member.
 */
#include "SpreadsheetViewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velto::printing {

namespace {
DesktopLauncher &launcher()
{
    static DesktopLauncher instance;
    return instance;
}

QString findProgramOnPath(const QStringList &names)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void fillDefaults(DesktopLauncher &l)
{
    // Only empty members are filled: a replacement that sets just openUrl keeps it and gets the
    // real findProgram and startDetached.
    if (!l.findProgram)
        l.findProgram = findProgramOnPath;
    if (!l.startDetached)
        l.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!l.openUrl)
        l.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}
} // namespace

void setDesktopLauncher(DesktopLauncher replacement)
{
    launcher() = std::move(replacement);
    fillDefaults(launcher());
}

const DesktopLauncher &desktopLauncher()
{
    DesktopLauncher &l = launcher();
    if (!l.findProgram || !l.startDetached || !l.openUrl)
        fillDefaults(l);
    return l;
}

QStringList spreadsheetProgramNames()
{
    return {QStringLiteral("localc"), QStringLiteral("libreoffice"), QStringLiteral("soffice")};
}

QUrl officeFileUrl(const QString &path)
{
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    // Drive paths are caught by their shape first, because on a POSIX system QFileInfo would take
    // C:\Dados\x.xlsx for a relative name and put the current folder before it.
    if (drivePath.match(path).hasMatch()) {
        QString p = path;
        p.replace(u'\\', u'/');
        return QUrl(QStringLiteral("file:///") + p);
    }
    // QUrl escapes what a URL cannot carry as is (spaces, '#', '%').
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

} // namespace velto::printing
