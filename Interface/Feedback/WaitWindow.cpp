/*
 * Runs a waiting window over an operation. The constructor lays out a spinner and a prompt and
 * subscribes to the operation's status, finished and failed announcements. started turns the
 * spinner, arms the optional time limit, and then calls the operation's start. complete and fail
 * both put the spinner in its final picture and close after the pause, and both return early once
 * the window is closing, so only the first ending takes effect.
 */
#include "WaitWindow.h"

#include "InterfaceStyle.h"
#include "Localization.h"
#include "PaletteFollower.h"
#include "WaitSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

WaitWindow::WaitWindow(FeedbackOperation operation, QWidget *parent)
    : FeedbackWindow(parent), operation_(std::move(operation)), spinner_(new WaitSpinner(this)),
      prompt_(new QLabel(this))
{
    // No close button: the operation cannot be stopped from here.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    prompt_->setFont(InterfaceStyle::font(13));
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setWordWrap(true);
    prompt_->setMinimumWidth(260);
    prompt_->setText(Localization::text("MSG_COM_Loading"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 20, 26, 20);
    layout->setSpacing(16);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(prompt_, 1, Qt::AlignVCenter);

    const OperationEvents *events = operation_.events;
    // A status whose text maps to empty leaves the current prompt unchanged.
    listen(events, &OperationEvents::statusChanged, [this](const QString &announced) {
        if (!textOf(announced).isEmpty())
            prompt_->setText(textOf(announced));
    });
    listen(events, &OperationEvents::finished, [this](const QString &announced) { complete(textOf(announced)); });
    listen(events, &OperationEvents::failed, [this](const QString &announced) {
        // A failure announced without text still shows a generic error message.
        QString text = textOf(announced);
        if (text.isEmpty())
            text = Localization::text("MSG_SystemError_Unknown_Error");
        fail(text, Failed);
    });
}

QString WaitWindow::promptText() const
{
    return prompt_->text();
}

bool WaitWindow::isSpinning() const
{
    return spinner_->isSpinning();
}

WaitSpinner::State WaitWindow::indicatorState() const
{
    return spinner_->state();
}

void WaitWindow::fail(const QString &text, int code)
{
    if (isClosing())
        return;
    setFailureText(text);
    prompt_->setText(text);
    // The prompt keeps following the failure colour through later palette changes instead of
    // taking it once.
    PaletteFollower::follow(prompt_, QPalette::WindowText, &InterfaceStyle::failureColour);
    spinner_->showFailed();
    finishAfterPause(code);
}

void WaitWindow::complete(const QString &text)
{
    if (isClosing())
        return;
    if (!text.isEmpty())
        prompt_->setText(text);
    spinner_->showDone();
    finishAfterPause(Finished);
}

void WaitWindow::started()
{
    spinner_->start();
    // When the limit passes, the timer calls fail with TimedOut; if the window is already closing
    // by then, fail returns without effect.
    if (timeLimitMs_ > 0)
        QTimer::singleShot(timeLimitMs_, this, [this] { fail(Localization::text("MSG_COM_Wait_TimedOut"), TimedOut); });
    // The spinner and the timer are set up before start is called, so an ending announced from
    // inside start still finds them running.
    if (operation_.start)
        operation_.start();
}
