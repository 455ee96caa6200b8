/*
 * Builds the dialog once in build() with every label present and starts in the waiting state.
 * UpdaterStatus() then stores info_ and status_ and shows or hides labels for the result. The text
 * accessors report only labels that are not hidden. updateNow() opens a page only when
 * UpdateChecker::downloadPage() is valid and UpdateInfo::isOpenableAddress() accepts it.
 */
#include "UpdateWindow.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "UpdateChecker.h"
#include "LogManager.h"
#include "ProductInfo.h"
#include "PaletteFollower.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent, qreal size, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // texts from the network are never markup
    label->setWordWrap(true);
    label->setFont(InterfaceStyle::font(size, bold));
    // Selectable, so the person can copy a version or a note.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

UpdateWindow::UpdateWindow(QWidget *parent)
    : QDialog(parent), language_(ProductInfo::defaultLanguage())
{
    build();
}

// Delegates first, so build() runs before the result is applied as NewerVersion.
UpdateWindow::UpdateWindow(UpdateInfoPtr info, QWidget *parent)
    : UpdateWindow(parent)
{
    UpdaterStatus(UpdateChecker::NewerVersion, std::move(info));
}

void UpdateWindow::build()
{
    const ProductInfo &software = ProductInfo::singleton();
    setWindowTitle(software.getProductTitle());
    // The default opener is set inside build(), so setUrlOpener() after construction replaces it.
    openUrl_ = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/snapvale.svg")).pixmap(QSize(64, 64), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(80);

    updateMsgTextField_ = plainLabel(this, 13, true);
    newVersionDetectedText_ = plainLabel(this, 13, true);
    updateTipsTextField_ = plainLabel(this, 12);
    newVersionMsgText_ = plainLabel(this, 12, true);
    newVersionMsgText_->setText(Localization::text("NVXTrans_Check_Update_Notes_Title"));
    // Exactly three note labels exist; further release notes are not shown.
    for (int i = 0; i < 3; ++i) {
        QLabel *note = plainLabel(this, 12);
        note->setContentsMargins(10, 0, 0, 0);
        updateLogs_.append(note);
    }
    versionText_ = plainLabel(this, 11);
    PaletteFollower::follow(versionText_, QPalette::WindowText, &InterfaceStyle::titleColour);
    // The line is the localized label followed by version.buildDate, for example "Version
    // 2.1.20240101".
    versionText_->setText(QStringLiteral("%1 %2.%3").arg(Localization::text("NVXTrans_Check_Update_Version"),
                                                          software.version(), software.buildDate()));

    updateBtn_ = new QPushButton(Localization::text("NVXTrans_Check_Update_Download"), this);
    // The button is not the default in the waiting or up-to-date state; only a newer version makes
    // it the default, so Enter triggers it then.
    updateBtn_->setAutoDefault(false);
    connect(updateBtn_, &QPushButton::clicked, this, &UpdateWindow::updateNow);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(updateBtn_, QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(Localization::text("NVXTrans_Check_Update_Close"));
    AccessibleNames::set(updateBtn_, "NVXTrans_Check_Update_Download", "Update_Access_Download_Tip");
    AccessibleNames::nameButtons(buttons);
    // The Close button and Escape both end in reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(updateMsgTextField_);
    column->addWidget(newVersionDetectedText_);
    column->addWidget(updateTipsTextField_);
    column->addSpacing(4);
    column->addWidget(newVersionMsgText_);
    for (QLabel *note : std::as_const(updateLogs_))
        column->addWidget(note);
    column->addSpacing(6);
    column->addWidget(versionText_);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon);
    row->addLayout(column, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    // The window follows its texts: each result shows other lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A fixed 380-pixel width for every label except the icon lets word wrap set each label's
    // height; with SetFixedSize, the window follows.
    for (QLabel *label : findChildren<QLabel *>())
        if (label != icon)
            label->setFixedWidth(380);

    // The waiting state: only the waiting text and the version line.
    updateMsgTextField_->setText(Localization::text("NVXTrans_Check_Update_Update_Wait"));
    for (QWidget *w : {static_cast<QWidget *>(updateTipsTextField_), static_cast<QWidget *>(newVersionMsgText_),
                       static_cast<QWidget *>(newVersionDetectedText_), static_cast<QWidget *>(updateBtn_)})
        w->hide();
    for (QLabel *note : std::as_const(updateLogs_))
        note->hide();
}

void UpdateWindow::UpdaterStatus(int status, UpdateInfoPtr info)
{
    const QString product = ProductInfo::singleton().productName();
    info_ = std::move(info);
    status_ = status;
    // Clears the notes so those of an earlier result never remain.
    for (QLabel *note : std::as_const(updateLogs_)) {
        note->clear();
        note->hide();
    }
    // NewerVersion with a null info does not match here, nor the next branch, so it ends as a
    // failure.
    if (status == UpdateChecker::NewerVersion && info_) {
        updateMsgTextField_->hide();
        // "mustupdate" only chooses the wording; nothing is stored or forced.
        const char *advice =
            info_->mustUpdate ? "NVXTrans_Check_Update_Must_Update" : "NVXTrans_Check_Update_Should_Update";
        updateTipsTextField_->setText(Localization::text(advice).arg(product));
        const QString date = info_->releaseDateString();
        newVersionDetectedText_->setText(
            Localization::text("NVXTrans_Check_Update_Found_New_Version")
                .arg(info_->softwareVersion, date.isEmpty() ? Localization::text("NVXTrans_Check_Update_No_Date") : date));
        newVersionDetectedText_->show();
        updateTipsTextField_->show();
        const QList<ReleaseNote> notes = info_->notesFor(language_);
        // Shows at most three notes, numbered without a space, such as "1.text"; five notes show 1
        // to 3.
        for (int i = 0; i < notes.size() && i < updateLogs_.size(); ++i) {
            updateLogs_[i]->setText(QStringLiteral("%1.%2").arg(i + 1).arg(notes[i].content));
            updateLogs_[i]->show();
        }
        // The notes title appears only when there is at least one note.
        newVersionMsgText_->setVisible(!notes.isEmpty());
        updateBtn_->show();
        // The button is shown but disabled when there is no valid page.
        updateBtn_->setEnabled(downloadPage().isValid());
        updateBtn_->setDefault(true);
    } else if (status == UpdateChecker::UpToDate) {
        updateMsgTextField_->setText(Localization::text("NVXTrans_Check_Update_Uptodate").arg(product));
        updateMsgTextField_->show();
        for (QWidget *w : {static_cast<QWidget *>(newVersionDetectedText_), static_cast<QWidget *>(updateTipsTextField_),
                           static_cast<QWidget *>(newVersionMsgText_), static_cast<QWidget *>(updateBtn_)})
            w->hide();
    } else {
        // Every status other than the two above, including NewerVersion without info, is stored as
        // Failed.
        status_ = UpdateChecker::Failed;
        updateMsgTextField_->setText(Localization::text("NVXTrans_Check_Update_Failed_Get_Update").arg(product));
        updateMsgTextField_->show();
        updateBtn_->show();
        updateBtn_->setEnabled(downloadPage().isValid());
        for (QWidget *w : {static_cast<QWidget *>(newVersionDetectedText_), static_cast<QWidget *>(updateTipsTextField_),
                           static_cast<QWidget *>(newVersionMsgText_)})
            w->hide();
    }
}

QUrl UpdateWindow::downloadPage() const
{
    return UpdateChecker::downloadPage(info_);
}

void UpdateWindow::updateNow()
{
    const QUrl page = downloadPage();
    // The page must be both valid and accepted by isOpenableAddress(); otherwise the window stays
    // open after a warning is logged.
    if (!page.isValid() || !UpdateInfo::isOpenableAddress(page)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("Update: no download page that may be opened."));
        return;
    }
    // With a null opener, nothing is opened but the window still closes.
    if (openUrl_)
        openUrl_(page);
    close();
}

QString UpdateWindow::shownText(const QLabel *label)
{
    // isHidden() looks only at the label's own flag, so the result is the same before the window
    // is shown; a null label gives an empty string.
    return label && !label->isHidden() ? label->text() : QString();
}

QString UpdateWindow::versionText() const
{
    return shownText(versionText_);
}

QString UpdateWindow::messageText() const
{
    return shownText(updateMsgTextField_);
}

QString UpdateWindow::adviceText() const
{
    return shownText(updateTipsTextField_);
}

QString UpdateWindow::newVersionText() const
{
    return shownText(newVersionDetectedText_);
}

QStringList UpdateWindow::noteTexts() const
{
    QStringList texts;
    // Only notes that are shown and not empty are listed, in order.
    for (const QLabel *note : updateLogs_)
        if (!shownText(note).isEmpty())
            texts << note->text();
    return texts;
}

bool UpdateWindow::isUpdateButtonShown() const
{
    // Like shownText(), this uses the hidden flag, so it works on a window that was never shown.
    return !updateBtn_->isHidden();
}
