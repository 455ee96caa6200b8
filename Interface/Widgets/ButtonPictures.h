#pragma once

#include <QString>

// The pictures of an image button: normal, under the pointer, pressed, and
// the look while disabled. An empty name means "keep the normal picture".
struct ButtonPictures {
    QString normal;
    QString hover;
    QString pressed;
    QString disabled;

    // A function button drawn after an image name: "x", "x-hover", "x-click".
    static ButtonPictures function(const QString &imageName);
    // A back button: as a function button; hover only while enabled.
    static ButtonPictures back(const QString &imageName);
    // A strip move button: no hover picture; pressed shows "x-hover".
    static ButtonPictures move(const QString &imageName);
    // The browse button: "browse", "browse-hover", "browse-click".
    static ButtonPictures browse();
    // A browse-style toggle drawn after a name: "x-no", "x-on", "x-down".
    static ButtonPictures browse(const QString &imageName);
};
