#include "NVXStartViewController.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "NVXSoftWareInfo.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

NVXStartViewController::NVXStartViewController(QWidget *parent) : QWidget(parent)
{
    setFixedSize(420, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 30, 28, 22);
    column->setSpacing(8);

    auto *product = new QLabel(NVXSoftWareInfo::singleton().getProductTitle(), this);
    product->setFont(InterfaceStyle::font(26, true));
    product->setAlignment(Qt::AlignCenter);
    QPalette pp = product->palette();
    pp.setColor(QPalette::WindowText, InterfaceStyle::activeTitleColour());
    product->setPalette(pp);
    column->addWidget(product);

    versionText_ = new QLabel(Localization::text("MSG_Product_Start_Load_Version")
                                  .arg(NVXSoftWareInfo::singleton().version(),
                                       NVXSoftWareInfo::singleton().buildDate()),
                              this);
    versionText_->setAlignment(Qt::AlignCenter);
    versionText_->setFont(InterfaceStyle::font(11));
    column->addWidget(versionText_);

    auto *waiting = new QLabel(this);
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setPixmap(Artwork::pixmap(QStringLiteral("loading"), devicePixelRatioF()));
    column->addWidget(waiting, 1);

    tabelText_ = new QLabel(Localization::text("MSG_Product_Start"), this);
    tabelText_->setAlignment(Qt::AlignCenter);
    tabelText_->setFont(InterfaceStyle::font(12));
    tabelText_->setWordWrap(true);
    column->addWidget(tabelText_);

    const QColor grey(112, 115, 116);
    for (QLabel *label : {versionText_, tabelText_}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, grey);
        label->setPalette(p);
    }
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
    // A white card with a thin border, so the borderless window has an edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, Qt::white);
    painter.setPen(QColor(200, 204, 209));
    painter.drawPath(card);
}
