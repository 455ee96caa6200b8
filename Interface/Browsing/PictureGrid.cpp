/*
 * Lays out, paints and drives a scrollable grid of photo tiles over a PhotoListModel. Every
 * geometry question goes through a PictureGridLayout built from the viewport width and tile_ on
 * each call, in document coordinates that verticalOffset() turns into viewport ones. Mouse
 * presses, rubber-band drags and navigation keys hand selection changes to SelectionGestures,
 * which exists only while a model is set, so setPhotoModel must run before input does anything.
 * After scrolling, resizing or a tile-size change, the grid tells the model which rows are on
 * screen, with a margin, so it can release the thumbnails of the rest.
 */
#include "PictureGrid.h"

#include "Localization.h"
#include "PhotoListModel.h"
#include "PictureTileDelegate.h"
#include "SelectionGestures.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Room around a tile for its focus ring.
constexpr int kRingMargin = 6;
} // namespace

// Selection is multi-select by whole rows with no editing. Tab does not move between tiles, so it
// leaves the grid. The horizontal bar stays off because the layout always fits its columns to the
// width.
PictureGrid::PictureGrid(QWidget *parent) : QAbstractItemView(parent)
{
    setItemDelegate(new PictureTileDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(Localization::text("NVXBrowser_Access_Grid"));
    setAccessibleDescription(Localization::text("NVXBrowser_Access_Grid_Tip"));
}

// Here, where SelectionGestures is complete.
PictureGrid::~PictureGrid() = default;

void PictureGrid::setPhotoModel(PhotoListModel *model)
{
    model_ = model;
    setModel(model);
    // The gesture helper is rebuilt for each model and dropped for a null one, which disables
    // mouse and key selection; updateGeometries then sizes the scroll range to the new row count.
    gestures_ = model ? std::make_unique<SelectionGestures>(this) : nullptr;
    updateGeometries();
}

PictureGridLayout PictureGrid::gridLayout() const
{
    // A new layout on each call, so every result reflects the current width and tile size with no
    // cached state to invalidate.
    return PictureGridLayout(viewport()->width(), tile_);
}

void PictureGrid::setTileSize(int size)
{
    // Snaps to an offered size: 150 becomes 160 (10 away, against 22 from 128). An unchanged
    // result returns early, so no repaint or signal fires.
    const int tile = PictureGridLayout::nearestTileSize(size);
    if (tile == tile_)
        return;
    tile_ = tile;
    updateGeometries();
    // The keyboard's place stays in sight.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    viewport()->update();
    // The tiles on screen change with the tile size, so the model's visible window is refreshed.
    releaseOffscreenThumbnails();
    emit tileSizeChanged(tile_);
}

void PictureGrid::selectAllTiles() { selectAll(); }

void PictureGrid::clearTileSelection() { clearSelection(); }

QList<int> PictureGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model reports rows in its own order, so they are sorted for callers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int PictureGrid::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect PictureGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || !model_)
        return {};
    // The layout's rectangle is in document coordinates; shifting by the scroll value gives
    // viewport ones. For example, a tile at y 400 with offset 300 shows at y 100.
    return gridLayout().tileRect(index.row()).translated(0, -verticalOffset());
}

QRect PictureGrid::ringRect(const QModelIndex &index) const
{
    const QRect tile = visualRect(index);
    // A null rect for an invalid index stays null, so callers can test it instead of getting a box
    // around the origin.
    return tile.isNull() ? tile : tile.adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin);
}

QModelIndex PictureGrid::indexAt(const QPoint &point) const
{
    if (!model_)
        return {};
    // The point is moved into document coordinates before the layout tests it; gaps give -1 and so
    // an invalid index.
    const int row = gridLayout().indexAt(point + QPoint(0, verticalOffset()), model_->rowCount());
    return row < 0 ? QModelIndex() : model_->index(row, 0);
}

