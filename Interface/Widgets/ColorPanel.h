#pragma once

#include <QColor>
#include <QWidget>

// A plain coloured panel: the palette's colour of its background role (the
// window's colour) unless set to a colour of its own.
class ColorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColorPanel(QWidget *parent = nullptr);
    void setBackground(const QColor &colour);
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
};
