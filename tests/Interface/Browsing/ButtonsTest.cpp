/*
 * Checks how the buttons look and answer the pointer. It covers the picture names and title
 * colours of PictureButton, CategoryMenuEntry and CategoryNameButton through hover, press,
 * disabling and counts. It also covers the rise and drop of CategoryPictureButton with its shadow,
 * and OverviewBackground passing pointer positions to its categories. Events and calls are sent
 * directly instead of moving a real pointer. Animations are shortened with setDurationScale and
 * awaited with waitUntil.
 */
#include "InterfaceStyle.h"
#include "CategoryNameButton.h"
#include "OverviewBackground.h"
#include "CategoryPictureButton.h"
#include "PictureButton.h"
#include "CategoryMenuEntry.h"
#include "WidgetTestSupport.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sends an enter or a leave event straight to the widget, so its hover state changes without a
// real pointer over a shown window.
void hover(QWidget &w, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &leave);
    }
}

} // namespace

TEST(ImageButton, PicturesFollowHoverPressAndDisabledForEveryMember)
{
    struct Case {
        const char *what;
        ButtonPictures pictures;
        const char *normal, *hovered, *pressed, *disabled;
    };
    // Each case lists the expected picture for the normal, hovered, pressed and disabled states. A
    // move set shows its normal picture on hover and its "-hover" picture when pressed. The browse
    // toggle set uses "-no", "-on" and "-down" instead.
    const Case cases[] = {
        {"function", ButtonPictures::function("export"), "export", "export-hover", "export-click", "export"},
        {"back", ButtonPictures::back("back"), "back", "back-hover", "back-click", "back"},
        {"move (no hover picture)", ButtonPictures::move("left-botton"), "left-botton", "left-botton",
         "left-botton-hover", "left-botton"},
        {"browse", ButtonPictures::browse(), "browse", "browse-hover", "browse-click", "browse"},
        {"browse toggle", ButtonPictures::browse("browse"), "browse-no", "browse-on", "browse-down", "browse-no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PictureButton button(c.pictures, QStringLiteral("Export"));
        EXPECT_EQ(button.currentPictureName(), c.normal);
        EXPECT_EQ(button.currentTitleColour(), InterfaceStyle::titleColour(button.palette()));
        hover(button, true);
        EXPECT_EQ(button.currentPictureName(), c.hovered);
        EXPECT_EQ(button.currentTitleColour(), InterfaceStyle::activeTitleColour(button.palette()));
        button.setDown(true);
        EXPECT_EQ(button.currentPictureName(), c.pressed);
        // Release and leave come before disabling, so the disabled check starts from the normal
        // state. The hover sent afterwards shows that a disabled button keeps its normal picture.
        button.setDown(false);
        hover(button, false);
        EXPECT_EQ(button.currentPictureName(), c.normal);
        button.setEnabled(false);
        hover(button, true);
        EXPECT_EQ(button.currentPictureName(), c.disabled) << "no hover look while disabled";
    }
}

TEST(ListButton, EmptyCategoriesLookDisabledOnlyWhereTheyCannotOpen)
{
    struct Case {
        PhotoCategory category;
        int count;
        bool selected;
        const char *picture;
        std::function<QColor(const QPalette &)> colour;
    };
    const auto empty = &InterfaceStyle::emptyColour;
    const auto title = &InterfaceStyle::titleColour;
    // Wraps a category's fixed colour in a function of the palette, so it fits the same
    // std::function as the palette-based InterfaceStyle colours.
    const auto category = [](PhotoCategory c) { return [c](const QPalette &) { return PhotoCategories::colour(c); }; };
    // Only empty Photo Stream and empty Camera Roll take the "-no" picture and the empty colour.
    // Empty Photo Library and My Albums keep their normal look. Any selected entry takes its hover
    // picture and category colour whatever its count.
    const Case cases[] = {
        {PhotoCategory::PhotoStream, 0, false, "menu-photo-stream-no", empty},
        {PhotoCategory::CameraRoll, 0, false, "menu-camera-roll-no", empty},
        {PhotoCategory::PhotoLibrary, 0, false, "menu-photo-library", title},
        {PhotoCategory::MyAlbums, 0, false, "menu-albums", title},
        {PhotoCategory::CameraRoll, 4, false, "menu-camera-roll", title},
        {PhotoCategory::CameraRoll, 4, true, "menu-camera-roll-hover", category(PhotoCategory::CameraRoll)},
        {PhotoCategory::PhotoLibrary, 0, true, "menu-photo-library-hover", category(PhotoCategory::PhotoLibrary)},
        {PhotoCategory::PhotoStream, 2, true, "menu-photo-stream-hover", category(PhotoCategory::PhotoStream)},
        {PhotoCategory::MyAlbums, 3, true, "menu-albums-hover", category(PhotoCategory::MyAlbums)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        // The displayed name plays no part (it is localized).
        CategoryMenuEntry entry(c.category, QStringLiteral("Anything"), c.count);
        entry.setIsHover(c.selected);
        EXPECT_EQ(entry.currentPictureName(), c.picture);
        EXPECT_EQ(entry.currentTextColour(), c.colour(entry.palette()));
    }
}

TEST(ListButton, APressSendsTheActionAtOnce)
{
    CategoryMenuEntry entry(PhotoCategory::CameraRoll, QStringLiteral("Camera Roll"), 3);
    QSignalSpy clicked(&entry, &QAbstractButton::clicked);
    // The clicked signal comes on the press itself, and the release adds none.
    QTest::mousePress(&entry, Qt::LeftButton, {}, QPoint(70, 50));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseRelease(&entry, Qt::LeftButton, {}, QPoint(70, 50));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(AlbumNameButton, ActivityComesFromTheCategoryNotTheDisplayedName)
{
    // "Fototeca" is what a translation might show for the Photo Library.
    CategoryNameButton library(PhotoCategory::PhotoLibrary, QStringLiteral("Fototeca"), 0);
    EXPECT_TRUE(library.isActive());
    EXPECT_EQ(library.currentPictureName(), "photo-library-ico.png");
    EXPECT_EQ(library.currentTitleColour(), InterfaceStyle::nameColour(library.palette()));
    library.enteredBtn();
    EXPECT_EQ(library.currentPictureName(), "photo-library-hover.png");
    EXPECT_EQ(library.currentTitleColour(), PhotoCategories::colour(PhotoCategory::PhotoLibrary));
    library.exitBtn();
    EXPECT_EQ(library.currentPictureName(), "photo-library-ico.png");

    // A Camera Roll button showing the name "Photo Library" is still inactive at count 0, because
    // activity comes from the category.
    CategoryNameButton camera(PhotoCategory::CameraRoll, QStringLiteral("Photo Library"), 0);
    EXPECT_FALSE(camera.isActive());
    EXPECT_EQ(camera.currentPictureName(), "camera-roll-default.png");
    EXPECT_EQ(camera.currentTitleColour(), InterfaceStyle::inactiveNameColour(camera.palette()));
    camera.enteredBtn();
    EXPECT_FALSE(camera.isHovered()) << "an inactive name button ignores hover";
    // Hover was ignored while the count was 0. Once the count is 5 the button is active, and the
    // same call now gives the hover picture.
    camera.setCount(5);
    camera.enteredBtn();
    EXPECT_EQ(camera.currentPictureName(), "camera-roll-hover.png");
}

namespace {

// Places the button at (100, 100) above a shadow strip 150 wide. The tests below show the shadow
// narrowing while the button is raised and widening again when it drops.
struct RisingFixture {
    explicit RisingFixture(PhotoCategory category, int count) : button(new CategoryPictureButton(category, &stage))
    {
        stage.resize(400, 300);
        shadow = new QWidget(&stage);
        shadow->setGeometry(100, 230, 150, 16);
        button->move(100, 100);
        button->setCoverAndCount(QImage(), count);
        button->settle(shadow);
        button->setDurationScale(0.25); // 50 ms up, about 38 ms down
        stage.show();
    }
    bool waitStill() { return waitUntil([this] { return !button->isAnimating(); }); }
    QWidget stage;
    CategoryPictureButton *button;
    QWidget *shadow = nullptr;
};

} // namespace

TEST(CategoryPictureButton, RisesAndDropsAndDropsAMoveAskedWhileAnimating)
{
    RisingFixture f(PhotoCategory::PhotoStream, 3);
    f.button->excuteWhenMouseEntered();
    EXPECT_TRUE(f.button->isRaised());
    EXPECT_TRUE(f.button->isAnimating());
    // Leaving while it still rises is dropped: it stays raised.
    f.button->excuteWhenMouseExisted();
    EXPECT_TRUE(f.button->isRaised());
    ASSERT_TRUE(f.waitStill());
    // Raised means 15 pixels up, from y 100 to 85. The shadow narrows by 10 on each side: x 100
    // becomes 110 and the width 150 becomes 130.
    EXPECT_EQ(f.button->pos(), QPoint(100, 85));
    EXPECT_EQ(f.shadow->geometry(), QRect(110, 230, 130, 16));
    // The next pointer report after the rise drops it.
    f.button->excuteWhenMouseExisted();
    EXPECT_FALSE(f.button->isRaised());
    ASSERT_TRUE(f.waitStill());
    EXPECT_EQ(f.button->pos(), QPoint(100, 100));
    EXPECT_EQ(f.shadow->geometry(), QRect(100, 230, 150, 16));
    // Entering twice rises once.
    f.button->excuteWhenMouseEntered();
    ASSERT_TRUE(f.waitStill());
    // A second enter while already raised starts no new animation and leaves the position
    // unchanged.
    f.button->excuteWhenMouseEntered();
    EXPECT_FALSE(f.button->isAnimating());
    EXPECT_EQ(f.button->pos(), QPoint(100, 85));
}

TEST(CategoryPictureButton, EmptyCameraRollNeitherRisesNorClicksButEmptyLibraryDoes)
{
    RisingFixture camera(PhotoCategory::CameraRoll, 0);
    QSignalSpy cameraClicks(camera.button, &QAbstractButton::clicked);
    camera.button->excuteWhenMouseEntered();
    EXPECT_FALSE(camera.button->isRaised());
    // An empty Camera Roll shows the "default_album" frame. It neither rises nor gives a click on
    // a press.
    EXPECT_EQ(camera.button->framePictureName(), "default_album");
    QTest::mousePress(camera.button, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(cameraClicks.count(), 0);

    RisingFixture library(PhotoCategory::PhotoLibrary, 0);
    QSignalSpy libraryClicks(library.button, &QAbstractButton::clicked);
    library.button->excuteWhenMouseEntered();
    EXPECT_TRUE(library.button->isRaised());
    // An empty Photo Library still rises, and a press alone gives its click.
    QTest::mousePress(library.button, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(libraryClicks.count(), 1);
}

TEST(BackGroundView, RelaysThePointerToEveryCategory)
{
    OverviewBackground background;
    background.resize(600, 300);
    auto *areaA = new QWidget(&background);
    areaA->setGeometry(0, 0, 200, 200);
    auto *areaB = new QWidget(&background);
    areaB->setGeometry(300, 0, 200, 200);
    auto *pictureA = new CategoryPictureButton(PhotoCategory::PhotoLibrary, &background);
    auto *pictureB = new CategoryPictureButton(PhotoCategory::MyAlbums, &background);
    pictureA->setDurationScale(0.05);
    pictureB->setDurationScale(0.05);
    // Both pictures are settled without a shadow widget, the form used when the shadow plays no
    // part.
    pictureA->settle();
    pictureB->settle();
    auto *nameA = new CategoryNameButton(PhotoCategory::PhotoLibrary, QStringLiteral("Photo Library"), 2, &background);
    auto *nameB = new CategoryNameButton(PhotoCategory::MyAlbums, QStringLiteral("My Albums"), 2, &background);
    background.addCategory(areaA, pictureA, nameA);
    background.addCategory(areaB, pictureB, nameB);

    // (50, 50) lies in area A only, so A's picture rises and its name is hovered while B's stay
    // down.
    background.relayPointer(QPoint(50, 50));
    EXPECT_TRUE(pictureA->isRaised());
    EXPECT_TRUE(nameA->isHovered());
    EXPECT_FALSE(pictureB->isRaised());
    EXPECT_FALSE(nameB->isHovered());
    // The rise must end first, since the earlier test shows a drop asked for while animating is
    // ignored. Without this wait, A would stay raised after the pointer moves to area B.
    ASSERT_TRUE(waitUntil([&] { return !pictureA->isAnimating(); }));
    background.relayPointer(QPoint(350, 50));
    EXPECT_FALSE(pictureA->isRaised());
    EXPECT_FALSE(nameA->isHovered());
    EXPECT_TRUE(pictureB->isRaised());
    EXPECT_TRUE(nameB->isHovered());
}
