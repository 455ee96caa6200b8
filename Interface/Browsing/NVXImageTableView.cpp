/*
 * Sets up the list table and ties row selection to the check marks: whole rows are selected in
 * MultiSelection mode, so a click toggles one row and leaves the others alone. The header's
 * select-all box drives selectAll and clearSelection, and followSelection sets the box again after
 * each selection change or model reset. pressPending_ keeps a double click from toggling a row
 * twice, and shortcut handling claims only Ctrl+A. Scrolling reports the visible rows, widened by
 * ten on each side, to the model.
 */
#include "NVXImageTableView.h"

#include "ListRowDelegate.h"
#include "NVXImageTableHeaderView.h"
#include "PhotoListModel.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

NVXImageTableView::NVXImageTableView(QWidget *parent) : QTableView(parent), header_(new NVXImageTableHeaderView(this))
{
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(40);
    setItemDelegate(new ListRowDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Checked rows get only a faint tint, not the strong selection colour.
    QPalette quiet = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        quiet.setColor(group, QPalette::Highlight, QColor(225, 238, 249));
        quiet.setColor(group, QPalette::HighlightedText, palette().color(QPalette::Text));
    }
    setPalette(quiet);
    connect(header_, &NVXImageTableHeaderView::checkAll, this, [this] { selectAll(); });
    connect(header_, &NVXImageTableHeaderView::unCheckAll, this, [this] { clearSelection(); });
}

void NVXImageTableView::setPhotoModel(PhotoListModel *model)
{
    model_ = model;
    setModel(model);
    header_->setSectionResizeMode(PhotoListModel::CheckColumn, QHeaderView::Fixed);
    header_->resizeSection(PhotoListModel::CheckColumn, 36);
    header_->resizeSection(PhotoListModel::ImageColumn, 64);
    header_->setSectionResizeMode(PhotoListModel::NameColumn, QHeaderView::Stretch);
    header_->resizeSection(PhotoListModel::TimeColumn, 160);
    header_->resizeSection(PhotoListModel::SizeColumn, 90);
    // setModel replaces the selection model, so the connection has to be made after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { followSelection(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followSelection(); });
    followSelection();
}

void NVXImageTableView::changeAllCheckBoxStatus(bool checked)
{
    header_->changeAllCheckBoxStatus(checked);
}

QList<int> NVXImageTableView::checkedRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex &index : selectionModel()->selectedRows())
            rows.append(index.row());
    // selectedRows gives one index per fully selected row in selection order; the sort returns
    // them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void NVXImageTableView::followSelection()
{
    const int rows = model_ ? model_->rowCount() : 0;
    // An empty model, or any unchecked row, unticks the box: 5 of 5 rows selected ticks it, 4 of 5
    // unticks it.
    changeAllCheckBoxStatus(rows > 0 && selectionModel() && selectionModel()->selectedRows().size() == rows);
}

void NVXImageTableView::mousePressEvent(QMouseEvent *event)
{
    clickNum_ = 1;
    // The base press handler toggles the row, and this flag stops a double-click event that
    // follows from toggling it again.
    pressPending_ = true;
    QTableView::mousePressEvent(event);
}

void NVXImageTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    clickNum_ = 2;
    // The second press toggles back, as in the grid, then opens the preview.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // Toggles only when no press came just before, that is, when the platform sent the double
        // click in place of a second press.
        if (!pressPending_)
            selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        emit pictureActivated(index);
    }
    pressPending_ = false;
    event->accept();
}

void NVXImageTableView::mouseReleaseEvent(QMouseEvent *event)
{
    pressPending_ = false;
    QTableView::mouseReleaseEvent(event);
}

void NVXImageTableView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept(); // no drag selection
}

static bool isSelectAllKey(const QKeyEvent *event)
{
    // The keypad modifier is masked out so Ctrl+A still matches, while Ctrl with Shift, Alt or
    // Meta does not.
    return event->key() == Qt::Key_A && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool NVXImageTableView::event(QEvent *e)
{
    // Accepting ShortcutOverride for Ctrl+A makes Qt deliver it here as a key press instead of
    // firing a window shortcut. Every other key is ignored and passed straight to
    // QAbstractScrollArea, skipping the item view's own handling.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (isSelectAllKey(key)) {
            key->accept();
            return true;
        }
        key->ignore();
        return QAbstractScrollArea::event(e);
    }
    return QTableView::event(e);
}

void NVXImageTableView::keyPressEvent(QKeyEvent *event)
{
    if (isSelectAllKey(event)) {
        selectAll();
        event->accept();
        return;
    }
    // Any Ctrl, Alt or Meta combination other than Ctrl+A is refused before the base class can use
    // it for navigation.
    if ((event->modifiers() & ~Qt::KeypadModifier) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore(); // not ours: let the window have it
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit pictureActivated(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void NVXImageTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!model_)
        return;
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model_->rowCount() - 1;
    // With rows 5 to 20 visible the model is told -5 to 30; if the viewport's bottom lies past the
    // last row, rowAt returns -1 and the last model row is used.
    model_->setVisibleRows(qMax(0, first) - 10, last + 10);
}