void PictureGrid::scrollTo(const QModelIndex &index, ScrollHint)
{
    // The ring rectangle is used so the focus ring, not just the tile, ends up fully visible. The
    // hint is ignored.
    const QRect rect = ringRect(index);
    if (rect.isNull())
        return;
    // The view scrolls only as far as needed. For example, a ring bottom at 550 in a 500-high
    // viewport raises the offset by 50.
    if (rect.top() < 0)
        verticalScrollBar()->setValue(verticalOffset() + rect.top());
    else if (rect.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + rect.bottom() - viewport()->height());
}

QSize PictureGrid::sizeHint() const
{
    return QSize(846, 502);
}

QModelIndex PictureGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (!model_ || model_->rowCount() == 0)
        return {};
    const int count = model_->rowCount();
    // Without a current tile every move lands on the first one (the view
    // asks for "next" when it gains the focus: that is the first tile, not
    // the second).
    if (!currentIndex().isValid())
        return model_->index(0, 0);
    const PictureGridLayout grid = gridLayout();
    int row = currentIndex().row();
    // The number of whole rows that fit, at least one. For example, a 500-high viewport with a 148
    // pitch (128 tile plus 20 gap) gives 3.
    const int pageRows = qMax(1, viewport()->height() / grid.rowPitch());
    switch (action) {
    case MoveLeft: case MovePrevious: row -= 1; break;
    case MoveRight: case MoveNext: row += 1; break;
    case MoveUp: row -= grid.columns(); break;
    case MoveDown: row += grid.columns(); break;
    case MovePageUp: row -= pageRows * grid.columns(); break;
    case MovePageDown: row += pageRows * grid.columns(); break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = count - 1; break;
    }
    // Moves past either end stop at the first or last tile rather than wrapping.
    return model_->index(qBound(0, row, count - 1), 0);
}

void PictureGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model_)
        return;
    QItemSelection selection;
    // Every column of the row is selected, because selectionModel()->selectedRows(), used by
    // selectedRows(), counts only fully selected rows.
    for (int row : gridLayout().indexesIn(rect.translated(0, verticalOffset()), model_->rowCount()))
        selection.select(model_->index(row, 0), model_->index(row, PhotoListModel::ColumnCount - 1));
    selectionModel()->select(selection, command);
}

QRegion PictureGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    // Only on-screen rows contribute, so a large selection costs at most one rect per visible
    // tile.
    const auto [first, last] = visibleRange();
    for (const QItemSelectionRange &range : selection) {
        for (int row = qMax(range.top(), first); row <= qMin(range.bottom(), last); ++row)
            region += visualRect(model_->index(row, 0));
    }
    return region;
}

std::pair<int, int> PictureGrid::visibleRange() const
{
    if (!model_)
        return {0, -1};
    // The document span from the offset down one viewport height gives the first and last tile
    // index; with no model it is the empty pair (0, -1).
    return gridLayout().indexesInRows(verticalOffset(), verticalOffset() + viewport()->height(), model_->rowCount());
}

void PictureGrid::updateGeometries()
{
    const PictureGridLayout grid = gridLayout();
    const int height = model_ ? grid.documentHeight(model_->rowCount()) : 0;
    // The range is the document height minus what fits, never negative: a 1000-high document in a
    // 500-high viewport scrolls 0..500. A single step is a quarter of the row pitch.
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(grid.rowPitch() / 4);
    QAbstractItemView::updateGeometries();
}

QRect PictureGrid::rubberBand() const
{
    if (!banding_)
        return {};
    // Corners are kept in document coordinates so the band stays anchored to the tiles while the
    // view scrolls; normalising handles drags up or to the left.
    return QRect(bandOrigin_, bandEnd_).normalized().translated(0, -verticalOffset());
}

