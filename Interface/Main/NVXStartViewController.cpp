/*
 * Shows the fixed-size start-up card: the product title, the version and build date, a loading
 * picture and a status line that setStatus replaces. Label colours follow the palette through
 * PaletteFollower, and paintEvent draws the rounded card behind them.
 */
#include "NVXStartViewController.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "NVXSoftWareInfo.h"
#include "PaletteFollower.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

NVXStartViewController::NVXStartViewController(QWidget *parent) : QWidget(parent)
{
    // The size is fixed, so the loading picture, added with stretch 1, takes whatever height the
    // three labels leave.
    setFixedSize(420, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 30, 28, 22);
    column->setSpacing(8);

    auto *product = new QLabel(NVXSoftWareInfo::singleton().getProductTitle(), this);
    product->setFont(InterfaceStyle::font(26, true));
    product->setAlignment(Qt::AlignCenter);
    PaletteFollower::follow(product, QPalette::WindowText, &InterfaceStyle::activeTitleColour);
    column->addWidget(product);

    // The localized pattern gets the version as %1 and the build date as %2.
    versionText_ = new QLabel(Localization::text("MSG_Product_Start_Load_Version")
                                  .arg(NVXSoftWareInfo::singleton().version(),
                                       NVXSoftWareInfo::singleton().buildDate()),
                              this);
    versionText_->setAlignment(Qt::AlignCenter);
    versionText_->setFont(InterfaceStyle::font(11));
    column->addWidget(versionText_);

    auto *waiting = new QLabel(this);
    waiting->setAlignment(Qt::AlignCenter);
    // The pixmap is made once, at the pixel ratio the widget has when it is constructed.
    waiting->setPixmap(Artwork::pixmap(QStringLiteral("loading"), devicePixelRatioF()));
    column->addWidget(waiting, 1);

    tabelText_ = new QLabel(Localization::text("MSG_Product_Start"), this);
    tabelText_->setAlignment(Qt::AlignCenter);
    tabelText_->setFont(InterfaceStyle::font(12));
    // Long status text wraps inside the column, 420 − 28 − 28 = 364 px wide.
    tabelText_->setWordWrap(true);
    column->addWidget(tabelText_);

    for (QLabel *label : {versionText_, tabelText_})
        PaletteFollower::follow(label, QPalette::WindowText, &InterfaceStyle::titleColour);
}

void NVXStartViewController::setStatus(const QString &text)
{
    tabelText_->setText(text);
}

QString NVXStartViewController::status() const
{
    return tabelText_->text();
}

QString NVXStartViewController::versionText() const
{
    return versionText_->text();
}

void NVXStartViewController::paintEvent(QPaintEvent *)
{
    // A card (white on a light theme) with a thin border, so the borderless
    // window has an edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Moving the outline half a pixel inward centres the 1-px border on pixel centres inside the
    // widget, so its edges are not clipped; the corners have a radius of 10.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The fill and border colours are read from the current palette at each paint, so a theme
    // change shows on the next repaint.
    painter.fillPath(card, InterfaceStyle::cardColour(palette()));
    painter.setPen(InterfaceStyle::lineColour(palette()));
    painter.drawPath(card);
}
