#pragma once

#include <QWidget>

class QLabel;

// The start window's content: the product name, the version line, a
// waiting picture and the status line that says what the start is doing.
class StartView : public QWidget {
    Q_OBJECT
public:
    explicit StartView(QWidget *parent = nullptr);

    void setStatus(const QString &text);
    QString status() const;
    QString versionText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *versionText_;
    QLabel *statusText_;
};
