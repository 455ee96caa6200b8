// snapvale-walk [--program PATH] [--seed N] [--seconds S] [--hang-seconds H] [--keep]
//
// The interaction walk: starts the real program (snapvale --demo, on a
// throwaway demo device, in a private home) on the X display in DISPLAY and
// walks it with real input from a seed for S seconds (see Walk). It fails
// (status 1) when the program crashes or exits with an error, hangs (its
// heartbeat stands still for H seconds, 10 unless told), writes a Qt warning
// of a widget hierarchy or painting fault or a sanitizer report, or does not
// quit cleanly at the end; the report gives the seed to replay and the steps
// of the last seconds. SNAPVALE_WALK_SEED and SNAPVALE_WALK_SECONDS stand in
// for --seed and --seconds. The program's private home (its standard error
// in stderr.txt, every step in steps.txt) is kept after a failure, and
// always with --keep. Run it
// under tests/support/with-xvfb.sh for a private X server.

#include "Walk.h"
#include "WalkedProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: snapvale-walk [--program PATH] [--seed N] [--seconds S] [--hang-seconds H] [--keep]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString program = QStringLiteral(SNAPVALE_PROGRAM_PATH);
    Walk::Options options;
    bool ok = true;
    if (qEnvironmentVariableIsSet("SNAPVALE_WALK_SEED"))
        options.seed = qEnvironmentVariable("SNAPVALE_WALK_SEED").toULongLong(&ok);
    if (ok && qEnvironmentVariableIsSet("SNAPVALE_WALK_SECONDS"))
        options.seconds = qEnvironmentVariableIntValue("SNAPVALE_WALK_SECONDS", &ok);
    if (!ok)
        return usage();
    bool keep = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--keep")) {
            keep = true;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        const QString value = args[++i];
        if (arg == QLatin1String("--program"))
            program = value;
        else if (arg == QLatin1String("--seed"))
            options.seed = value.toULongLong(&ok);
        else if (arg == QLatin1String("--seconds"))
            options.seconds = value.toInt(&ok);
        else if (arg == QLatin1String("--hang-seconds"))
            options.hangSeconds = value.toInt(&ok);
        else
            return usage();
        if (!ok)
            return usage();
    }
    if (options.seconds <= 0 || options.hangSeconds <= 0)
        return usage();
    QString why;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "walk: no X display (DISPLAY is unset); run it under tests/support/with-xvfb.sh\n");
        return 1;
    }
    {
        XDriver probe;
        if (!probe.open(&why)) {
            std::fprintf(stderr, "walk: %s\n", qPrintable(why));
            return 1;
        }
    }

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/snapvale-walk-XXXXXX"));
    std::printf("walk: seed %llu, %d s, program %s, display %s\n", static_cast<unsigned long long>(options.seed),
                options.seconds, qPrintable(program), qPrintable(qEnvironmentVariable("DISPLAY")));
    std::fflush(stdout);
    options.stepsFile = home.filePath(QStringLiteral("steps.txt"));
    WalkedProgram walked(program, home.path());
    Walk walk(walked, options);
    QString failure;
    const bool passed = walk.run(&failure);
    if (!passed) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "%s", qPrintable(failure));
        std::fprintf(stderr, "walk: the program's home (standard error in stderr.txt) is kept: %s\n",
                     qPrintable(home.path()));
        return 1;
    }
    std::printf("walk: no fault in %d steps over %d s (%d restarts after a quit)\n", walk.steps(), options.seconds,
                walk.restarts());
    if (keep) {
        home.setAutoRemove(false);
        std::printf("walk: the program's home is kept: %s\n", qPrintable(home.path()));
    }
    return 0;
}
