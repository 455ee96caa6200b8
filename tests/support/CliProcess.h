#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// One run of the command-line tool: exit status (-1 when it crashed or did
// not end within `timeoutMs`, a minute unless told) and what it wrote.
struct CliResult {
    int status = -1;
    QByteArray out, err;
};

inline CliResult runCli(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    // Real devices plugged into the machine running the tests stay out of
    // them: the tool's USB device service is one that does not exist.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/snapvale-tests-usbmuxd");
    p.setProcessEnvironment(env);
    p.start(program, args);
    CliResult r;
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