void PictureGrid::paintEvent(QPaintEvent *)
{
    if (!model_)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto [first, last] = visibleRange();
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row, 0);
        option.rect = visualRect(index);
        // The state is reset for each tile, so the previous tile's selected or focus flags do not
        // carry over.
        option.state = QStyle::State_Enabled;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        // The focus state is set only while the grid has focus, so the ring vanishes on focus out.
        if (hasFocus() && index == current)
            option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        itemDelegate()->paint(&painter, option, index);
    }
    const QRect band = rubberBand();
    if (!band.isNull()) {
        QColor fill = palette().color(QPalette::Highlight);
        painter.setPen(fill);
        // The outline keeps the opaque highlight set before the alpha drops; only the fill is
        // translucent. The -1 adjustment keeps the pen inside the band.
        fill.setAlpha(50);
        painter.setBrush(fill);
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void PictureGrid::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    // Each scroll moves the visible range, so the model is told again which thumbnails to keep.
    releaseOffscreenThumbnails();
}

void PictureGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &)
{
    // Repaint just the tiles that changed (a thumbnail arrived), not the view.
    const auto [first, last] = visibleRange();
    // Changed rows are clipped to the visible range; off-screen changes cost nothing and show once
    // scrolled in.
    for (int row = qMax(topLeft.row(), first); row <= qMin(bottomRight.row(), last); ++row)
        viewport()->update(visualRect(model_->index(row, 0)));
}

void PictureGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The ring stands outside the tiles.
    viewport()->update(ringRect(previous));
    // The old ring is erased and the new one drawn; an invalid index gives an empty rect, which
    // repaints nothing.
    viewport()->update(ringRect(current));
}

void PictureGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    // The ring is drawn only with focus, so gaining or losing focus repaints the current ring
    // area.
    viewport()->update(ringRect(currentIndex()));
}

void PictureGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update(ringRect(currentIndex()));
}

void PictureGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    // A new width can change the column count, so the scroll range and the model's visible rows
    // are recomputed.
    updateGeometries();
    releaseOffscreenThumbnails();
}

void PictureGrid::releaseOffscreenThumbnails()
{
    if (!model_)
        return;
    const auto [first, last] = visibleRange();
    // Keep a row of margin either side so that small scrolls do not drop
    // thumbnails about to come back.
    const int columns = gridLayout().columns();
    // The margin is one row's worth of indices. For example, with 5 columns and rows 10..29 on
    // screen, the model keeps 5..34; the lower bound can be negative.
    model_->setVisibleRows(first - columns, last + columns);
}

void PictureGrid::mousePressEvent(QMouseEvent *event)
{
    // Presses other than left, or presses made before a model is set, are ignored so a parent can
    // handle them.
    if (event->button() != Qt::LeftButton || !model_ || !gestures_) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // This records the press so that a double-click event that follows does not repeat it.
    pressPending_ = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid()) {
        // The tile's row and the modifiers go to SelectionGestures, which applies the selection
        // change.
        gestures_->click(index.row(), mods);
    } else if (!(mods & Qt::ShiftModifier)) {
        // Empty space: a click clears the selection (with Ctrl it stays),
        // a drag draws the rubber band.
        const bool add = mods & Qt::ControlModifier;
        if (!add)
            clearTileSelection();
        gestures_->beginBand(add);
        banding_ = true;
        // Origin and end start equal, in document coordinates, so the band is empty until the
        // mouse moves.
        bandOrigin_ = bandEnd_ = at + QPoint(0, verticalOffset());
    }
    // A Shift press on empty space starts no band and changes nothing, but it is still accepted.
    event->accept();
}

void PictureGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is the first one again (it
    // selects the same tile), then the preview opens.
    if (!pressPending_)
        mousePressEvent(event);
    // Cleared so that a later double-click without its own press replays the press.
    pressPending_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left double-click on a tile activates; empty space opens nothing.
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit pictureActivated(index);
}

