/*
 * Gives tests a main window that shows the overview of one generated simulated device. The
 * constructor routes devices through the simulated hub, generates a device folder in the temp dir,
 * attaches it, and waits until the window shows its overview with layouts settled. The destructor
 * tears down in reverse order. Tests reach the overview through overview().
 */
#pragma once

// A main window that took one generated simulated device and shows its
// overview, for the tests of the overview's sizes and keyboard use.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "FeedbackWindow.h"
#include "MobileDevice.h"
#include "DeviceOverview.h"
#include "DeviceRegistry.h"
#include "MainWindow.h"
#include "SimulatedDeviceHub.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

// Runs the posted layout requests (and what they lead to) until the
// widgets have their places.
inline void settleLayouts()
{
    // One round can post new layout requests, so a fixed five rounds run rather than one.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

class OverviewWindow {
public:
    explicit OverviewWindow(DeviceOptions options, const QSize &size = QSize(1000, 680),
                            const QString &serial = QStringLiteral("OVERVIEWSIZES"))
    {
        // The backend is set before the registry listens and the window takes devices, so the
        // attached device comes through the simulated hub.
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        DeviceRegistry::singleton().startListen();
        FeedbackWindow::setClosePause(0);
        window = std::make_unique<MainWindow>();
        window->resize(size);
        window->show();
        window->activateWindow();
        window->startTakingDevices();
        options.serialNumber = serial;
        // With the default serial the folder is dir/OVERVIEWSIZES.
        const QString folder = dir.path() + QLatin1Char('/') + serial;
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(options, folder, &error)) << error.toStdString();
        device = SimulatedDeviceHub::instance().attach(folder);
        EXPECT_TRUE(device != nullptr);
        // A failed wait is only an EXPECT, so construction still finishes.
        EXPECT_TRUE(spinUntil(
            [&] { return window->currentView() == MainWindow::View::Overview && window->overview(); },
            20000));
        settleLayouts();
    }
    ~OverviewWindow()
    {
        // The window goes before devices detach and the registry ends.
        window.reset();
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    OverviewWindow(const OverviewWindow &) = delete;
    OverviewWindow &operator=(const OverviewWindow &) = delete;

    DeviceOverview *overview() const { return window->overview(); }

    TempDir dir;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<SimulatedDevice> device;
};
