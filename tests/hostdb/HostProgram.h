#pragma once

// Runs the built velto-host as a user or an integrator runs it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velto::test {

struct ProgramResult {
    bool crashed = false;    // ended by a signal, or killed after the time limit
    bool timedOut = false;
    int status = -1;
    QString out;
    QString err;
};

inline QString hostProgram()
{
    return qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host/velto-host");
}

// `args` follow the program name; `input` goes to standard input, which is then closed.
inline ProgramResult runHostProgram(const QStringList &args, const QString &workDir = {}, const QByteArray &input = {},
                                    int timeoutMs = 60000)
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(hostProgram(), args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    ProgramResult r;
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished();
    }
    r.crashed = r.timedOut || p.exitStatus() != QProcess::NormalExit;
    r.status = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace velto::test
