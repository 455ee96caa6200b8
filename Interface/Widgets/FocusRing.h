#pragma once

#include <QPointer>
#include <QWidget>

// A ring in the palette's highlight colour drawn around a widget while it
// has the keyboard focus.
//
// The ring is a sibling laid over the widget (a little larger than it,
// `outset` pixels on every side), so that it shows the same way on widgets
// that draw themselves from pictures and on plain ones, and follows the
// widget when it moves (a category card rising), resizes, hides or is
// deleted. It takes no pointer events and never the focus. The widget's
// parent should leave `outset` pixels of room around it.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOutset = 3;
    static constexpr qreal kWidth = 2.0;

    // The ring of `target` (made once; a second call answers the first ring).
    static FocusRing *attach(QWidget *target, int outset = kOutset, qreal radius = 6.0);
    static FocusRing *of(const QWidget *target);

    QWidget *target() const { return target_; }
    QColor colour() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing(QWidget *target, int outset, qreal radius);
    void follow();

    QPointer<QWidget> target_;
    int outset_;
    qreal radius_;
};
