/*
 * A custom item view that draws the photo model as a grid of tiles. Every tile rectangle comes
 * from PictureGridLayout, and the grid is centred horizontally in the viewport while it scrolls
 * vertically. A press toggles a tile, the arrow keys move only the current tile, Space toggles it,
 * and Enter or a double click emits pictureActivated. Select-all and clear-all are also posted and
 * received as notifications tagged with mark_, so grids sharing a mark stay in step. After each
 * scroll the view tells the model which rows are near the screen.
 */
#include "NVXDisplayPictureView.h"

#include "PhotoListModel.h"
#include "PictureGridLayout.h"
#include "PictureTileDelegate.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace {
// kClickView is posted when the grid's selection is cleared, and kAllSelect when every tile is
// selected.
const QString kClickView = QStringLiteral("Click_View");
const QString kAllSelect = QStringLiteral("All_Select_Photo");
} // namespace

NVXDisplayPictureView::NVXDisplayPictureView(QWidget *parent) : QAbstractItemView(parent)
{
    setItemDelegate(new PictureTileDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    observeNotifications();
}

NVXDisplayPictureView::~NVXDisplayPictureView()
{
    // Removes both observations added in observeNotifications.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void NVXDisplayPictureView::observeNotifications()
{
    // Other parts of the interface may post the selection messages, also
    // from another thread: the grid answers them on its own thread.
    QPointer<NVXDisplayPictureView> self(this);
    auto handler = [self, this](const Notification &n) {
        // Posts from this view itself, and posts without userInfo, are skipped, so the grid that
        // started a select-all does not act on it twice.
        if (n.object == this || n.userInfo.isEmpty())
            return;
        const QString which = n.userInfo.value(QStringLiteral("Which")).toString();
        const bool selectAll = n.name == kAllSelect;
        // When posted from another thread, the call is queued to this view's thread. self is
        // checked on arrival, and only a grid whose mark_ equals the post's "Which" acts. It calls
        // the base selectAll and clearSelection, which post nothing, so the exchange does not
        // loop.
        QMetaObject::invokeMethod(
            this,
            [self, which, selectAll] {
                if (!self || which != self->mark_)
                    return;
                selectAll ? self->selectAll() : self->clearSelection();
            },
            Qt::AutoConnection);
    };
    NotificationCenter::defaultCenter().addObserver(this, kClickView, nullptr, handler);
    NotificationCenter::defaultCenter().addObserver(this, kAllSelect, nullptr, handler);
}

void NVXDisplayPictureView::setPhotoModel(PhotoListModel *model)
{
    model_ = model;
    // setModel gives the view a new selection model, so connections to selectionModel() must be
    // made after this call.
    setModel(model);
    updateGeometries();
}

void NVXDisplayPictureView::selectAllTiles()
{
    selectAll();
    // Unlike the base selectAll, this also tells the other grids with the same mark.
    NotificationCenter::defaultCenter().post(kAllSelect, this, {{QStringLiteral("Which"), mark_}});
}

void NVXDisplayPictureView::clearTileSelection()
{
    clearSelection();
    NotificationCenter::defaultCenter().post(kClickView, this, {{QStringLiteral("Which"), mark_}});
}

QList<int> NVXDisplayPictureView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Rows are returned in ascending order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int NVXDisplayPictureView::leftMargin() const
{
    // The grid keeps its column geometry and stands centred in a wider view.
    return qMax(0, (viewport()->width() - PictureGridLayout::kDocumentWidth) / 2);
}

int NVXDisplayPictureView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect NVXDisplayPictureView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || !model_)
        return {};
    // The layout gives document coordinates; the rectangle is shifted right by the margin and up
    // by the scroll offset.
    return PictureGridLayout::tileRect(index.row()).translated(leftMargin(), -verticalOffset());
}

QModelIndex NVXDisplayPictureView::indexAt(const QPoint &point) const
{
    if (!model_)
        return {};
    // The reverse of visualRect: the point is turned into document coordinates first, and a
    // negative row means no tile is there.
    const int row = PictureGridLayout::indexAt(point + QPoint(-leftMargin(), verticalOffset()), model_->rowCount());
    return row < 0 ? QModelIndex() : model_->index(row, 0);
}

