// snapvale [--demo] [--simulate DIR]... [--screenshot FILE]
//
// The desktop application. Real devices are reached through the USB device
// service; --demo generates a demo device into a temporary folder and
// attaches it (removed at quit), --simulate attaches simulated device
// folders. --screenshot renders the main window once the device has loaded
// (or the no-device view has opened) into a PNG file and quits: for machines
// without a display. A second start while one runs hands over to it (its
// window comes to the front and takes the --simulate folders) and ends.

#include "DeviceBackends.h"
#include "DeviceGenerator.h"
#include "DemoFolder.h"
#include "DeviceSession.h"
#include "InstanceLock.h"
#include "Localization.h"
#include "AppFolders.h"
#include "ProgramController.h"
#include "UpdateCheckFlow.h"
#include "QtMessageCapture.h"
#include "RunningInstance.h"
#include "PhotoBrowser.h"
#include "DeviceRegistry.h"
#include "LogManager.h"
#include "MainWindow.h"
#include "NoDeviceView.h"
#include "ProductInfo.h"
#include "ThumbnailLoader.h"
#include "UsbBoundedCall.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <memory>

namespace {

int g_quitPipe[2] = {-1, -1};

void quitOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_quitPipe[1], &byte, 1);
}

// Ctrl+C or a termination request ends the event loop the ordinary way, so
// the demo device's folder and the temporary folder are removed as at quit.
void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::pipe(g_quitPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = quitOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// When SNAPVALE_HEARTBEAT_FILE names a file, a timer on the UI thread
// writes a rising count into it every 250 ms: whoever watches the program
// (the interaction walk) sees a hung event loop as a count that stops.
void startHeartbeat(QCoreApplication &app)
{
    const QString path = qEnvironmentVariable("SNAPVALE_HEARTBEAT_FILE");
    if (path.isEmpty())
        return;
    auto *timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, [path, beat = qint64(0)]() mutable {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(++beat) + '\n') > 0)
            file.commit();
    });
    timer->start(250);
}

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Saves the main window once what it shows has settled: the browser with
// the thumbnails on screen, or the no-device view.
bool saveScreenshot(MainWindow *window, const QString &path)
{
    if (DeviceSession *session = window->session()) {
        if (ThumbnailLoader *loader = session->thumbnails())
            waitFor([&] { return loader->pendingCount() == 0; }, 60000);
    }
    waitFor([] { return false; }, 300);
    window->repaint();
    return window->grab().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Snapvale"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("com.norvix.Snapvale"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/snapvale.svg")));
    Localization::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Manage the pictures on an iOS device."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Attach a generated demo device."));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"),
                                            QStringLiteral("Attach the simulated device in DIR (repeatable)."),
                                            QStringLiteral("DIR"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"), QStringLiteral("Save the main window to FILE once shown, then quit."),
        QStringLiteral("FILE"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Show the log's lines on standard error."));
    parser.addOptions({demoOption, simulateOption, screenshotOption, verboseOption});
    parser.process(app);
    // The log's lines and Qt's information lines go to the log file; Qt's
    // warnings also to standard error, all of them with --verbose.
    if (parser.isSet(verboseOption))
        LogManager::singleton().setConsoleEcho(true);
    const QtMessageCapture capture;

    QStringList folders = parser.values(simulateOption);
    // One instance at a time: a second one would share (and at quit delete)
    // the temporary folder under the first. A second start hands over to
    // the first instead: it brings its window to the front and attaches the
    // simulated device folders given here.
    const QString lockPath = AppFolders::supportPath() + QStringLiteral("/snapvale.lock");
    const QString channel = RunningInstance::serverName(lockPath);
    InstanceLock instanceLock(lockPath);
    if (!instanceLock.acquire()) {
        QString who = instanceLock.holder();
        who = who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who);
        QString why;
        if (!parser.isSet(screenshotOption)) {
            QStringList absolute;
            for (const QString &folder : folders)
                absolute << QFileInfo(folder).absoluteFilePath();
            if (RunningInstance::handOver(channel, absolute, 5000, &why)) {
                std::fprintf(stderr, "Snapvale is already running%s: its window was brought to the front%s.\n",
                             qPrintable(who),
                             absolute.isEmpty() ? "" : " and given the simulated devices");
                return 0;
            }
        }
        QString message = QStringLiteral("Snapvale is already running%1").arg(who);
        if (!why.isEmpty())
            message += QStringLiteral(", and %1").arg(why);
        message += QLatin1Char('.');
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (!parser.isSet(screenshotOption))
            QMessageBox::information(nullptr, QStringLiteral("Snapvale"), message);
        return 1;
    }
    // What an instance that ended without quitting (a crash, a kill) left:
    // its demo device folder and its temporary files.
    DemoFolder::removeLeftovers();
    QDir(AppFolders::tempPath()).removeRecursively();
    RunningInstance running(channel);
    if (QString why; !running.listen(&why))
        std::fprintf(stderr, "A second start cannot hand over to this one: %s\n", qPrintable(why));
    // Ctrl+C or a termination request ends the event loop the ordinary way
    // from here on (a signal that comes before the loop runs ends it at once).
    quitOnTerminationSignals(app);

    std::unique_ptr<DemoFolder> demoFolder;
    int status = 0;
    {
        // Real devices and simulated ones together. Camera Roll deletion sees
        // simulated devices as cameras (real ones are refused with the reason);
        // simulated devices answer the sync conversation of imports and album
        // edits (real ones have no sync service here). The simulated devices
        // attached below are detached when it goes.
        DeviceBackends backends(DeviceBackends::RealDevices | DeviceBackends::SimulatedCamera |
                                DeviceBackends::SimulatedSyncAgent);
        const QString serviceProblem = backends.serviceProblem();
        if (!serviceProblem.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(serviceProblem));

        if (parser.isSet(demoOption)) {
            demoFolder = std::make_unique<DemoFolder>();
            const QString folder = demoFolder->path() + QStringLiteral("/device");
            const DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
            QString error;
            if (!demoFolder->isValid() ||
                !DeviceGenerator::write(options, DeviceGenerator::describe(options), folder, &error)) {
                std::fprintf(stderr, "could not make the demo device: %s\n", qPrintable(error));
                return 1;
            }
            folders.prepend(folder);
        }
        for (const QString &folder : folders) {
            QString error;
            if (!backends.attach(folder, &error)) {
                std::fprintf(stderr, "%s: not a simulated device: %s\n", qPrintable(folder), qPrintable(error));
                return 1;
            }
        }

        startHeartbeat(app);
        {
            ProgramController controller;
            controller.mainWindow()->noConnectView()->setServiceProblem(serviceProblem);
            const QString screenshot = parser.value(screenshotOption);
            if (!screenshot.isEmpty()) {
                QObject::connect(&controller, &ProgramController::mainWindowShown, &app, [&] {
                    QTimer::singleShot(0, &app, [&] {
                        if (saveScreenshot(controller.mainWindow(), screenshot)) {
                            std::printf("%s\n", qPrintable(QFileInfo(screenshot).absoluteFilePath()));
                        } else {
                            std::fprintf(stderr, "could not write %s\n", qPrintable(screenshot));
                            status = 1;
                        }
                        std::fflush(stdout);
                        app.quit();
                    });
                });
            }
            // The silent update check runs once the main window is up (not for
            // a screenshot, which quits at once).
            if (screenshot.isEmpty())
                QObject::connect(&controller, &ProgramController::mainWindowShown, &app, [&] {
                    QTimer::singleShot(0, controller.mainWindow(),
                                       [&] { controller.mainWindow()->updateChecks()->startBackgroundCheck(); });
                });
            QObject::connect(&running, &RunningInstance::activationRequested, &controller,
                             [&](const QStringList &more) {
                                 for (const QString &folder : more) {
                                     QString error;
                                     if (!backends.attach(folder, &error))
                                         std::fprintf(stderr, "%s: not a simulated device: %s\n",
                                                      qPrintable(folder), qPrintable(error));
                                 }
                                 controller.bringToFront();
                             });
            controller.start();
            const int code = app.exec();
            if (status == 0)
                status = code;
        }

        DeviceRegistry::singleton().stopListen();
        DeviceRegistry::singleton().applicationWillTerminate();
        // Going here detaches the simulated devices and leaves the device calls
        // without a backend.
    }
    // The temporary folder is this instance's alone (the lock above).
    QDir(AppFolders::tempPath()).removeRecursively();
    // What the end of the process would otherwise leave to destructors, in
    // case a device call still running makes it end at once.
    demoFolder.reset();
    instanceLock.release();
    return UsbBoundedCall::settleBeforeExit(status);
}
