#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CategoryNameButton;
class CategoryPictureButton;

// The overview's background, which relays the pointer to the category
// buttons: each category has a hover area (a child view); on every pointer
// move, and when the pointer leaves the background, every category whose
// area holds the pointer gets "entered" (its picture button rises, its name
// button lights up) and every other one "left".
class OverviewBackground : public QWidget {
    Q_OBJECT
public:
    explicit OverviewBackground(QWidget *parent = nullptr);
    ~OverviewBackground() override;

    void addCategory(QWidget *hoverArea, CategoryPictureButton *pictureButton, CategoryNameButton *nameButton);
    // Re-evaluates every category for a pointer at `point` (view coordinates).
    void relayPointer(const QPoint &point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Category {
        QPointer<QWidget> area;
        QPointer<CategoryPictureButton> picture;
        QPointer<CategoryNameButton> name;
    };
    QList<Category> categories_;
};
