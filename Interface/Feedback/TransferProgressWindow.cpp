/*
 * Progress dialog for a transfer: source and destination artwork around an arrow, a status line, a
 * 0 to 100 bar, a percent text and a Cancel button. The operation's announcements update these on
 * the UI thread. Finished and failed announcements disable Cancel and close the window after the
 * pause. Cancel asks for confirmation, and two confirmed cancels are needed to end the window
 * early; the first only asks the work to stop. An application-wide event filter catches quit, so
 * the transfer is cancelled instead of the window refusing to close.
 */
#include "TransferProgressWindow.h"

#include "AccessibleNames.h"
#include "Artwork.h"
#include "InterfaceStyle.h"
#include "PaletteFollower.h"
#include "Localization.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The slot is a fixed 72 by 72, so the row keeps its shape even when the name is empty and no
// picture is set.
QLabel *pictureLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(72, 72);
    if (!name.isEmpty())
        label->setPixmap(Artwork::pixmap(name, parent->devicePixelRatioF()));
    return label;
}

} // namespace

QString TransferProgressWindow::pictureNameOfKind(int kind)
{
    // Kinds 2 and 3 share one picture. Kinds outside 1 to 6 give an empty name, which leaves an
    // empty slot.
    switch (kind) {
    case 1: return QStringLiteral("progress_ipod");
    case 2:
    case 3: return QStringLiteral("progress_iphone");
    case 4: return QStringLiteral("progress_ipad");
    case 5: return QStringLiteral("progress_pc");
    case 6: return QStringLiteral("progress_music");
    default: return {};
    }
}

