#pragma once

#include <QColor>
#include <QWidget>

// A plain coloured panel: the palette's colour of its background role (the
// window's colour) unless set to a colour of its own.
class NVXBGColoerView : public QWidget {
    Q_OBJECT
public:
    explicit NVXBGColoerView(QWidget *parent = nullptr);
    void setBackground(const QColor &colour);
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
};
