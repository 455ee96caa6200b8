/*
 * Shows the photo model as a table, one row per picture, with a check column and a header
 * select-all box; SelectionGestures drives its selection as in the grid. The header box and the
 * selection model stay in step both ways: header signals select or clear everything, and
 * followSelection sets the box whenever the selection or the model changes. Clicks, navigation
 * keys and Space go to SelectionGestures. Focus is a rounded ring painted over the current row
 * after the table's own painting, and it is repainted on focus and current-row changes.
 */
#include "PictureListTable.h"

#include "InterfaceStyle.h"
#include "ListRowDelegate.h"
#include "Localization.h"
#include "ListTableHeader.h"
#include "PhotoListModel.h"
#include "SelectionGestures.h"
#include "PaletteFollower.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

PictureListTable::PictureListTable(QWidget *parent) : QTableView(parent), header_(new ListTableHeader(this))
{
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(40);
    setItemDelegate(new ListRowDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Checked rows get only a faint tint, not the strong selection colour;
    // the palette's highlight colour marks the current row.
    // The tint is the highlight colour faded into the rows' ground.
    PaletteFollower::follow(this, QPalette::Highlight, [](const QPalette &p) {
        return p.currentColorGroup() == QPalette::Disabled
                   ? p.color(QPalette::Highlight)
                   : InterfaceStyle::mix(p.color(QPalette::Base), p.color(QPalette::Active, QPalette::Highlight), 0.16);
    });
    PaletteFollower::follow(this, QPalette::HighlightedText, [](const QPalette &p) {
        // Selected rows keep the normal text colour, which stays readable on the faint tint.
        return p.currentColorGroup() == QPalette::Disabled ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text);
    });
    setAccessibleName(Localization::text("NVXBrowser_Access_List"));
    setAccessibleDescription(Localization::text("NVXBrowser_Access_List_Tip"));
    header_->setSortableSections({PhotoListModel::NameColumn, PhotoListModel::TimeColumn, PhotoListModel::SizeColumn});
    // The select-all box, above the rows, comes before them in the Tab order.
    QWidget::setTabOrder(header_->allCheckBox(), this);
    // Header signals change the whole selection; followSelection then sets the box from the
    // result.
    connect(header_, &ListTableHeader::checkAll, this, [this] { selectAll(); });
    connect(header_, &ListTableHeader::unCheckAll, this, [this] { clearSelection(); });
}

PictureListTable::~PictureListTable() = default;

void PictureListTable::setPhotoModel(PhotoListModel *model)
{
    model_ = model;
    setModel(model);
    // Column widths are set after setModel, because the header has sections only once the model
    // supplies columns.
    header_->setSectionResizeMode(PhotoListModel::CheckColumn, QHeaderView::Fixed);
    header_->resizeSection(PhotoListModel::CheckColumn, 36);
    header_->resizeSection(PhotoListModel::ImageColumn, 64);
    header_->setSectionResizeMode(PhotoListModel::NameColumn, QHeaderView::Stretch);
    header_->resizeSection(PhotoListModel::TimeColumn, 160);
    header_->resizeSection(PhotoListModel::SizeColumn, 90);
    // The header's arrow shows the model's order (the grid may share it).
    header_->setSortIndicator(model ? model->sortColumn() : -1, model ? model->sortOrder() : Qt::AscendingOrder);
    // Enabled after the indicator is set, so the view sorts by the model's current column and
    // order rather than a default.
    setSortingEnabled(true);
    gestures_ = model ? std::make_unique<SelectionGestures>(this) : nullptr;
    // A selection change and a model reset can each change whether every row is checked, so both
    // refresh the header box.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { followSelection(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followSelection(); });
    followSelection();
}

void PictureListTable::changeAllCheckBoxStatus(bool checked)
{
    header_->changeAllCheckBoxStatus(checked);
}

QList<int> PictureListTable::checkedRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex &index : selectionModel()->selectedRows())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PictureListTable::followSelection()
{
    const int rows = model_ ? model_->rowCount() : 0;
    // The box is checked only when at least one row exists and every row is selected; an empty
    // model leaves it unchecked.
    changeAllCheckBoxStatus(rows > 0 && selectionModel() && selectionModel()->selectedRows().size() == rows);
}

