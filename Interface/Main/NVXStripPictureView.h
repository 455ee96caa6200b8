#pragma once

#include "NVXPhotoData.h"

#include <QAbstractButton>
#include <QImage>

// One picture of the overview's strip: the picture's thumbnail fitted into a
// square frame (70 x 70 unless the overview makes it larger; a soft
// placeholder until the thumbnail arrives), a film mark on videos, a blue
// frame under the pointer. A click, Space or Enter asks for the preview of
// its picture; it takes the focus from the keyboard only.
class NVXStripPictureView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 70;

    explicit NVXStripPictureView(QWidget *parent = nullptr);

    // The picture shown (null: the slot is empty and hidden) and its
    // thumbnail (null while it loads or when it has none).
    void setPhoto(const NVXPhotoDataPtr &photo, const QImage &thumbnail = QImage());
    void setThumbnail(const QImage &thumbnail);
    const NVXPhotoDataPtr &photo() const { return photo_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }

    // The side of the square frame.
    void setTileSize(int side);

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NVXPhotoDataPtr photo_;
    QImage thumbnail_;
    bool hovered_ = false;
};
