#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

// The picture area of the preview window: one picture drawn through a
// transform (zoom, quarter turns, the drag offset), so zooming and turning
// never make another copy of the picture.
//
// The zoom level is in tenths of actual size (10: one picture pixel per
// point). The picture held may be a reduced decode of the stored picture:
// it is drawn at the size of the stored one, and replaced by the full-size
// decode (upgradePicture) without changing the view. Dragging with the left
// button moves the picture while it is larger than the area; Ctrl+wheel
// zooms.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxLevel = 30.0; // three times actual size
    static constexpr double kStep = 0.5;
    static constexpr double kMinLevel = 0.5;
    static constexpr int kMinSide = 30;       // zooming out stops before a side gets smaller

    explicit PreviewCanvas(QWidget *parent = nullptr);

    // Shows a new picture fitted to the area. `fullSize` is the stored
    // picture's size; `baseTurn` the clockwise degrees its orientation asks for.
    void setPicture(const QImage &image, const QSize &fullSize, int baseTurn);
    // The same picture at a better resolution; level, turn and offset stay.
    void upgradePicture(const QImage &image);
    // No picture: the message is shown in the area instead.
    void clearPicture(const QString &message);

    bool hasPicture() const { return !image_.isNull(); }
    const QImage &image() const { return image_; }
    QSize fullSize() const { return full_; }
    QString message() const { return message_; }

    double level() const { return level_; }
    // The level that fits the turned picture into the area (10 at most).
    double fitLevel() const;
    bool isFitted() const { return fitted_; }
    // Quarter turns the user added, 0..3 clockwise.
    int userTurns() const { return turns_; }
    // The turned picture's size on screen at the current level, in points.
    QSizeF shownSize() const;
    QPointF offset() const { return offset_; }

    bool canZoomIn() const;
    bool canZoomOut() const;
    void zoomIn();
    void zoomOut();
    void actualSize();
    void fit();
    void turnRight();
    void turnLeft();

signals:
    // Level, turn or picture changed (buttons follow).
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The stored size as turned by the orientation and the user's turns.
    QSize turnedSize() const;
    void setLevel(double level);
    void clampOffset();

    QImage image_;
    QSize full_;
    QString message_;
    int baseTurn_ = 0;
    int turns_ = 0;
    double level_ = 10.0;
    bool fitted_ = true;
    QPointF offset_;
    QPointF dragStart_;
    QPointF offsetAtStart_;
    bool dragging_ = false;
};