TransferProgressWindow::TransferProgressWindow(FeedbackOperation operation, int sourceKind,
                                                         int destinationKind, QWidget *parent)
    : FeedbackWindow(parent), operation_(std::move(operation)), bar_(new QProgressBar(this)),
      status_(new QLabel(this)), percent_(new QLabel(this)),
      cancel_(new QPushButton(Localization::text("MSG_COM_Confirm_Cancel"), this))
{
    setMinimumWidth(440);
    auto *ends = new QHBoxLayout;
    ends->addStretch();
    ends->addWidget(pictureLabel(pictureNameOfKind(sourceKind), this));
    ends->addSpacing(12);
    ends->addWidget(pictureLabel(QStringLiteral("progress_arrow"), this));
    ends->addSpacing(12);
    ends->addWidget(pictureLabel(pictureNameOfKind(destinationKind), this));
    ends->addStretch();

    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    status_->setFont(InterfaceStyle::font(13));
    status_->setWordWrap(true);
    status_->setMinimumWidth(400);
    // The label is two text lines tall, so a status that wraps onto a second line still fits.
    status_->setMinimumHeight(QFontMetrics(status_->font()).height() * 2);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    status_->setTextFormat(Qt::PlainText);
    percent_->setFont(InterfaceStyle::font(12));
    PaletteFollower::follow(percent_, QPalette::WindowText, &InterfaceStyle::quietTextColour);
    AccessibleNames::set(cancel_, "MSG_COM_Confirm_Cancel", "Progress_Access_Cancel_Tip");
    // The button goes through the same confirmation as Escape and the close button.
    connect(cancel_, &QPushButton::clicked, this, [this] { closeRequested(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(percent_, 1);
    buttons->addWidget(cancel_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    layout->addLayout(ends);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);

    const OperationEvents *events = operation_.events;
    auto showText = [this](const QString &announced) { status_->setText(textOf(announced)); };
    listen(events, &OperationEvents::statusChanged, showText);
    // The format is chosen by whether a name came. %1 and %2 take the index and total (item 3 of
    // 10 gives 3 and 10), and %3 takes the name only when the format has it.
    listen(events, &OperationEvents::itemStarted, [this](int index, int total, const QString &name) {
        const QString format = Localization::text(name.isEmpty() ? "MSG_COM_Copying_File"
                                                                 : "MSG_COM_Copying_File_And_Filename");
        QString text = format.arg(index).arg(total);
        if (format.contains(QStringLiteral("%3")))
            text = text.arg(name);
        status_->setText(text);
    });
    listen(events, &OperationEvents::progressChanged, [this](double percent) {
        // The value is clamped to 0 to 100. For example, 37.6 sets the bar to 37 because int
        // truncates, while the text shows 38 because it is formatted with no decimals.
        const double progress = qBound(0.0, percent, 100.0);
        bar_->setValue(int(progress));
        percent_->setText(Localization::text("MSG_COM_Copying_File_Progress").arg(progress, 0, 'f', 0));
        bar_->repaint();
    });
    listen(events, &OperationEvents::finished, [this](const QString &announced) {
        if (!textOf(announced).isEmpty())
            status_->setText(textOf(announced));
        // An open confirmation is closed, since there is nothing left to cancel.
        if (confirmation_)
            confirmation_->close();
        cancel_->setEnabled(false);
        finishAfterPause(Finished);
    });
    listen(events, &OperationEvents::failed, [this](const QString &announced) {
        QString text = textOf(announced);
        // An empty failure text falls back to the generic unknown-error message.
        if (text.isEmpty())
            text = Localization::text("MSG_SystemError_Unknown_Error");
        setFailureText(text);
        status_->setText(text);
        // The status line switches to the failure colour.
        PaletteFollower::follow(status_, QPalette::WindowText, &InterfaceStyle::failureColour);
        if (confirmation_)
            confirmation_->close();
        cancel_->setEnabled(false);
        finishAfterPause(Failed);
    });
    // The application's quit request reaches its own object first.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

int TransferProgressWindow::progressValue() const
{
    return bar_->value();
}

QString TransferProgressWindow::statusText() const
{
    return status_->text();
}

QString TransferProgressWindow::percentText() const
{
    return percent_->text();
}

bool TransferProgressWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter reacts only to the application's Quit event while the run is open. It still
    // returns the base result, so the quit is not stopped here.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !hasEnded())
        applicationQuitting();
    return FeedbackWindow::eventFilter(watched, event);
}

void TransferProgressWindow::applicationQuitting()
{
    // Before the application closes its windows: a window that refused to
    // close would call the quit off. The transfer stops as after a confirmed
    // cancel; an export then removes the file it was writing on its own
    // quit path.
    if (confirmation_)
        confirmation_->close();
    // A window already closing after a finished or failed announcement ends as Finished. Otherwise
    // the work is asked to stop and the window ends as Cancelled.
    const bool completing = isClosing();
    if (!completing && operation_.setCancelled)
        operation_.setCancelled(true);
    finish(completing ? Finished : Cancelled);
}

void TransferProgressWindow::started()
{
    if (operation_.start)
        operation_.start();
}

void TransferProgressWindow::closeRequested()
{
    // Only one confirmation is shown at a time, and none once the run is closing.
    if (isClosing() || confirmation_)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, windowTitle(),
                                Localization::text("MSG_COM_Confirm_Cancel_Progress"), QMessageBox::NoButton, this);
    QPushButton *yes = box->addButton(Localization::text("MSG_COM_Confirm_OK"), QMessageBox::AcceptRole);
    QPushButton *no = box->addButton(Localization::text("MSG_COM_Confirm_Cancel"), QMessageBox::RejectRole);
    AccessibleNames::set(yes, "MSG_COM_Confirm_OK", "Progress_Access_Stop_Tip");
    AccessibleNames::set(no, "MSG_COM_Confirm_Cancel", "Progress_Access_Go_On_Tip");
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself when it closes. Escape answers No and Enter answers Yes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, yes] {
        const bool confirmed = box->clickedButton() == yes;
        confirmation_ = nullptr;
        confirmationAnswered(confirmed);
    });
    box->open();
}

void TransferProgressWindow::confirmationAnswered(bool confirmed)
{
    // A declined or late answer does nothing, and cancelClickCnt_ then stays the same.
    if (!confirmed || isClosing())
        return;
    if (operation_.setCancelled)
        operation_.setCancelled(true);
    // On the first confirmed cancel, the work is asked to stop and the status says it is
    // cancelling, while announcements still arrive and may end the window. On the second,
    // listening stops, an open sync is ended, and the window ends as Cancelled.
    if (cancelClickCnt_ > 0) {
        stopListening();
        if (operation_.endSync && operation_.isSynced && operation_.isSynced())
            operation_.endSync();
        finish(Cancelled);
    } else {
        status_->setText(Localization::text("MSG_COM_Cancelling"));
    }
    ++cancelClickCnt_;
}

void TransferProgressWindow::deviceLeft()
{
    if (confirmation_)
        confirmation_->close();
    // The work is told of the departure before it is cancelled, and a sync is ended only if one
    // was sent.
    if (operation_.setDeviceLeft)
        operation_.setDeviceLeft(true);
    if (operation_.setCancelled)
        operation_.setCancelled(true);
    if (operation_.endSync && operation_.isSynced && operation_.isSynced())
        operation_.endSync();
    finish(DeviceLeft);
}
