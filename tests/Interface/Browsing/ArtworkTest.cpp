/*
 * Checks the picture store behind the interface. One test builds every picture name the widgets
 * ask for, from category prefixes, button picture sets and fixed names, and requires each to exist
 * in Artwork. Another renders a stage of widgets in several looks and requires that Artwork noted
 * no missing name. The remaining tests check that an unknown name draws nothing and is noted, and
 * that pixmaps follow the device pixel ratio. The record of missing names is shared by every test
 * in the process, so the tests that read it clear it first.
 */
#include "Artwork.h"
#include "ButtonPictures.h"
#include "CategoryNameButton.h"
#include "FramedPanel.h"
#include "CategoryPictureButton.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "PictureListTable.h"
#include "CategoryMenuEntry.h"
#include "TiledBackground.h"
#include "StretchedPicture.h"
#include "PhotoCategory.h"
#include "PhotoListModel.h"
#include "WidgetTestSupport.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

TEST(Artwork, EveryPictureTheInterfaceNamesHasADrawing)
{
    // Names built from patterns: the category pictures in all their looks
    // and the buttons of the browsing views and the preview window.
    QStringList names;
    // Each of the four categories gives three menu pictures built from its menu prefix and three
    // file names built from its name prefix.
    for (PhotoCategory c : {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream,
                            PhotoCategory::MyAlbums}) {
        const QString menu = PhotoCategories::menuPrefix(c);
        // The plain, hover and "-no" looks of a menu entry; ButtonsTest shows the "-no" picture is
        // chosen for an empty category that cannot open.
        names << menu << menu + "-hover" << menu + "-no";
        const QString name = PhotoCategories::namePrefix(c);
        names << name + "ico.png" << name + "hover.png" << name + "default.png";
    }
    for (const char *function : {"refresh", "import", "export", "delete", "new", "rename", "add", "view-big",
                                 "view-list", "back", "browse", "zoom", "narrow", "one", "optimal", "left-whirl",
                                 "right-whirl", "pre", "next", "play"}) {
        // A function button set is named by its normal, hover and pressed pictures.
        const ButtonPictures p = ButtonPictures::function(function);
        names << p.normal << p.hover << p.pressed;
    }
    // A move set has no hover picture of its own (ButtonsTest shows its hover look reuses the
    // normal picture), so only its normal and pressed names are checked.
    for (const char *move : {"left-botton", "right-botton"})
        names << ButtonPictures::move(move).normal << ButtonPictures::move(move).pressed;
    const ButtonPictures browse = ButtonPictures::browse("browse");
    names << browse.normal << browse.hover << browse.pressed;
    names << "camera-roll-album" << "photo-library-album" << "photo-stream-album" << "albums" << "default_album"
          << "default_image" << "transparent" << "tips" << "select-bor" << "select-bor2" << "video"
          << "tvtitle_bg" << "tvtitle_bg2" << "bg" << "btm-center" << "photo_bg" << "menu_bg" << "menu_sg"
          << "default_left" << "default_mid" << "default_right" << "full_left" << "full_right" << "system"
          << "images" << "iphone" << "ipad" << "itouch" << "progress_ipod" << "progress_iphone" << "progress_ipad"
          << "progress_pc" << "progress_music" << "default_image_preview" << "loading";
    // Every absent name is gathered rather than stopping at the first, so one failure message
    // lists them all.
    QStringList missing;
    for (const QString &name : names)
        if (!Artwork::exists(name))
            missing << name;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(Artwork, RenderingEveryWidgetInEveryLookAsksOnlyForExistingPictures)
{
    // The missing-name record is shared, so a name noted by another test in the same process, such
    // as "no-such-picture" below, would otherwise fail this one.
    Artwork::clearMissingNames();
    QWidget stage;
    auto *row = new QHBoxLayout(&stage);
    for (PhotoCategory c : {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream,
                            PhotoCategory::MyAlbums}) {
        // Count 0 and count 3 reach both the empty and the filled looks. For each count the loop
        // adds a menu entry without and with hover, a hovered and a plain name button, and a
        // picture button.
        for (int count : {0, 3}) {
            for (bool selected : {false, true}) {
                auto *entry = new CategoryMenuEntry(c, PhotoCategories::displayName(c), count);
                entry->setIsHover(selected);
                row->addWidget(entry);
            }
            auto *name = new CategoryNameButton(c, PhotoCategories::displayName(c), count);
            name->enteredBtn();
            row->addWidget(name);
            row->addWidget(new CategoryNameButton(c, PhotoCategories::displayName(c), count));
            auto *picture = new CategoryPictureButton(c);
            picture->setCoverAndCount(QImage(), count);
            row->addWidget(picture);
        }
    }
    // Each button is held down, so its pressed picture is asked for, not only its normal one.
    for (const ButtonPictures &p : {ButtonPictures::function("export"), ButtonPictures::move("right-botton"),
                                    ButtonPictures::browse(), ButtonPictures::browse("browse")}) {
        auto *button = new PictureButton(p, QStringLiteral("Title"));
        button->setDown(true);
        row->addWidget(button);
    }
    for (const char *piece : {"default_left", "default_mid", "default_right", "full_left", "full_right", "system", "images"})
        row->addWidget(new StretchedPicture(QString::fromLatin1(piece)));
    row->addWidget(new TiledBackground(QStringLiteral("btm-center")));
    row->addWidget(new FramedPanel);
    PhotoListModel model;
    model.setList(makeRecords(12, 3));
    auto *grid = new PictureGrid;
    grid->setPhotoModel(&model);
    grid->setMinimumSize(846, 300);
    // Selecting every picture makes the grid paint its selection look too.
    grid->selectAll();
    row->addWidget(grid);
    auto *table = new PictureListTable;
    table->setPhotoModel(&model);
    table->setMinimumSize(500, 300);
    row->addWidget(table);
    stage.show();
    // The image is discarded: painting is what makes each widget ask Artwork for its pictures, and
    // any absent name is noted in the record checked next.
    renderOf(stage);
    EXPECT_TRUE(Artwork::missingNames().isEmpty()) << Artwork::missingNames().join(", ").toStdString();
}

TEST(Artwork, AMissingNameIsNotedAndDrawsNothing)
{
    Artwork::clearMissingNames();
    // An unknown name yields a null pixmap rather than a placeholder, and it is noted exactly
    // once.
    EXPECT_TRUE(Artwork::pixmap(QStringLiteral("no-such-picture")).isNull());
    EXPECT_EQ(Artwork::missingNames(), QStringList({"no-such-picture"}));
}

TEST(Artwork, PicturesAreRenderedForTheDevicePixelRatio)
{
    const QPixmap one = Artwork::pixmap(QStringLiteral("select-bor"), 1.0);
    const QPixmap two = Artwork::pixmap(QStringLiteral("select-bor"), 2.0);
    // At ratio 1.0 "select-bor" is 104 by 104 pixels. At 2.0 it has twice the pixels on each side,
    // 208 by 208, and carries ratio 2, so its device-independent size stays 104 by 104 and layouts
    // in logical pixels see no change.
    EXPECT_EQ(one.size(), QSize(104, 104));
    EXPECT_EQ(two.size(), QSize(208, 208));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(104, 104));
    // A ".png" suffix names the same picture as the bare name.
    EXPECT_EQ(Artwork::pixmap(QStringLiteral("tips.png")).size(), Artwork::pixmap(QStringLiteral("tips")).size());
}
