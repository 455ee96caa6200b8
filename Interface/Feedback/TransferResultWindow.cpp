/*
 * Shows the outcome of a finished export or import. The constructor copies the two item groups and
 * the folder out of the result source, renders an HTML summary into a text browser, and adds a
 * Close button. For an export with at least one success it also adds an Open Folder button. A
 * click on a count link goes through openLink to showDetail, which keeps at most one detail dialog
 * open. The summary carries palette colours in its markup, so changeEvent rebuilds it when the
 * palette changes.
 */
#include "TransferResultWindow.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "FramedPanel.h"
#include "TransferResultDetailWindow.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds an anchor whose href is the group word (succeed or skipped) that openLink compares
// against. The visible text is the escaped item count, for example the plural count text for 3,
// drawn in the palette's link colour.
QString link(const QString &address, int count, const QPalette &palette)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
        .arg(address, InterfaceStyle::linkColour(palette).name(),
             TransferResultDetailWindow::itemCountText(count).toHtmlEscaped());
}

// Escapes a localized string so its text cannot be read as markup inside the summary HTML.
QString escaped(const char *key)
{
    return Localization::text(key).toHtmlEscaped();
}

} // namespace

// The source returns its lists by value, so the window keeps its own copies and does not read the
// source again.
TransferResultWindow::TransferResultWindow(const TransferResultSource &result, QWidget *parent)
    : FeedbackWindow(parent), succeeded_(result.succeededItems()), skipped_(result.skippedItems()),
      folder_(result.destinationFolder()), summary_(new QTextBrowser(this)), reveal_(FileReveal::systemBackend())
{
    setMinimumWidth(420);
    auto *heading = new QLabel(Localization::text("NVXTransResult_Result_Title"), this);
    heading->setFont(InterfaceStyle::font(17, true));

    auto *panel = new FramedPanel(this);
    panel->setBorderLineSize(1.0);
    panel->setBackgroundRole(QPalette::Base);
    // The browser does not follow links itself; anchorClicked hands each one to openLink, which
    // knows only the two group addresses.
    summary_->setOpenLinks(false);
    AccessibleNames::set(summary_, "NVXTransResult_Result_Title", "Result_Access_Summary_Tip");
    summary_->setFrameShape(QFrame::NoFrame);
    summary_->viewport()->setAutoFillBackground(false);
    summary_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    summary_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_->setFont(InterfaceStyle::font(13));
    connect(summary_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { openLink(url); });
    summary_->setHtml(makeSummary());
    // The text width is fixed at 360 before measuring, so the measured height fits the wrapped
    // summary. The browser then gets that height plus 8 pixels and never scrolls.
    summary_->document()->setTextWidth(360);
    summary_->setFixedHeight(int(summary_->document()->size().height()) + 8);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 10, 14, 10);
    panelLayout->addWidget(summary_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(Localization::text("MSG_COM_Close"));
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // Close ends with Finished, the same code that closeRequested gives for Escape and the
    // window's close button.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { finish(Finished); });
    // The folder the pictures went to, one click away.
    if (!folder_.isEmpty() && !succeeded_.isEmpty()) {
        // The button exists only for an export (non-empty folder) with at least one success;
        // otherwise openFolder_ stays null.
        openFolder_ = buttons->addButton(Localization::text("NVXTransResult_Open_Folder"), QDialogButtonBox::ActionRole);
        AccessibleNames::set(openFolder_, "NVXTransResult_Open_Folder", "Result_Access_Open_Folder_Tip");
        connect(openFolder_, &QPushButton::clicked, this, [this] { openFolder(); });
    }
    AccessibleNames::nameButtons(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 14);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(panel);
    layout->addWidget(buttons);
}

