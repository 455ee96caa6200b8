#pragma once

#include "PhotoRecord.h"
#include "ThumbnailState.h"

#include <QAbstractButton>
#include <QImage>

// One picture of the overview's strip: the picture's thumbnail fitted into a
// square frame (70 x 70 unless the overview makes it larger; without the
// thumbnail, the loading or the no-picture look of ThumbnailPlaceholder, as
// the loader says), a film mark on videos, a blue frame under the pointer.
// A click, Space or Enter asks for the preview of its picture; it takes the
// focus from the keyboard only.
class StripPicture : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 70;

    explicit StripPicture(QWidget *parent = nullptr);

    // The picture shown (null: the slot is empty and hidden), its thumbnail
    // (null while it loads or when it has none) and which of the two it is.
    void setPhoto(const PhotoRecordPtr &photo, const QImage &thumbnail = QImage(),
                  ThumbnailState state = ThumbnailState::Loading);
    void setThumbnail(const QImage &thumbnail, ThumbnailState state = ThumbnailState::Ready);
    const PhotoRecordPtr &photo() const { return photo_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    ThumbnailState thumbnailState() const { return thumbnail_.isNull() ? state_ : ThumbnailState::Ready; }

    // The side of the square frame.
    void setTileSize(int side);

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    PhotoRecordPtr photo_;
    QImage thumbnail_;
    ThumbnailState state_ = ThumbnailState::Loading;
    bool hovered_ = false;
};
