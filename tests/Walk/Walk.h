#pragma once

#include "XDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <random>

class WalkedProgram;

// The interaction walk: from a seed, a stream of steps a person might take
// in the program's windows: pointer moves and sweeps, clicks, double and
// right clicks, the wheel, keys and shortcuts, window sizes from 640x480 to
// 1920x1200, and Escape or Enter in whatever window opened over the main
// one. The same seed gives the same stream of choices (the windows' frames,
// which the steps aim at, depend on timing). Only the main window gets
// clicks and arbitrary keys; other windows (dialogs, file dialogs, menus)
// get pointer moves, Escape and Enter only, so nothing outside the
// program's private home is ever chosen.
class Walk {
public:
    struct Options {
        quint64 seed = 1;
        int seconds = 60;
        // The heartbeat may stand still this long before the program counts
        // as hung.
        int hangSeconds = 10;
        // Every step is also written here when set.
        QString stepsFile;
    };

    Walk(WalkedProgram &program, const Options &options);

    // Walks until the time is up or a fault is found; false with the
    // report in `failure`.
    bool run(QString *failure);

    int steps() const { return steps_; }
    int restarts() const { return restarts_; }

private:
    struct Logged {
        qint64 ms;
        QString what;
    };

    bool step(QString *failure);
    bool checkProgram(QString *failure);
    bool restart(QString *failure);
    bool waitForMainWindow(int ms);
    void note(const QString &what);
    // The failure report: the fault, the seed, the steps of the last
    // seconds, then `details`.
    QString report(const QString &fault, const QString &details = {});
    void pause(int ms);
    int uniform(int from, int to);
    QPoint pointIn(const QRect &r);
    void moveTo(const QPoint &point);

    WalkedProgram &program_;
    Options options_;
    XDriver x_;
    std::mt19937_64 random_;
    QElapsedTimer clock_;
    QList<Logged> log_;
    XDriver::Window main_;
    QList<XDriver::Window> others_;
    QPoint pointer_;
    QFile stepsFile_;
    int steps_ = 0;
    int restarts_ = 0;
};
