#pragma once

#include <QColor>
#include <QWidget>

// A plain coloured panel (light grey unless told).
class NVXBGColoerView : public QWidget {
    Q_OBJECT
public:
    explicit NVXBGColoerView(QWidget *parent = nullptr);
    void setBackground(const QColor &colour);
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
};