// The hint is ignored, and a tile already fully visible causes no scroll. A tile above the
// viewport ends with its top kTop below the viewport's top, and a tile below ends with its bottom
// kTop above the viewport's bottom.
void NVXDisplayPictureView::scrollTo(const QModelIndex &index, ScrollHint)
{
    const QRect rect = visualRect(index);
    if (rect.top() < 0)
        verticalScrollBar()->setValue(verticalOffset() + rect.top() - PictureGridLayout::kTop);
    else if (rect.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + rect.bottom() - viewport()->height() + PictureGridLayout::kTop);
}

QSize NVXDisplayPictureView::sizeHint() const
{
    return QSize(PictureGridLayout::kDocumentWidth + 24, 502);
}

QModelIndex NVXDisplayPictureView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (!model_ || model_->rowCount() == 0)
        return {};
    const int count = model_->rowCount();
    // Without a current tile every move lands on the first one (the view
    // asks for "next" when it gains the focus: that is the first tile, not
    // the second).
    if (!currentIndex().isValid())
        return model_->index(0, 0);
    int row = currentIndex().row();
    // Page moves go by as many whole rows as fit in the viewport, at least one.
    const int pageRows = qMax(1, viewport()->height() / PictureGridLayout::kRowPitch);
    switch (action) {
    case MoveLeft: case MovePrevious: row -= 1; break;
    case MoveRight: case MoveNext: row += 1; break;
    case MoveUp: row -= PictureGridLayout::kColumns; break;
    case MoveDown: row += PictureGridLayout::kColumns; break;
    case MovePageUp: row -= pageRows * PictureGridLayout::kColumns; break;
    case MovePageDown: row += pageRows * PictureGridLayout::kColumns; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = count - 1; break;
    }
    // Tiles are indexed row by row, so up and down move by kColumns. The result is clamped to the
    // list; for instance, with kColumns 4 and 20 pictures, MoveDown from 18 gives 22 and lands on
    // 19.
    return model_->index(qBound(0, row, count - 1), 0);
}

void NVXDisplayPictureView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model_)
        return;
    // The normalized rectangle goes into document coordinates. indexesInRows narrows the search to
    // the rows it spans, and each tile's own rectangle is then tested, so only tiles it touches
    // are selected.
    const QRect document = rect.normalized().translated(-leftMargin(), verticalOffset());
    const auto [first, last] = PictureGridLayout::indexesInRows(document.top(), document.bottom(), model_->rowCount());
    QItemSelection selection;
    for (int row = first; row <= last; ++row)
        if (PictureGridLayout::tileRect(row).intersects(document))
            selection.select(model_->index(row, 0), model_->index(row, PhotoListModel::ColumnCount - 1));
    selectionModel()->select(selection, command);
}

QRegion NVXDisplayPictureView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    // Only visible rows add to the region, since selected tiles off screen need no repaint.
    const auto [first, last] = visibleRange();
    for (const QItemSelectionRange &range : selection) {
        for (int row = qMax(range.top(), first); row <= qMin(range.bottom(), last); ++row)
            region += visualRect(model_->index(row, 0));
    }
    return region;
}

std::pair<int, int> NVXDisplayPictureView::visibleRange() const
{
    // {0, -1} is an empty range, so loops over it run zero times.
    if (!model_)
        return {0, -1};
    return PictureGridLayout::indexesInRows(verticalOffset(), verticalOffset() + viewport()->height(),
                                            model_->rowCount());
}

void NVXDisplayPictureView::updateGeometries()
{
    // The scroll range is the document height minus the viewport height, or 0 when the document
    // fits. A page is one viewport, and a single step is a quarter of a row.
    const int height = model_ ? PictureGridLayout::documentHeight(model_->rowCount()) : 0;
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(PictureGridLayout::kRowPitch / 4);
    QAbstractItemView::updateGeometries();
}

void NVXDisplayPictureView::paintEvent(QPaintEvent *)
{
    if (!model_)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Only the visible tiles are painted, each through the delegate with its selected and focus
    // states set by hand.
    const auto [first, last] = visibleRange();
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row, 0);
        option.rect = visualRect(index);
        option.state = QStyle::State_Enabled;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (hasFocus() && index == current)
            option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        itemDelegate()->paint(&painter, option, index);
    }
}

