#pragma once

#include <QHeaderView>

class QCheckBox;

// The header of the list table: a light band ("tvtitle_bg", "tvtitle_bg2"
// while pressed) with left-aligned titles, and a real select-all check box
// centred in the first section. The box is a child of the header placed
// whenever the header or its first section changes size, never while
// painting. Sections cannot be sorted, moved or resized by the user.
class NVXImageTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit NVXImageTableHeaderView(QWidget *parent = nullptr);

    QCheckBox *allCheckBox() const { return box_; }
    // Sets the box without reporting a user change.
    void changeAllCheckBoxStatus(bool checked);
    bool isPressed() const { return pressed_; }

signals:
    void checkAll();
    void unCheckAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void placeBox();

    QCheckBox *box_;
    bool pressed_ = false;
};
