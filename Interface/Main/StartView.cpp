/*
 * Builds the start window's fixed 420 x 260 content as one centred column: the product title, the
 * version line, the loading picture and the word-wrapped status line. A rounded card is painted
 * behind it. The constructor creates both stored labels, which setStatus(), status() and
 * versionText() then read or write directly.
 */
#include "StartView.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "ProductInfo.h"
#include "PaletteFollower.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

StartView::StartView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(420, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 30, 28, 22);
    column->setSpacing(8);

    auto *product = new QLabel(ProductInfo::singleton().getProductTitle(), this);
    product->setFont(InterfaceStyle::font(26, true));
    product->setAlignment(Qt::AlignCenter);
    PaletteFollower::follow(product, QPalette::WindowText, &InterfaceStyle::activeTitleColour);
    column->addWidget(product);

    // The message has two placeholders, filled with the version and then the build date.
    versionText_ = new QLabel(Localization::text("MSG_Product_Start_Load_Version")
                                  .arg(ProductInfo::singleton().version(),
                                       ProductInfo::singleton().buildDate()),
                              this);
    versionText_->setAlignment(Qt::AlignCenter);
    versionText_->setFont(InterfaceStyle::font(11));
    column->addWidget(versionText_);

    auto *waiting = new QLabel(this);
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setPixmap(Artwork::pixmap(QStringLiteral("loading"), devicePixelRatioF()));
    // Stretch factor 1 gives all spare height to the picture, so the title stays at the top and
    // the status line at the bottom.
    column->addWidget(waiting, 1);

    statusText_ = new QLabel(Localization::text("MSG_Product_Start"), this);
    statusText_->setAlignment(Qt::AlignCenter);
    statusText_->setFont(InterfaceStyle::font(12));
    statusText_->setWordWrap(true);
    column->addWidget(statusText_);

    // The version and status lines take titleColour, while the product title above took
    // activeTitleColour.
    for (QLabel *label : {versionText_, statusText_})
        PaletteFollower::follow(label, QPalette::WindowText, &InterfaceStyle::titleColour);
}

void StartView::setStatus(const QString &text)
{
    statusText_->setText(text);
}

QString StartView::status() const
{
    return statusText_->text();
}

QString StartView::versionText() const
{
    return versionText_->text();
}

void StartView::paintEvent(QPaintEvent *)
{
    // A card (white on a light theme) with a thin border, so the borderless
    // window has an edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget, so no edge
    // is clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, InterfaceStyle::cardColour(palette()));
    painter.setPen(InterfaceStyle::lineColour(palette()));
    painter.drawPath(card);
}
