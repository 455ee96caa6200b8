/*
 * Shows a title on one centred line. The full text is kept in title_ and in the tooltip, and the
 * shown text is elided again to the label's width each time the title or the size changes.
 */
#include "NVXAlbumTitle.h"

#include "InterfaceStyle.h"
#include "PaletteFollower.h"

#include <QResizeEvent>

NVXAlbumTitle::NVXAlbumTitle(const QString &title, qreal designSize, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFont(InterfaceStyle::font(designSize));
    PaletteFollower::follow(this, QPalette::WindowText, &InterfaceStyle::nameColour);
    setTitle(title);
}

void NVXAlbumTitle::setTitle(const QString &title)
{
    title_ = title;
    setToolTip(title);
    elide();
}

void NVXAlbumTitle::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void NVXAlbumTitle::elide()
{
    // One line: a device name may be long or hold line breaks.
    QString line = title_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Middle eliding keeps both ends of the name. Four pixels are left spare, and the width is
    // clamped at 0 for a label narrower than that.
    setText(fontMetrics().elidedText(line, Qt::ElideMiddle, qMax(0, width() - 4)));
}
