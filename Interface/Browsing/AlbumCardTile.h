#pragma once

#include "ThumbnailState.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

// The picture tile of an album card (168 × 168): the card backdrop, the
// cover (the album's newest picture fitted into 138 × 138; the empty
// picture for an album without pictures; the loading or the no-picture look
// of ThumbnailPlaceholder while the cover is not at hand), the hover and selection looks, and the mark of an album made on
// the device (kind 2).
//
// A click toggles the selection (clicked() tells the grid); a double click
// asks for the album to be opened (activated()). The tile draws; it does no
// device work and decodes nothing itself: the cover is handed in.
class AlbumCardTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 168;
    static constexpr int kCoverSide = 138;

    AlbumCardTile(int albumZpk, int albumKind, int photoCounts, QWidget *parent = nullptr);

    int albumZpk() const { return albumZpk_; }
    int albumKind() const { return albumKind_; }
    int photoCounts() const { return photoCounts_; }
    bool isDown() const { return isDown_; }
    void setDown(bool down);
    bool isEntered() const { return isEntered_; }
    // The cover, or without one whether it is loading or missing.
    void setCover(const QImage &cover, ThumbnailState state = ThumbnailState::Ready);
    bool hasCover() const { return !cover_.isNull(); }
    ThumbnailState coverState() const { return cover_.isNull() ? coverState_ : ThumbnailState::Ready; }

    QSize sizeHint() const override { return {kSide, kSide}; }

signals:
    void clicked(Qt::KeyboardModifiers modifiers);
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int albumZpk_;
    int albumKind_;
    int photoCounts_;
    bool isDown_ = false;
    bool isEntered_ = false;
    QImage cover_;
    ThumbnailState coverState_ = ThumbnailState::Loading;
    QPixmap scaled_; // the cover at the last painted device pixel ratio
};
