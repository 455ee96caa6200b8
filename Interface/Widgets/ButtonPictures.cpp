/*
 * Builds the picture sets of image buttons from one image name by adding suffixes. Every set
 * reuses the normal picture as its disabled look. move leaves hover empty, so the normal picture
 * stays under the pointer.
 */
#include "ButtonPictures.h"

ButtonPictures ButtonPictures::function(const QString &imageName)
{
    return {imageName, imageName + QStringLiteral("-hover"), imageName + QStringLiteral("-click"), imageName};
}

ButtonPictures ButtonPictures::back(const QString &imageName)
{
    return function(imageName);
}

ButtonPictures ButtonPictures::move(const QString &imageName)
{
    return {imageName, QString(), imageName + QStringLiteral("-hover"), imageName};
}

ButtonPictures ButtonPictures::browse()
{
    return function(QStringLiteral("browse"));
}

ButtonPictures ButtonPictures::browse(const QString &imageName)
{
    // For "star" this gives "star-no", "star-on" and "star-down", with "star-no" again while
    // disabled.
    return {imageName + QStringLiteral("-no"), imageName + QStringLiteral("-on"), imageName + QStringLiteral("-down"),
            imageName + QStringLiteral("-no")};
}
