#pragma once

#include "PhotoCategory.h"

#include <QAbstractButton>

// A category name button of the device overview: the category's small
// picture and its name. It is active when the category holds pictures or
// opens when empty (Photo Library, My Albums); an inactive button shows the
// "default" picture and a light title and ignores hover. Hover comes from
// the pointer or from the overview's relay (enteredBtn / exitBtn) and shows
// the category colour and the "hover" picture.
class CategoryNameButton : public QAbstractButton {
    Q_OBJECT
public:
    CategoryNameButton(PhotoCategory category, const QString &name, int count, QWidget *parent = nullptr);

    PhotoCategory category() const { return category_; }
    int count() const { return count_; }
    void setCount(int count);
    bool isActive() const;
    bool isHovered() const { return hovered_; }

    void enteredBtn();
    void exitBtn();

    QString currentPictureName() const;
    QColor currentTitleColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    PhotoCategory category_;
    int count_;
    bool hovered_ = false;
};
