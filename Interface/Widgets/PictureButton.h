#pragma once

#include "ButtonPictures.h"

#include <QAbstractButton>

// A flat button drawn from pictures, with an optional title to the right of
// the picture: the normal picture at rest, the hover picture under the
// pointer, the pressed picture while held, the disabled look while
// disabled. The title is grey at rest and blue while hovered or pressed.
// It serves as function, back, move and browse button (ButtonPictures says
// which pictures each uses).
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(const ButtonPictures &pictures, const QString &title = QString(),
                            QWidget *parent = nullptr);
    // A function button of a view's bar: the function pictures of `image`,
    // the localized title of `titleKey` (also its tooltip), never taking the
    // keyboard focus from the view.
    static PictureButton *function(const char *image, const char *titleKey, QWidget *parent);

    void setPictures(const ButtonPictures &pictures);
    const ButtonPictures &pictures() const { return pictures_; }
    bool isHovered() const { return hovered_; }
    // The picture drawn now (for tests and the gallery).
    QString currentPictureName() const;
    QColor currentTitleColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ButtonPictures pictures_;
    bool hovered_ = false;
};
