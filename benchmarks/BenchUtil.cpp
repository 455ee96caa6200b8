/*
 * Timing, memory and process helpers for the benchmarks. Wall-clock medians come from
 * steady_clock. Resident memory is read from /proc/self/status and from getrusage. Child programs
 * are started with posix_spawnp and reaped with wait4, which gives their time, exit status and
 * peak memory. waitUntil runs the Qt event loop until a condition holds or a time limit passes.
 */
#include "BenchUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // The vector is sorted as a copy. An even count averages the two middle values: {4, 1, 3, 2}
    // gives (2 + 3) / 2 = 2.5. An empty vector gives 0.
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

int argValue(const QStringList &args, const char *name, int fallback)
{
    const qsizetype i = args.indexOf(QString::fromLatin1(name));
    // A value that is present but not numeric gives 0 from toInt, not the fallback.
    return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(t);
}

ProcessRun runProcess(const QString &program, const QStringList &args, const QString &stdinFile,
                      const QString &stdoutFile)
{
    ProcessRun r;
    // The byte arrays in store keep the strings alive while argv points into them, until the spawn
    // has happened.
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (auto &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray out = stdoutFile.toLocal8Bit();
    // Output is opened truncated or created, and standard error always goes to /dev/null.
    posix_spawn_file_actions_addopen(&fa, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray in = stdinFile.toLocal8Bit();
    if (!stdinFile.isEmpty())
        posix_spawn_file_actions_addopen(&fa, 0, in.constData(), O_RDONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // When the spawn fails, the result keeps its defaults: status -1 and 0 ms.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the child's own resource use, which is where maxRssKb comes from. The measured
    // time includes the spawn.
    wait4(pid, &status, 0, &usage);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    // A child ended by a signal reports status -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // A tick wakes the loop now and then so the time limit is seen even
    // when nothing else happens.
    QTimer tick;
    // Every 20 ms the tick ends processEvents' wait, so the time limit is checked even when no
    // other event arrives.
    tick.start(20);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace bench
