#pragma once

#include <QWidget>

// Repeats one named picture from the left edge to the right at its own
// size (window bands and backgrounds); the last copy is cut at the edge.
// Under a dark palette it paints a band of the palette's colours instead.
class TiledBackground : public QWidget {
    Q_OBJECT
public:
    explicit TiledBackground(const QString &imageName, QWidget *parent = nullptr);
    QString imageName() const { return imageName_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString imageName_;
};
