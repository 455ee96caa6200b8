#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program under the walk: started with --demo in a private home (its own
// data, settings, cache, home and temporary folders, so file dialogs open
// there and exports land there), on the walk's display with the xcb
// platform, with a heartbeat file and its standard error in a file.
class WalkedProgram {
public:
    WalkedProgram(const QString &program, const QString &home);
    ~WalkedProgram();

    bool start(QString *why);
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 pid() const { return process_.processId(); }

    // Waits up to `ms` for the first heartbeat (the demo device is made and
    // the event loop runs).
    bool waitForFirstBeat(int ms);
    // Milliseconds since the heartbeat last changed.
    qint64 sinceLastBeat();

    // Once it has ended: how, in words, and whether that was a clean quit
    // (status 0, not a signal).
    QString howItEnded() const;
    bool endedCleanly() const;

    // Asks it to quit (SIGTERM, which the program turns into a normal quit)
    // and waits up to `ms`; kills it when it does not end.
    bool quit(int ms);
    void kill();

    // The fault lines written to standard error since the last call.
    QStringList newFaults();
    // The last `bytes` of standard error.
    QString stderrTail(int bytes) const;
    // A backtrace of every thread when gdb is there (for a hang).
    QString backtrace() const;

private:
    QString program_;
    QString home_;
    QString heartbeatPath_;
    QString stderrPath_;
    QProcess process_;
    QByteArray lastBeat_;
    QElapsedTimer sinceBeat_;
    qint64 stderrRead_ = 0;
};
