#include "AboutWindow.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "LogManager.h"
#include "ProductInfo.h"
#include "UpdateInfo.h"

#include <QDesktopServices>
#include <QEvent>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    const ProductInfo &software = ProductInfo::singleton();
    setWindowTitle(software.getProductTitle());
    // By default openUrl_ hands the address to the desktop services; openLink calls it only for
    // addresses that pass the check.
    openUrl_ = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    auto *icon = new QLabel(this);
    // The icon is rendered at 96 by 96 logical pixels for the window's device pixel ratio.
    icon->setPixmap(QIcon(QStringLiteral(":/icons/snapvale.svg")).pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    icon->setMinimumHeight(100);

    auto *title = new QLabel(software.getProductTitle(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(InterfaceStyle::font(18, true));
    title->setAlignment(Qt::AlignCenter);

    // The label reads as the version caption, a space, then the version and the build date joined
    // by a dot.
    versionText_ = new QLabel(QStringLiteral("%1 %2.%3").arg(Localization::text("NVXTrans_About_Version"),
                                                              software.version(), software.buildDate()),
                              this);
    versionText_->setTextFormat(Qt::PlainText);
    versionText_->setFont(InterfaceStyle::font(12));
    versionText_->setAlignment(Qt::AlignCenter);
    // The version line is the only text here that can be selected with the mouse.
    versionText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    norvixText_ = new QLabel(Localization::text("About_Copyright"), this);
    norvixText_->setTextFormat(Qt::PlainText);
    norvixText_->setWordWrap(true);
    norvixText_->setFont(InterfaceStyle::font(12));
    norvixText_->setAlignment(Qt::AlignCenter);

    supportURLTextView_ = linkLabel("NVXTrans_About_Support", "NVXTrans_About_Support_String",
                                    "NVXTrans_About_Support_URL");
    homeURLTextView_ = linkLabel("NVXTrans_About_Home", "NVXTrans_About_Home_String", "NVXTrans_About_Home_URL");

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(Localization::text("NVXTrans_Check_Update_Close"));
    AccessibleNames::nameButtons(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 16);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(versionText_);
    layout->addSpacing(6);
    layout->addWidget(norvixText_);
    layout->addSpacing(6);
    layout->addWidget(supportURLTextView_);
    layout->addWidget(homeURLTextView_);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // The window follows its texts, wrapped at one width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    norvixText_->setFixedWidth(364);
}

// Each text part is HTML-escaped before it goes into the anchor, so a translation cannot add
// markup; an invalid colour falls back to pure red.
QString AboutWindow::linkLine(const QString &leading, const QString &linkText,
                                                  const QString &address, const QColor &colour)
{
    // Opaque red, single underline, the address as the link's target.
    const QString red = colour.isValid() ? colour.name() : QStringLiteral("#ff0000");
    // The arguments fill in the order leading, address, visible text, colour, which is why %3 and
    // %4 appear out of order in the markup.
    return QStringLiteral("%1<a href=\"%2\" style=\"color:%4; text-decoration:underline;\">%3</a>")
        .arg(leading.toHtmlEscaped(), address.toHtmlEscaped(), linkText.toHtmlEscaped(), red);
}

QColor AboutWindow::linkRed(const QPalette &palette)
{
    // Dark palettes get a lighter red so the link stays readable; light palettes get pure red.
    return InterfaceStyle::isDark(palette) ? QColor(255, 112, 104) : QColor(255, 0, 0);
}

// The link lines carry their colour in their markup: they are written again
// for the palette when it changes.
void AboutWindow::writeLinkLines()
{
    // The same localization keys as in linkLabel are used, so the rewrite changes only the colour.
    const QColor red = linkRed(palette());
    supportURLTextView_->setText(linkLine(Localization::text("NVXTrans_About_Support"),
                                          Localization::text("NVXTrans_About_Support_String"),
                                          Localization::text("NVXTrans_About_Support_URL"), red));
    homeURLTextView_->setText(linkLine(Localization::text("NVXTrans_About_Home"),
                                       Localization::text("NVXTrans_About_Home_String"),
                                       Localization::text("NVXTrans_About_Home_URL"), red));
}

void AboutWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && supportURLTextView_ && homeURLTextView_)
        writeLinkLines();
}

QLabel *AboutWindow::linkLabel(const char *leadingKey, const char *textKey, const char *urlKey)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    label->setText(linkLine(Localization::text(leadingKey), Localization::text(textKey), Localization::text(urlKey),
                            linkRed(palette())));
    label->setFont(InterfaceStyle::font(12));
    label->setAlignment(Qt::AlignCenter);
    // External opening is off, so every activation reaches openLink and its address check.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The accessible name is the link's visible text.
    AccessibleNames::set(label, Localization::text(textKey), Localization::text("About_Access_Link_Tip"));
    connect(label, &QLabel::linkActivated, this, [this](const QString &address) { openLink(address); });
    return label;
}

bool AboutWindow::openLink(const QString &address)
{
    // Strict parsing gives an invalid URL for a malformed address, which the check then refuses.
    const QUrl url(address, QUrl::StrictMode);
    if (!UpdateInfo::isOpenableAddress(url)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("About: a link that is not an https address was not opened."));
        return false;
    }
    // Also returns false when openUrl_ is empty or the opener reports failure.
    return openUrl_ && openUrl_(url);
}
