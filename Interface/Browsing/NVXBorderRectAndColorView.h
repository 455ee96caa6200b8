#pragma once

#include <QColor>
#include <QWidget>

// A framed panel with rounded corners: a light fill and a thin soft line.
// The frame is drawn for the whole view on every paint (clipped to the
// updated area), so a partial update looks the same as a full one.
class NVXBorderRectAndColorView : public QWidget {
    Q_OBJECT
public:
    explicit NVXBorderRectAndColorView(QWidget *parent = nullptr);

    void setBackground(const QColor &colour);
    void setBorderLineSize(double width); // 0 or less becomes 1
    void setLineColor(const QColor &colour);
    QColor background() const { return background_; }
    double borderLineSize() const { return lineWidth_; }
    QColor lineColor() const { return lineColour_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
    double lineWidth_ = 1.0;
    QColor lineColour_;
};
