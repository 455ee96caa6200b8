#pragma once

#include <QWidget>

// Draws one named picture stretched over the whole view (the pieces of the
// capacity bar).
class StretchedPicture : public QWidget {
    Q_OBJECT
public:
    explicit StretchedPicture(const QString &imageName, QWidget *parent = nullptr);
    QString imageName() const { return imageName_; }
    void setImageName(const QString &imageName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString imageName_;
};
