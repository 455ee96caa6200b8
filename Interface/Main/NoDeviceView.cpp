/*
 * Builds the view shown while no device is in use. A tiled background fills the widget and holds
 * one column: the date at the top right, the welcome line, three feature items of an icon and
 * caption, the status prompt and a problem line hidden until it has text. The setters only set
 * label text, except setServiceProblem, which also shows or hides its line.
 */
#include "NoDeviceView.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "TiledBackground.h"
#include "PaletteFollower.h"
#include "PhotoCategory.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds a label with the given font size and a palette-following colour; plain-text format keeps
// localized strings from being read as rich text.
QLabel *line(const QString &text, qreal size, const PaletteFollower::Derivation &colour, QWidget *parent,
            bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(InterfaceStyle::font(size, bold));
    label->setTextFormat(Qt::PlainText);
    PaletteFollower::follow(label, QPalette::WindowText, colour);
    return label;
}

} // namespace

NoDeviceView::NoDeviceView(QWidget *parent) : QWidget(parent)
{
    // The tiled background fills the whole view; the content sits on it.
    auto *background = new TiledBackground(QStringLiteral("bg"), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    const PaletteFollower::Derivation grey = &InterfaceStyle::titleColour;
    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(0);

    // The date starts empty and is filled by setDate at the end of the constructor.
    dateText_ = line(QString(), 12, grey, background);
    dateText_->setAlignment(Qt::AlignRight);
    column->addWidget(dateText_);
    // The extra height is split 2:3 with the stretch at the bottom, so 100 spare pixels put 40
    // above the welcome line and 60 below the problem line.
    column->addStretch(2);

    auto *welcome = line(Localization::text("NVXNoconnect_Welcome"), 28, &InterfaceStyle::linkColour, background, true);
    welcome->setAlignment(Qt::AlignCenter);
    column->addWidget(welcome);
    column->addSpacing(28);

    // The three things the program does, each with its category picture.
    auto *features = new QHBoxLayout;
    features->setSpacing(36);
    features->addStretch(1);
    // Each pair is an artwork name and the localization key of its caption.
    const std::pair<const char *, const char *> items[] = {
        {"camera-roll-ico", "NVXNoconnect_Connect_Showcase_Photo_Collection"},
        {"albums_ico", "NVXNoconnect_Connect_Organize_Albums"},
        {"photo-library-ico", "NVXNoconnect_Connect_Tranfer_Photos"},
    };
    for (const auto &[picture, key] : items) {
        auto *item = new QVBoxLayout;
        item->setSpacing(10);
        auto *icon = new QLabel(background);
        // An artwork with an empty natural size falls back to 48×48. The size is then scaled to
        // fit 56×56 with its aspect kept, so 48×48 becomes 56×56 and 112×80 becomes 56×40.
        QSize size = Artwork::naturalSize(QString::fromLatin1(picture));
        if (size.isEmpty())
            size = QSize(48, 48);
        size.scale(56, 56, Qt::KeepAspectRatio);
        icon->setPixmap(Artwork::pixmap(QString::fromLatin1(picture), size, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        item->addWidget(icon);
        auto *text = line(Localization::text(key), 13, grey, background);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        // Narrower (wrapping to more lines) in a small window.
        text->setMinimumWidth(140);
        // Capping each caption at 190 px keeps the three items from spreading apart in a wide
        // window.
        text->setMaximumWidth(190);
        item->addWidget(text, 0, Qt::AlignHCenter);
        features->addLayout(item);
    }
    features->addStretch(1);
    column->addLayout(features);
    column->addSpacing(44);

    promptText_ = line(Localization::text("NVXNoconnect_Connect_Noconnect_Snapvale"), 15, grey, background);
    promptText_->setAlignment(Qt::AlignCenter);
    promptText_->setWordWrap(true);
    column->addWidget(promptText_);
    column->addSpacing(10);
    // The problem line stays hidden until setServiceProblem gives it non-empty text.
    problemText_ = line(QString(), 12, &InterfaceStyle::failureColour, background);
    problemText_->setAlignment(Qt::AlignCenter);
    problemText_->setWordWrap(true);
    problemText_->hide();
    column->addWidget(problemText_);
    column->addStretch(3);

    // The date is set once, so it stays the same until setDate is called again.
    setDate(QDate::currentDate());
}

void NoDeviceView::setStatus(const QString &text)
{
    promptText_->setText(text);
}

QString NoDeviceView::status() const
{
    return promptText_->text();
}

void NoDeviceView::setServiceProblem(const QString &text)
{
    problemText_->setText(text);
    problemText_->setVisible(!text.isEmpty());
}

QString NoDeviceView::serviceProblem() const
{
    return problemText_->text();
}

void NoDeviceView::setDate(const QDate &date)
{
    // Always day/month/year with two-digit day and month, whatever the locale.
    dateText_->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
}

QString NoDeviceView::dateText() const
{
    return dateText_->text();
}
