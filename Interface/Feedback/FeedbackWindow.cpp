/*
 * Base behaviour of the feedback dialogs: one run that ends only through finish(), with a shared
 * close pause and queued calls onto the UI thread. Showing the window starts the work once, close
 * and Escape go to closeRequested() while the run is open, and every done() call is routed into
 * finish().
 */
#include "FeedbackWindow.h"

#include "Localization.h"
#include "ProductInfo.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace {
// Read each time a pause begins; setClosePause stores negative values as 0.
std::atomic<int> g_closePause{1000};
}

void FeedbackWindow::setClosePause(int milliseconds)
{
    g_closePause = qMax(0, milliseconds);
}

int FeedbackWindow::closePause()
{
    return g_closePause;
}

FeedbackWindow::FeedbackWindow(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(ProductInfo::singleton().getProductTitle());
}

FeedbackWindow::~FeedbackWindow() = default;

void FeedbackWindow::deviceHasLeft()
{
    // Queued with this window as context, so the call is dropped if the window is deleted first.
    // ended_ is checked when the call runs, not when it is queued.
    onUiThread([this] {
        if (!ended_)
            deviceLeft();
    });
}

void FeedbackWindow::stopListening()
{
    if (listened_)
        disconnect(listened_, nullptr, this, nullptr);
}

void FeedbackWindow::onUiThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void FeedbackWindow::finish(int code)
{
    if (ended_)
        return;
    // ended_ is set before QDialog::done, so done() and close events arriving during it see the
    // run as over.
    ended_ = true;
    closing_ = true;
    stopListening();
    allowDone_ = true;
    QDialog::done(code);
    allowDone_ = false;
}

void FeedbackWindow::finishAfterPause(int code)
{
    if (closing_)
        return;
    closing_ = true;
    stopListening();
    QTimer::singleShot(closePause(), this, [this, code] { finish(code); });
}

void FeedbackWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        onUiThread([this] { started(); });
    }
}

void FeedbackWindow::closeEvent(QCloseEvent *event)
{
    if (ended_) {
        event->accept();
        return;
    }
    event->ignore();
    closeRequested();
}

void FeedbackWindow::reject()
{
    if (!ended_)
        closeRequested();
}

void FeedbackWindow::done(int code)
{
    // Only finish() ends the run, so every way out goes through it and has
    // its own code.
    if (allowDone_)
        QDialog::done(code);
    else
        finish(code);
}

QString FeedbackWindow::textOf(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString looked = Localization::text(text);
    return looked.isEmpty() ? text : looked;
}
