#pragma once

#include <QItemSelection>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>

class QAbstractItemView;

// The selection rules of the picture grid and the list, as on a Linux
// desktop. The view's selection model holds the selection (whole rows: the
// check marks); this class decides how gestures change it:
//
// - a click selects one item and clears the others, Ctrl+click toggles one,
//   Shift+click selects the range from the anchor to the item (replacing the
//   selection), Ctrl+Shift+click adds that range to the selection;
// - arrows move the current item and leave the selection alone,
//   Shift+arrows add the range from the anchor to the new current item to
//   the marks made before (moving back gives back what the range took);
//   Space toggles the current item;
// - a rubber band selects the items it meets, added to the selection before
//   it when Ctrl is held.
//
// The anchor is the item of the last click, toggle or plain move; it is
// kept by its record, so a new sort order keeps it. Made once the view has
// its model and selection model (it follows their changes).
class SelectionGestures {
public:
    explicit SelectionGestures(QAbstractItemView *view);
    SelectionGestures(const SelectionGestures &) = delete;
    SelectionGestures &operator=(const SelectionGestures &) = delete;

    void click(int row, Qt::KeyboardModifiers modifiers);
    void moveTo(int row, Qt::KeyboardModifiers modifiers);
    void toggleCurrent();
    void beginBand(bool add);
    // The rows the band meets now.
    void band(const QList<int> &rows);

    int anchor() const { return anchor_.isValid() ? anchor_.row() : -1; }

private:
    QItemSelection rows(int first, int last) const;
    void select(const QItemSelection &selection, bool keepBase);
    void setCurrent(int row);
    void setAnchor(int row);

    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex anchor_;
    // The selection a Ctrl+Shift range or a Ctrl band adds to: the
    // selection as it was after the last change that was not a range.
    QItemSelection base_;
    bool inRange_ = false;
};
