#pragma once

#include "PhotoCategory.h"

#include <QAbstractButton>

// An entry of the category menu: the category's picture above its name and
// count. The container marks the selected entry (setIsHover); a selected
// entry shows the category colour and its "-hover" picture. An empty Camera
// Roll or Photo Stream shows its "-no" picture and grey texts. A press
// sends clicked() at once.
class CategoryMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 154;
    static constexpr int kHeight = 108;

    CategoryMenuEntry(PhotoCategory category, const QString &name, int count, QWidget *parent = nullptr);

    PhotoCategory category() const { return category_; }
    int count() const { return count_; }
    void setCount(int count);
    bool isHover() const { return selected_; }
    void setIsHover(bool selected);

    // The entry looks empty: its category does not open when empty and it
    // holds nothing.
    bool looksEmpty() const;
    QString currentPictureName() const;
    QColor currentTextColour() const;

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PhotoCategory category_;
    int count_;
    bool selected_ = false;
};
