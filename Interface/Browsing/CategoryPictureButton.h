#pragma once

#include "PhotoCategory.h"
#include "ThumbnailState.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QRect>

class QPropertyAnimation;

// One of the overview's four category picture buttons: the category's cover
// picture in its album frame with the count on a badge. When the pointer
// comes over the category the button rises 15 points (0.2 s), when it
// leaves the button drops back (0.15 s); its shadow view narrows while the
// button is raised. A move asked for while the previous one still runs is
// dropped: the state stays, and the next pointer report asks again. An
// empty Camera Roll or Photo Stream neither rises nor answers clicks; a
// press sends clicked() at once.
//
// The button is drawn at a scale (the overview's cards grow and shrink
// with the window): everything is laid out at 150 x 124 and drawn scaled,
// the pictures rendered for the scaled size so they stay sharp.
class CategoryPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kRise = 15;
    static constexpr int kRiseMs = 200;
    static constexpr int kDropMs = 150;

    CategoryPictureButton(PhotoCategory category, QWidget *parent = nullptr);
    ~CategoryPictureButton() override;

    PhotoCategory category() const { return category_; }
    // The cover picture and the count (getImageAndCounts). Without a cover
    // picture, `coverState` tells whether it is loading or missing (an empty
    // category shows the empty picture).
    void setCoverAndCount(const QImage &cover, int count, ThumbnailState coverState = ThumbnailState::Loading);
    ThumbnailState coverState() const { return cover_.isNull() ? coverState_ : ThumbnailState::Ready; }
    int count() const { return count_; }

    // Takes the current position as the resting one, and `shadow` (a sibling
    // view under the button, may be null) with its current frame; it rises
    // `rise` points.
    void settle(QWidget *shadow = nullptr, int rise = kRise);
    // Stops a rise or drop under way (before the button is placed anew).
    void stopMoving();

    // The size: 150 x 124 times `scale`.
    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    // The pointer entered / left the category's area.
    void excuteWhenMouseEntered();
    void excuteWhenMouseExisted();

    bool isRaised() const { return raised_; }
    bool isAnimating() const;
    // Multiplies the durations (tests use a small factor).
    void setDurationScale(qreal scale) { durationScale_ = scale; }
    QString framePictureName() const;

    static constexpr QSize kNaturalSize{150, 124};
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool canRise() const;
    void moveTo(const QPoint &origin, const QRect &shadowTarget, bool dropping);

    PhotoCategory category_;
    QImage cover_;
    ThumbnailState coverState_ = ThumbnailState::Loading;
    int count_ = 0;
    QPoint originalPoint_;
    QPoint movedPoint_;
    QRect shadowOriginalRect_;
    QRect shadowScaledRect_;
    QPointer<QWidget> shadow_;
    QPointer<QPropertyAnimation> animation_;
    QPointer<QPropertyAnimation> shadowAnimation_;
    bool entered_ = false;
    bool raised_ = false;
    qreal durationScale_ = 1.0;
    qreal scale_ = 1.0;
};
