/*
 * Makes the diagnostics package on a QThread started from started(). The thread shares a heap
 * result with the window through a shared_ptr. When the thread ends, packed() copies that result
 * into result_ and ends the window as completed or failed.
 */
#include "DiagnosticsWaitWindow.h"

#include "Localization.h"

#include <QLabel>
#include <QThread>

#include <exception>
#include <memory>

DiagnosticsWaitWindow::DiagnosticsWaitWindow(DiagnosticsPackage::Options options, QWidget *parent)
    : WaitWindow(FeedbackOperation{}, parent), options_(std::move(options))
{
    prompt()->setText(Localization::text("SendLog_Packing"));
}

void DiagnosticsWaitWindow::started()
{
    WaitWindow::started();
    // The shared_ptr keeps the result alive in both the thread's lambda and the finished handler,
    // whichever of them ends last.
    auto result = std::make_shared<DiagnosticsPackage::Result>();
    QThread *worker = QThread::create([options = options_, result] {
        // Any exception from the packing becomes a failed result with a reason, so nothing is
        // thrown out of the thread.
        try {
            *result = DiagnosticsPackage(options).run();
        } catch (const std::exception &e) {
            result->ok = false;
            result->error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            result->ok = false;
            result->error = QStringLiteral("unexpected failure");
        }
    });
    worker->setObjectName(QStringLiteral("SendLogFile"));
    // The thread object outlives the window when the window goes first; the
    // connection to the window is dropped with it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With this window as context, packed() runs on the window's thread after the worker has
    // ended, so result_ is only written there.
    connect(worker, &QThread::finished, this, [this, result] { packed(*result); });
    worker->start(QThread::LowPriority);
}

void DiagnosticsWaitWindow::packed(const DiagnosticsPackage::Result &result)
{
    result_ = result;
    if (result.ok) {
        complete(Localization::text("SendLog_Packed"));
    } else {
        fail(Localization::text("SendLog_Failed_Short"), Failed);
    }
}