void PictureGrid::updateBand(const QPoint &at)
{
    // Dragging past the top or bottom edge scrolls by as much.
    if (at.y() < 0)
        verticalScrollBar()->setValue(verticalOffset() + at.y());
    else if (at.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + at.y() - viewport()->height());
    // The offset is read after any scroll, so the band end uses the new position.
    const int top = verticalOffset();
    // The end is clamped inside the viewport. For example, y 530 in a 500-high viewport becomes
    // 499 plus the new offset.
    const QPoint inside(qBound(0, at.x(), viewport()->width() - 1), qBound(0, at.y(), viewport()->height() - 1));
    // The old rectangle is taken before bandEnd_ changes, so the union repaints both the erased
    // and the new band, widened by one pixel for the pen.
    const QRect before = rubberBand();
    bandEnd_ = inside + QPoint(0, top);
    // The whole band, which may reach beyond the viewport, is turned into tile indices for the
    // gestures.
    gestures_->band(gridLayout().indexesIn(QRect(bandOrigin_, bandEnd_).normalized(), model_->rowCount()));
    viewport()->update(before.united(rubberBand()).adjusted(-1, -1, 1, 1));
}

void PictureGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Moves only extend a band begun by a press on empty space, and only while the left button is
    // held.
    if (banding_ && (event->buttons() & Qt::LeftButton) && model_ && gestures_)
        updateBand(event->position().toPoint());
    event->accept();
}

void PictureGrid::mouseReleaseEvent(QMouseEvent *event)
{
    pressPending_ = false;
    if (banding_) {
        // The band is read before banding_ clears, because rubberBand() is empty afterwards.
        const QRect band = rubberBand();
        banding_ = false;
        viewport()->update(band.adjusted(-1, -1, 1, 1));
    }
    event->accept();
}

void PictureGrid::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractItemView::wheelEvent(event);
        return;
    }
    // Ctrl+wheel: one size per notch, forward for bigger tiles.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        setTileSize(PictureGridLayout::steppedTileSize(tile_, notches));
    event->accept();
}

bool PictureGrid::isSelectAll(const QKeyEvent *event)
{
    // The keypad flag is stripped so the keypad state does not matter; any other extra modifier,
    // such as Shift, stops the match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_A && mods == Qt::ControlModifier;
}

bool PictureGrid::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Claim Ctrl+A before the window's shortcuts; leave every other one
        // to them.
        auto *key = static_cast<QKeyEvent *>(e);
        // Accepting the override makes Ctrl+A arrive as a key press in keyPressEvent instead of
        // firing a window shortcut.
        if (isSelectAll(key)) {
            key->accept();
            return true;
        }
        key->ignore();
        // Other keys are ignored and passed straight to the scroll area's handler, not the item
        // view's, so their shortcuts reach the window.
        return QAbstractScrollArea::event(e);
    }
    return QAbstractItemView::event(e);
}

void PictureGrid::keyPressEvent(QKeyEvent *event)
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
        // Alt or Meta combinations, or a grid without gestures, fall through and the key is
        // ignored.
        if (!(mods & (Qt::AltModifier | Qt::MetaModifier)) && gestures_) {
            // Keys map to cursor actions so that moveCursor serves arrows, Home, End and paging
            // alike.
            const QModelIndex next = moveCursor(
                event->key() == Qt::Key_Left ? MoveLeft : event->key() == Qt::Key_Right ? MoveRight
                : event->key() == Qt::Key_Up ? MoveUp : event->key() == Qt::Key_Down ? MoveDown
                : event->key() == Qt::Key_Home ? MoveHome : event->key() == Qt::Key_End ? MoveEnd
                : event->key() == Qt::Key_PageUp ? MovePageUp : MovePageDown,
                mods);
            if (next.isValid())
                gestures_->moveTo(next.row(), mods);
            // Accepted even when nothing moves, as with an empty model, so navigation keys never
            // leave the grid.
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        // Space toggles with or without Ctrl; any other modifier lets it through.
        if ((mods & ~Qt::ControlModifier) == Qt::NoModifier && currentIndex().isValid() && gestures_) {
            gestures_->toggleCurrent();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return: case Qt::Key_Enter:
        if (mods == Qt::NoModifier && currentIndex().isValid()) {
            emit pictureActivated(currentIndex());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape is claimed only when there is something to clear; otherwise it reaches the
        // window.
        if (mods == Qt::NoModifier && selectionModel() && selectionModel()->hasSelection()) {
            clearTileSelection();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore(); // not ours: let the window have it
}
