#pragma once

#include <QColor>
#include <QWidget>

// A framed panel with rounded corners: a fill and a thin soft line, both
// from the palette (the background role's colour and a line mixed from the
// window and its text) unless set to colours of their own.
// The frame is drawn for the whole view on every paint (clipped to the
// updated area), so a partial update looks the same as a full one.
class FramedPanel : public QWidget {
    Q_OBJECT
public:
    explicit FramedPanel(QWidget *parent = nullptr);

    void setBackground(const QColor &colour);
    void setBorderLineSize(double width); // 0 or less becomes 1
    void setLineColor(const QColor &colour);
    QColor background() const;
    double borderLineSize() const { return lineWidth_; }
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
    double lineWidth_ = 1.0;
    QColor lineColour_;
};