// Picks one of three layouts from the group sizes: nothing succeeded, everything succeeded, or
// both groups are present. For example, 4 succeeded and 2 skipped give the heading plus a sentence
// with a 4-item link and a 2-item link.
QString TransferResultWindow::makeSummary() const
{
    const int succeeded = int(succeeded_.size());
    const int skipped = int(skipped_.size());
    QString html;
    if (succeeded == 0) {
        // Nothing went anywhere: said plainly, with the reason.
        html = QStringLiteral("<p style=\"font-size:large; font-weight:600\">%1</p>")
                   .arg(escaped(folder_.isEmpty() ? "NVXTransResult_Nothing_Transferred"
                                                  : "NVXTransResult_Nothing_Exported"));
        // The reason follows this order. With no skipped items, there was nothing to do. With
        // skipped items but none marked failed, the transfer counts as cancelled. Otherwise the
        // first failed item's reason is quoted.
        QString why;
        const auto failed = std::find_if(skipped_.cbegin(), skipped_.cend(),
                                         [](const TransferResultItem &i) { return i.failed; });
        if (skipped == 0)
            why = Localization::text("NVXTransResult_Nothing_Empty");
        else if (failed == skipped_.cend())
            why = Localization::text("NVXTransResult_Nothing_Cancelled");
        else
            why = Localization::text("NVXTransResult_Nothing_Failed").arg(failed->reason);
        html += QStringLiteral("<p>%1</p>").arg(why.toHtmlEscaped());
        if (skipped > 0)
            html += QStringLiteral("<p>%1 %2</p>")
                        .arg(escaped("NVXTransResult_Not_Transferred"), link(QStringLiteral("skipped"), skipped, palette()));
        return html;
    }
    if (skipped == 0) {
        html = QStringLiteral("<p>%1 %2 %3</p>")
                   .arg(escaped("NVXTransResult_AllSuccess_Content1"), link(QStringLiteral("succeed"), succeeded, palette()),
                        escaped("NVXTransResult_AllSuccess_Content2"));
    } else {
        // %7 is the quiet text colour in the last paragraph's style and %6 is that paragraph's
        // text, so the closing line is drawn muted.
        html = QStringLiteral("<p style=\"font-size:large; font-weight:600\">%1</p><p>%2 %3 %4 %5</p><p style=\"color:%7\">%6</p>")
                   .arg(escaped("NVXTransResult_SuccessAndSkip_Head"), escaped("NVXTransResult_SuccessAndSkip_Content1"),
                        link(QStringLiteral("succeed"), succeeded, palette()),
                        escaped("NVXTransResult_SuccessAndSkip_Content2"),
                        link(QStringLiteral("skipped"), skipped, palette()),
                        escaped("NVXTransResult_SuccessAndSkip_Content3"),
                        InterfaceStyle::quietTextColour(palette()).name());
    }
    // Only an export has a folder; it is shown with the platform's path separators.
    if (!folder_.isEmpty())
        html += QStringLiteral("<p>%1</p>")
                    .arg(Localization::text("NVXTransResult_Saved_In").arg(QDir::toNativeSeparators(folder_)).toHtmlEscaped());
    // Pictures that could not keep their own name, so they are found.
    QStringList renamed;
    // Only succeeded items are checked for another name, in recording order.
    for (const TransferResultItem &item : succeeded_)
        if (!item.savedAs.isEmpty())
            renamed << Localization::text("NVXTransResult_Renamed_Line").arg(item.itemName, item.savedAs).toHtmlEscaped();
    if (!renamed.isEmpty()) {
        // With kRenamedShown at 5 and 8 renamed items, more is 3: the first 5 lines stay and a
        // sixth line reports the 3 others.
        const qsizetype more = renamed.size() - kRenamedShown;
        if (more > 0) {
            renamed = renamed.mid(0, kRenamedShown);
            renamed << Localization::text("NVXTransResult_Renamed_More").arg(more).toHtmlEscaped();
        }
        html += QStringLiteral("<p>%1<br>%2</p>").arg(escaped("NVXTransResult_Renamed_Head"),
                                                       renamed.join(QStringLiteral("<br>")));
    }
    return html;
}

// Replaces the whole backend; a backend without openFolder makes openFolder return false.
void TransferResultWindow::setRevealBackend(const FileReveal::Backend &backend)
{
    reveal_ = backend;
}

bool TransferResultWindow::openFolder()
{
    // Returns false for an import or when no opener is set, without calling anything; otherwise it
    // returns the backend's answer.
    if (folder_.isEmpty() || !reveal_.openFolder)
        return false;
    return reveal_.openFolder(QUrl::fromLocalFile(folder_));
}

QString TransferResultWindow::summaryText() const
{
    // simplified collapses the line breaks and runs of spaces in the rendered text into single
    // spaces.
    return summary_->toPlainText().simplified();
}

QString TransferResultWindow::summaryHtml() const
{
    return summary_->toHtml();
}

bool TransferResultWindow::openLink(const QUrl &url)
{
    // Addresses are compared as whole strings, so only the exact words succeed and skipped open a
    // detail.
    const QString address = url.toString();
    if (address == QLatin1String("succeed")) {
        showDetail(succeeded_);
        return true;
    }
    if (address == QLatin1String("skipped")) {
        showDetail(skipped_);
        return true;
    }
    return false;
}

void TransferResultWindow::showDetail(const QList<TransferResultItem> &items)
{
    // detail_ is a QPointer, so it becomes null when the detail deletes itself on close. While a
    // detail is open, a second click does nothing.
    if (detail_)
        return;
    auto *detail = new TransferResultDetailWindow(items, this);
    detail->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks only this window while the detail is open, and open returns at once
    // rather than running a nested event loop.
    detail->setWindowModality(Qt::WindowModal);
    detail_ = detail;
    detail->open();
}

void TransferResultWindow::changeEvent(QEvent *event)
{
    FeedbackWindow::changeEvent(event);
    // Rebuilding the whole HTML picks up the new link and quiet colours.
    if (event->type() == QEvent::PaletteChange && summary_)
        summary_->setHtml(makeSummary());
}

void TransferResultWindow::deviceLeft()
{
    // An open detail is closed first, so it does not stay up after its window ends.
    if (detail_)
        detail_->close();
    finish(DeviceLeft);
}
