#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class NVXAlbumNameButton;
class NVXCategoryPictureButton;

// The overview's background, which relays the pointer to the category
// buttons: each category has a hover area (a child view); on every pointer
// move, and when the pointer leaves the background, every category whose
// area holds the pointer gets "entered" (its picture button rises, its name
// button lights up) and every other one "left".
class NVXBackGroundView : public QWidget {
    Q_OBJECT
public:
    explicit NVXBackGroundView(QWidget *parent = nullptr);
    ~NVXBackGroundView() override;

    void addCategory(QWidget *hoverArea, NVXCategoryPictureButton *pictureButton, NVXAlbumNameButton *nameButton);
    // Re-evaluates every category for a pointer at `point` (view coordinates).
    void relayPointer(const QPoint &point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Category {
        QPointer<QWidget> area;
        QPointer<NVXCategoryPictureButton> picture;
        QPointer<NVXAlbumNameButton> name;
    };
    QList<Category> categories_;
};