void NVXDisplayPictureView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    // Every scroll, by bar, wheel or scrollTo, passes through here, so the model's visible rows
    // follow the viewport.
    releaseOffscreenThumbnails();
}

void NVXDisplayPictureView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &)
{
    // Repaint just the tiles that changed (a thumbnail arrived), not the view.
    const auto [first, last] = visibleRange();
    // The changed rows are clamped to the visible ones, and each of those tiles is repainted on
    // its own.
    for (int row = qMax(topLeft.row(), first); row <= qMin(bottomRight.row(), last); ++row)
        viewport()->update(visualRect(model_->index(row, 0)));
}

void NVXDisplayPictureView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void NVXDisplayPictureView::releaseOffscreenThumbnails()
{
    if (!model_)
        return;
    const auto [first, last] = visibleRange();
    // Keep a row of margin either side so that small scrolls do not drop
    // thumbnails about to come back.
    model_->setVisibleRows(first - PictureGridLayout::kColumns, last + PictureGridLayout::kColumns);
}

void NVXDisplayPictureView::mousePressEvent(QMouseEvent *event)
{
    // A non-left button, or a view without a model, ignores the press so it goes to the parent.
    if (event->button() != Qt::LeftButton || !model_) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Marks a press not yet released; mouseDoubleClickEvent reads it.
    pressPending_ = true;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        // The current tile moves without touching the selection, and then only this tile's row is
        // toggled. A press on bare ground clears every tile and posts kClickView.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    } else {
        clearTileSelection();
    }
    event->accept();
}

void NVXDisplayPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click toggles again, then opens the
    // preview: a double click leaves the tile as it was.
    if (!pressPending_)
        mousePressEvent(event);
    // Qt sends press, release, double click, release. The first release has already cleared the
    // flag, so the double click runs the press handler once more.
    pressPending_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit pictureActivated(index);
}

void NVXDisplayPictureView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept(); // no rubber band or drag selection
}

void NVXDisplayPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    pressPending_ = false;
    event->accept();
}

bool NVXDisplayPictureView::isSelectAll(const QKeyEvent *event)
{
    // The keypad flag is masked out so that Ctrl+A counts however it is reported. Any other
    // modifier, such as Shift, makes it not match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_A && mods == Qt::ControlModifier;
}

bool NVXDisplayPictureView::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Claim Ctrl+A before the window's shortcuts; leave every other one
        // to them.
        auto *key = static_cast<QKeyEvent *>(e);
        // Accepting the override makes Ctrl+A arrive as a key press here instead of triggering a
        // window shortcut.
        if (isSelectAll(key)) {
            key->accept();
            return true;
        }
        key->ignore();
        // Other keys skip QAbstractItemView::event for this event and go straight to
        // QAbstractScrollArea.
        return QAbstractScrollArea::event(e);
    }
    return QAbstractItemView::event(e);
}

void NVXDisplayPictureView::keyPressEvent(QKeyEvent *event)
{
    if (isSelectAll(event)) {
        selectAllTiles();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
        // Navigation keys only move the current tile and leave the selection alone; with a
        // modifier they are not taken.
        if (mods == Qt::NoModifier) {
            const QModelIndex next = moveCursor(
                event->key() == Qt::Key_Left ? MoveLeft : event->key() == Qt::Key_Right ? MoveRight
                : event->key() == Qt::Key_Up ? MoveUp : event->key() == Qt::Key_Down ? MoveDown
                : event->key() == Qt::Key_Home ? MoveHome : event->key() == Qt::Key_End ? MoveEnd
                : event->key() == Qt::Key_PageUp ? MovePageUp : MovePageDown,
                mods);
            if (next.isValid()) {
                selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
                scrollTo(next);
                // The whole viewport is repainted because both the old and the new current tile
                // change their focus mark.
                viewport()->update();
            }
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        // Space toggles the current tile, and only when there is one.
        if (mods == Qt::NoModifier && currentIndex().isValid()) {
            selectionModel()->select(currentIndex(), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return: case Qt::Key_Enter:
        if (currentIndex().isValid()) {
            emit pictureActivated(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore(); // not ours: let the window have it
}
