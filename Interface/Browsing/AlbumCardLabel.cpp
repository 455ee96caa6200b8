/*
 * Keeps the whole title apart from the text shown, so the label can elide it again whenever the
 * title or the width changes. The tooltip always holds the full title.
 */
#include "AlbumCardLabel.h"

#include "InterfaceStyle.h"
#include "PaletteFollower.h"

#include <QResizeEvent>

AlbumCardLabel::AlbumCardLabel(const QString &title, qreal designSize, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFont(InterfaceStyle::font(designSize));
    PaletteFollower::follow(this, QPalette::WindowText, &InterfaceStyle::nameColour);
    setTitle(title);
}

void AlbumCardLabel::setTitle(const QString &title)
{
    title_ = title;
    setToolTip(title);
    elide();
}

void AlbumCardLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void AlbumCardLabel::elide()
{
    // One line: a device name may be long or hold line breaks.
    QString line = title_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Cuts the middle to fit the width less 4 pixels. The width is clamped at 0, so a label that
    // has not been laid out yet never passes a negative width.
    setText(fontMetrics().elidedText(line, Qt::ElideMiddle, qMax(0, width() - 4)));
}
