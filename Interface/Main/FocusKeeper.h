#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Gives the keyboard focus of a window back where the person left it.
//
// It remembers the last widget of the window that had the focus. When the
// window is activated again (a dialog, wait window or preview closed) or
// that widget is enabled again (a part of the window was disabled while it
// worked: a refresh, an edit's update), and the window has no usable focus
// widget at that moment, the focus goes back to the remembered widget, or,
// when that one is gone or hidden, to the fallback the window names (the
// content it shows). The code that opens a window has nothing to do for
// it: every opener of the window is covered.
class FocusKeeper : public QObject {
    Q_OBJECT
public:
    explicit FocusKeeper(QWidget *window);

    // Where the focus goes when the remembered widget cannot take it.
    void setFallback(std::function<QWidget *()> fallback) { fallback_ = std::move(fallback); }
    QWidget *remembered() const { return remembered_; }
    // Gives the focus back when the window has none that can be used.
    void restore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *now);
    bool usable(const QWidget *widget) const;

    QPointer<QWidget> window_;
    QPointer<QWidget> remembered_;
    std::function<QWidget *()> fallback_;
};
