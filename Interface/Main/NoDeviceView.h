#pragma once

#include <QDate>
#include <QWidget>

class QLabel;

// The view the main window shows while no device is in use: the welcome
// line, what the program does, today's date and a status line (what to do,
// or what happens to the device just taken). A problem that keeps real
// devices from being seen (the USB device service missing) is shown under
// the status line.
class NoDeviceView : public QWidget {
    Q_OBJECT
public:
    explicit NoDeviceView(QWidget *parent = nullptr);

    void setStatus(const QString &text);
    QString status() const;
    void setServiceProblem(const QString &text);
    QString serviceProblem() const;
    void setDate(const QDate &date);
    QString dateText() const;

private:
    QLabel *dateText_;
    QLabel *promptText_;
    QLabel *problemText_;
};