QRect PictureListTable::rowRect(int row) const
{
    if (row < 0)
        return {};
    // The rect spans the full viewport width, so the ring and its repaints cover every column.
    return QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

void PictureListTable::mousePressEvent(QMouseEvent *event)
{
    // clickNum_ records single or double; pressPending_ lets the double-click handler skip
    // replaying a press already handled.
    clickNum_ = 1;
    pressPending_ = true;
    // Presses other than left, or a table without gestures, get QTableView's default handling.
    if (event->button() != Qt::LeftButton || !gestures_) {
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // Below the last row: a click clears the selection (Ctrl keeps it).
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            clearSelection();
    } else if (index.column() == PhotoListModel::CheckColumn && !(event->modifiers() & Qt::ShiftModifier)) {
        // The row's check box toggles its row alone.
        gestures_->click(index.row(), Qt::ControlModifier);
    } else {
        // Other columns, and Shift on the check column, pass the real modifiers on, so Shift still
        // extends a range.
        gestures_->click(index.row(), event->modifiers());
    }
    event->accept();
}

void PictureListTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    clickNum_ = 2;
    // The second press is the first one again, then the preview opens.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // The press is replayed only when none came first, so a double-click does not toggle
        // twice.
        if (!pressPending_)
            mousePressEvent(event);
        clickNum_ = 2;
        emit pictureActivated(index);
    }
    pressPending_ = false;
    event->accept();
}

void PictureListTable::mouseReleaseEvent(QMouseEvent *event)
{
    pressPending_ = false;
    event->accept();
}

void PictureListTable::mouseMoveEvent(QMouseEvent *event)
{
    event->accept(); // no drag selection
}

static bool isSelectAllKey(const QKeyEvent *event)
{
    // The keypad flag is ignored; only Ctrl with A matches.
    return event->key() == Qt::Key_A && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool PictureListTable::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        // Claiming Ctrl+A here turns it into a key press; every other key is left for the window's
        // shortcuts.
        if (isSelectAllKey(key)) {
            key->accept();
            return true;
        }
        key->ignore();
        return QAbstractScrollArea::event(e);
    }
    return QTableView::event(e);
}

void PictureListTable::keyPressEvent(QKeyEvent *event)
{
    if (isSelectAllKey(event)) {
        selectAll();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Left and Right are not mapped, so they reach the default branch and go to the window.
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_Space:
        if ((mods & ~Qt::ControlModifier) == Qt::NoModifier && currentIndex().isValid() && gestures_) {
            gestures_->toggleCurrent();
            event->accept();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Return: case Qt::Key_Enter:
        if (mods == Qt::NoModifier && currentIndex().isValid()) {
            emit pictureActivated(currentIndex());
            event->accept();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Escape:
        if (mods == Qt::NoModifier && selectionModel() && selectionModel()->hasSelection()) {
            clearSelection();
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        event->ignore(); // not ours: let the window have it
        return;
    }
    // Navigation keys with Alt or Meta are left to the window.
    if (mods & (Qt::AltModifier | Qt::MetaModifier) || !gestures_) {
        event->ignore();
        return;
    }
    // Rows only: Home and End go to the first and last row.
    const int count = model_ ? model_->rowCount() : 0;
    QModelIndex next;
    if (count == 0)
        next = QModelIndex();
    else if (action == MoveHome)
        next = model_->index(0, 0);
    else if (action == MoveEnd)
        next = model_->index(count - 1, 0);
    else
        next = currentIndex().isValid() ? moveCursor(action, Qt::NoModifier) : model_->index(0, 0);
    if (next.isValid())
        gestures_->moveTo(next.row(), mods);
    // Accepted even when nothing moves, as in an empty table.
    event->accept();
}

// The strong highlight colour of the theme (the table's own is the faint
// tint of checked rows).
QColor PictureListTable::ringColour() const
{
    // The Active group keeps the ring strong even when the window is inactive.
    return PaletteFollower::inheritedPalette(this).color(QPalette::Active, QPalette::Highlight);
}

void PictureListTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The ring needs focus and a current row; it is drawn after the table so it lies on top.
    if (!hasFocus() || !currentIndex().isValid())
        return;
    const QRect row = rowRect(currentIndex().row());
    // Painting is skipped when the repainted region misses the current row.
    if (!row.intersects(event->rect()))
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ringColour(), 2));
    painter.setBrush(Qt::NoBrush);
    // The inset of 1.5 keeps the 2-pixel pen inside the row's rectangle.
    painter.drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
}

void PictureListTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The ring spans the whole row.
    viewport()->update(rowRect(previous.isValid() ? previous.row() : -1));
    viewport()->update(rowRect(current.isValid() ? current.row() : -1));
}

void PictureListTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // The ring depends on focus, so gaining it repaints the current row.
    viewport()->update(rowRect(currentIndex().isValid() ? currentIndex().row() : -1));
}

void PictureListTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Losing focus repaints the current row to erase the ring.
    viewport()->update(rowRect(currentIndex().isValid() ? currentIndex().row() : -1));
}

void PictureListTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!model_)
        return;
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    // rowAt gives -1 below the last row, so a viewport that is not full counts down to the model's
    // end.
    if (last < 0)
        last = model_->rowCount() - 1;
    // Ten rows of margin either side keep thumbnails near the edge; the lower bound may go
    // negative.
    model_->setVisibleRows(qMax(0, first) - 10, last + 10);
}
