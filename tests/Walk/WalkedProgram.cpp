/*
 * Runs the walked program as a child process in a private home and watches it from outside. start
 * makes the home's subfolders, drops the previous heartbeat and launches with --demo, pointing
 * data, config, cache, temp and home there and appending standard error to a file.
 * waitForFirstBeat and sinceLastBeat poll the heartbeat file and count any change in its bytes as
 * a beat. newFaults reads standard error onward from a saved offset and filters it through
 * faultLines. quit, kill, howItEnded, endedCleanly and backtrace deal with its end.
 */
#include "WalkedProgram.h"

#include "FaultSigns.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

WalkedProgram::WalkedProgram(const QString &program, const QString &home)
    : program_(program), home_(home), heartbeatPath_(home + QStringLiteral("/heartbeat")),
      stderrPath_(home + QStringLiteral("/stderr.txt"))
{
}

WalkedProgram::~WalkedProgram()
{
    if (isRunning())
        kill();
}

bool WalkedProgram::start(QString *why)
{
    for (const char *sub : {"data", "config", "cache", "tmp", "home"})
        QDir().mkpath(home_ + u'/' + QLatin1String(sub));
    // Clearing the file and lastBeat_ makes a restart wait for a fresh beat, not the last one of
    // the previous run; sinceBeat_ keeps its old start until that beat arrives.
    QFile::remove(heartbeatPath_);
    lastBeat_.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), home_ + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("HOME"), home_ + QStringLiteral("/home"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SNAPVALE_HEARTBEAT_FILE"), heartbeatPath_);
    // Real devices plugged into the machine stay out of the walk.
    env.insert(QStringLiteral("USBMUXD_SOCKET_ADDRESS"), QStringLiteral("UNIX:/nonexistent/snapvale-walk-usbmuxd"));
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Append keeps every start's standard error in one file, which is why newFaults goes on from
    // stderrRead_.
    process_.setStandardErrorFile(stderrPath_, QIODevice::Append);
    process_.start(program_, {QStringLiteral("--demo")});
    if (!process_.waitForStarted(10000)) {
        *why = QStringLiteral("%1 did not start: %2").arg(program_, process_.errorString());
        return false;
    }
    return true;
}

bool WalkedProgram::waitForFirstBeat(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && isRunning()) {
        QFile f(heartbeatPath_);
        // The file must exist and hold bytes; an empty file is not a beat.
        if (f.open(QIODevice::ReadOnly) && !f.readAll().isEmpty()) {
            sinceLastBeat();
            return true;
        }
        // Sleeps up to 100 ms per poll but returns early when the program ends, which the loop
        // condition then sees.
        process_.waitForFinished(100);
    }
    return false;
}

qint64 WalkedProgram::sinceLastBeat()
{
    QFile f(heartbeatPath_);
    const QByteArray beat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Only changed content restarts the clock: the same bytes read at 0 s and again at 12 s give
    // 12000.
    if (!beat.isEmpty() && beat != lastBeat_) {
        lastBeat_ = beat;
        sinceBeat_.start();
    }
    // Before any beat the result is 0, so a program that never beat is not judged hung here.
    return sinceBeat_.isValid() ? sinceBeat_.elapsed() : 0;
}

QString WalkedProgram::howItEnded() const
{
    if (process_.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("it was ended by signal %1 (%2)")
            .arg(process_.exitCode())
            .arg(QString::fromLocal8Bit(strsignal(process_.exitCode())));
    return QStringLiteral("it exited with status %1").arg(process_.exitCode());
}

bool WalkedProgram::endedCleanly() const
{
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool WalkedProgram::quit(int ms)
{
    if (!isRunning())
        return true;
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (process_.waitForFinished(ms))
        return true;
    kill();
    return false;
}

void WalkedProgram::kill()
{
    process_.kill();
    process_.waitForFinished(10000);
}

QStringList WalkedProgram::newFaults()
{
    QFile f(stderrPath_);
    // No file or nothing past stderrRead_ gives an empty list and leaves the offset alone.
    if (!f.open(QIODevice::ReadOnly) || f.size() <= stderrRead_)
        return {};
    f.seek(stderrRead_);
    const QByteArray bytes = f.readAll();
    // Only whole lines; a partial last line is read again next time.
    const int end = bytes.lastIndexOf('\n') + 1;
    stderrRead_ += end;
    return faultLines(QString::fromLocal8Bit(bytes.left(end)));
}

QString WalkedProgram::stderrTail(int bytes) const
{
    QFile f(stderrPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() > bytes)
        f.seek(f.size() - bytes);
    return QString::fromLocal8Bit(f.readAll());
}

QString WalkedProgram::backtrace() const
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    // No gdb or no running process gives an empty trace, which the hang report then leaves out.
    if (gdb.isEmpty() || !isRunning())
        return {};
    QProcess p;
    p.start(gdb, {QStringLiteral("-p"), QString::number(process_.processId()), QStringLiteral("-batch"),
                  QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}
