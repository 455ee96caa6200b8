#pragma once

#include <QHeaderView>

class QCheckBox;

// The header of the list table: a light band ("tvtitle_bg", "tvtitle_bg2"
// while pressed) with left-aligned titles, and a real select-all check box
// centred in the first section. The box is a child of the header placed
// whenever the header or its first section changes size, never while
// painting. A click on a sortable section sorts by it (a second click turns
// the order round), shown by an arrow in the section; sections cannot be
// moved or resized by the user.
class ListTableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListTableHeader(QWidget *parent = nullptr);

    QCheckBox *allCheckBox() const { return box_; }
    // Sets the box without reporting a user change.
    void changeAllCheckBoxStatus(bool checked);
    bool isPressed() const { return pressed_; }
    // The sections a click sorts by (none at first).
    void setSortableSections(const QList<int> &sections) { sortable_ = sections; }
    bool isSortable(int section) const { return sortable_.contains(section); }

signals:
    void checkAll();
    void unCheckAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBox();

    QCheckBox *box_;
    QList<int> sortable_;
    int pressedSection_ = -1;
    bool pressed_ = false;
};
