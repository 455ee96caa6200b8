/*
 * Paints each cell of the photo list by column instead of using the base class, and keeps rows at
 * least 40 pixels high.
 */
#include "ListRowDelegate.h"

#include "InterfaceStyle.h"
#include "PhotoListModel.h"
#include "ThumbnailPlaceholder.h"

#include <QApplication>
#include <QPainter>

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is saved and restored around every column because fonts, pens and render hints
    // are changed.
    painter->save();
    // The row's selection stands for its check mark.
    const bool checked = option.state & QStyle::State_Selected;
    switch (index.column()) {
    case PhotoListModel::CheckColumn: {
        QStyleOptionButton box;
        box.palette = option.palette;
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        const QSize size = QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), nullptr);
        const QSize indicator(QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth),
                              QApplication::style()->pixelMetric(QStyle::PM_IndicatorHeight));
        Q_UNUSED(size);
        // The indicator is centred in the cell: a 44-pixel cell with a 16-pixel indicator puts it
        // 14 pixels in.
        box.rect = QRect(option.rect.x() + (option.rect.width() - indicator.width()) / 2,
                         option.rect.y() + (option.rect.height() - indicator.height()) / 2, indicator.width(),
                         indicator.height());
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        break;
    }
    case PhotoListModel::ImageColumn: {
        const QImage image = index.data(PhotoListModel::ThumbnailRole).value<QImage>();
        // The square keeps 3 pixels above and below: a 40-pixel row gives a 34-pixel square placed
        // 6 pixels from the left.
        const int side = option.rect.height() - 6;
        const QRect box(option.rect.x() + 6, option.rect.y() + 3, side, side);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        if (image.isNull()) {
            // With no image, the thumbnail state role chooses the placeholder's look.
            const auto state = ThumbnailState(index.data(PhotoListModel::ThumbnailStateRole).toInt());
            ThumbnailPlaceholder::paint(painter, QRectF(box), state, option.palette, 3);
        } else {
            // Scaled to fit the square and centred: a 200 by 100 picture becomes 34 by 17, placed
            // 8 pixels down.
            QSize fitted = image.size();
            fitted.scale(box.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRect(box.x() + (side - fitted.width()) / 2, box.y() + (side - fitted.height()) / 2,
                                     fitted.width(), fitted.height()),
                               image);
        }
        break;
    }
    default: {
        painter->setFont(InterfaceStyle::font(12));
        painter->setPen(option.palette.color(QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        // 4 pixels of padding on each side, and text that is too long ends in an ellipsis.
        const QRect area = option.rect.adjusted(4, 0, -4, 0);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
        break;
    }
    }
    painter->restore();
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the height is raised to 40; the width stays the base class's.
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 40));
}
