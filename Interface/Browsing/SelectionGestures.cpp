#include "SelectionGestures.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

SelectionGestures::SelectionGestures(QAbstractItemView *view) : view_(view)
{
    // Any change that is not a range (Ctrl+A, Escape, a toggle, a new list)
    // is the base the next added range keeps; a new order of the rows moves
    // the base with the records.
    auto follow = [this] {
        if (!inRange_ && view_ && view_->selectionModel())
            base_ = view_->selectionModel()->selection();
    };
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, follow);
    QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, view, follow);
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, follow);
}

QItemSelection SelectionGestures::rows(int first, int last) const
{
    const QAbstractItemModel *model = view_->model();
    if (first > last)
        std::swap(first, last);
    return QItemSelection(model->index(first, 0), model->index(last, model->columnCount() - 1));
}

void SelectionGestures::select(const QItemSelection &selection, bool keepBase)
{
    QItemSelectionModel *model = view_->selectionModel();
    inRange_ = keepBase;
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inRange_ = false;
}

void SelectionGestures::setCurrent(int row)
{
    const QModelIndex index = view_->model()->index(row, 0);
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->scrollTo(index);
}

void SelectionGestures::setAnchor(int row)
{
    // A new anchor starts a new range over what is selected now.
    anchor_ = QPersistentModelIndex(view_->model()->index(row, 0));
    base_ = view_->selectionModel()->selection();
}

void SelectionGestures::click(int row, Qt::KeyboardModifiers modifiers)
{
    if (!view_ || !view_->model() || row < 0 || row >= view_->model()->rowCount())
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (shift) {
        const int from = anchor() >= 0 ? anchor() : row;
        if (ctrl) {
            QItemSelection s = base_;
            s.merge(rows(from, row), QItemSelectionModel::Select);
            select(s, true);
        } else {
            select(rows(from, row), true);
            base_ = QItemSelection();
        }
        if (anchor() < 0)
            anchor_ = QPersistentModelIndex(view_->model()->index(row, 0));
        setCurrent(row);
        return;
    }
    setCurrent(row);
    if (ctrl) {
        view_->selectionModel()->select(view_->model()->index(row, 0),
                                        QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    } else {
        select(rows(row, row), false);
    }
    setAnchor(row);
}

void SelectionGestures::moveTo(int row, Qt::KeyboardModifiers modifiers)
{
    if (!view_ || !view_->model() || row < 0 || row >= view_->model()->rowCount())
        return;
    if (modifiers & Qt::ShiftModifier) {
        // The range starts where the keyboard was when it began, and adds to
        // the marks made before (the arrows alone select nothing, so there
        // is no selection of theirs to replace).
        if (anchor() < 0) {
            const QModelIndex current = view_->currentIndex();
            setAnchor(current.isValid() ? current.row() : row);
        }
        click(row, modifiers | Qt::ControlModifier);
        return;
    }
    setCurrent(row);
    setAnchor(row);
}

void SelectionGestures::toggleCurrent()
{
    if (!view_ || !view_->currentIndex().isValid())
        return;
    const int row = view_->currentIndex().row();
    view_->selectionModel()->select(view_->model()->index(row, 0),
                                    QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    setAnchor(row);
}

void SelectionGestures::beginBand(bool add)
{
    if (!view_)
        return;
    if (!add)
        view_->selectionModel()->clearSelection();
    base_ = view_->selectionModel()->selection();
}

void SelectionGestures::band(const QList<int> &inBand)
{
    if (!view_ || !view_->model())
        return;
    QItemSelection s = base_;
    // Consecutive rows make one range each.
    for (int i = 0; i < inBand.size();) {
        int j = i;
        while (j + 1 < inBand.size() && inBand.at(j + 1) == inBand.at(j) + 1)
            ++j;
        s.merge(rows(inBand.at(i), inBand.at(j)), QItemSelectionModel::Select);
        i = j + 1;
    }
    select(s, true);
}
