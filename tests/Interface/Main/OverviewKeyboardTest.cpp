// The overview from the keyboard: the Tab order, the focus ring on every
// stop, the arrows between cards, names and strip, Enter and Space, the
// focus coming back after the wait window, a dialog and the preview; and
// what the overview's controls tell assistive tools.

#include "FocusRing.h"
#include "Localization.h"
#include "CategoryNameButton.h"
#include "CategoryPictureButton.h"
#include "PictureButton.h"
#include "PreviewWindow.h"
#include "StripPicture.h"
#include "OverviewWindow.h"
#include "PictureEditFlows.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr PhotoCategory kCategories[] = {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary,
                                         PhotoCategory::PhotoStream, PhotoCategory::MyAlbums};

QWidget *focused()
{
    return QApplication::focusWidget();
}

void press(int key)
{
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), Qt::Key(key));
}

// What an X server without a window manager does when the active window
// closes: no window is active. The offscreen platform keeps an active
// window, so it is told; under a real server it happens by itself.
void leaveNoWindowActive()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setActiveWindow(nullptr);
}

// An overview of the demo device in an active main window, the focus on
// the view itself (as after it opens).
struct Keyboard {
    Keyboard() : f(DeviceOptions::demo(QStringLiteral("8.3")), QSize(1000, 680), QStringLiteral("KEYBOARD"))
    {
        if (!f.window)
            return;
        f.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
        settleLayouts();
        if (o())
            o()->setFocus(Qt::OtherFocusReason);
    }
    DeviceOverview *o() const { return f.overview(); }
    OverviewWindow f;
};

QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nobody");
    const QString accessible = w->accessibleName();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + accessible;
}

// The ring of `w` shows, has room inside its parent and is drawn in the
// palette's highlight colour.
void expectRing(QWidget *w)
{
    FocusRing *ring = FocusRing::of(w);
    ASSERT_NE(ring, nullptr) << qPrintable(nameOf(w)) << " has no focus ring";
    EXPECT_TRUE(ring->isVisible()) << qPrintable(nameOf(w));
    EXPECT_TRUE(ring->geometry().contains(w->geometry())) << qPrintable(nameOf(w));
    EXPECT_TRUE(ring->parentWidget()->rect().contains(ring->geometry()))
        << qPrintable(nameOf(w)) << "'s ring is cut by its parent";
    const QColor highlight = w->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(ring->colour(), highlight);
    // Drawn: the middle of the ring's top edge has the colour on screen.
    const QImage shot = w->window()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QPoint top = ring->mapTo(w->window(), QPoint(ring->width() / 2, 1));
    const QColor seen = shot.pixelColor(int(top.x() * ratio), int(top.y() * ratio));
    EXPECT_LE(std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                  std::abs(seen.blue() - highlight.blue()),
              40)
        << qPrintable(nameOf(w)) << ": the ring's edge shows " << qPrintable(seen.name()) << ", not "
        << qPrintable(highlight.name());
}

} // namespace

TEST(OverviewKeyboard, TabGoesFromTheTopBandOverEachCardAndNameToTheStripWithARingOnEveryStop)
{
    Keyboard k;
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = k.o();
    using F = DeviceOverview::Function;
    QList<QWidget *> expected = {o->functionButton(F::Refresh), o->functionButton(F::Import),
                                 o->functionButton(F::Export)};
    for (PhotoCategory c : kCategories)
        expected << o->pictureButton(c) << o->nameButton(c);
    // The previous-page button is off on the first page.
    ASSERT_FALSE(o->leftMoveButton()->isEnabled());
    for (int i = 0; i < o->pages().size(); ++i)
        expected << o->stripViews().at(i);
    expected << o->rightMoveButton();

    for (QWidget *next : expected) {
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), next) << "expected " << qPrintable(nameOf(next)) << ", got " << qPrintable(nameOf(focused()));
        expectRing(next);
    }
    // Backwards, the ring leaves the control that lost the focus.
    QWidget *last = focused();
    QTest::keyClick(last, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), expected.at(expected.size() - 2));
    ASSERT_NE(FocusRing::of(last), nullptr);
    EXPECT_FALSE(FocusRing::of(last)->isVisible());
}

TEST(OverviewKeyboard, ArrowsMoveBetweenCardsNamesAndStripAndTurnTheStripsPages)
{
    Keyboard k;
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = k.o();
    o->pictureButton(PhotoCategory::CameraRoll)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), o->pictureButton(PhotoCategory::PhotoLibrary));
    press(Qt::Key_Left);
    press(Qt::Key_Left); // nothing further left
    EXPECT_EQ(focused(), o->pictureButton(PhotoCategory::CameraRoll));
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), o->nameButton(PhotoCategory::CameraRoll));
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), o->nameButton(PhotoCategory::PhotoLibrary));
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), o->pictureButton(PhotoCategory::PhotoLibrary));

    // Down from a name: the strip picture nearest below it.
    QWidget *name = o->nameButton(PhotoCategory::CameraRoll);
    name->setFocus(Qt::TabFocusReason);
    const int x = name->mapTo(o, name->rect().center()).x();
    const int per = o->pages().perPage();
    int nearest = 0;
    for (int i = 0; i < per; ++i) {
        auto distance = [&](int at) {
            QWidget *v = o->stripViews().at(at);
            return std::abs(v->mapTo(o, v->rect().center()).x() - x);
        };
        if (distance(i) < distance(nearest))
            nearest = i;
    }
    press(Qt::Key_Down);
    auto *view = qobject_cast<StripPicture *>(focused());
    ASSERT_NE(view, nullptr) << qPrintable(nameOf(focused()));
    EXPECT_EQ(view, o->stripViews().at(nearest));
    expectRing(view);

    // Right along the page, and on over its end to the next page's first.
    for (int i = nearest + 1; i < per; ++i)
        press(Qt::Key_Right);
    EXPECT_EQ(focused(), o->stripViews().at(per - 1));
    const PhotoRecordPtr lastOfFirst = o->stripViews().at(per - 1)->photo();
    press(Qt::Key_Right);
    EXPECT_EQ(o->pageUpText(), QStringLiteral("2"));
    EXPECT_EQ(focused(), o->stripViews().first());
    // And back: the first page's last picture again.
    press(Qt::Key_Left);
    EXPECT_EQ(o->pageUpText(), QStringLiteral("1"));
    EXPECT_EQ(focused(), o->stripViews().at(per - 1));
    EXPECT_EQ(o->stripViews().at(per - 1)->photo(), lastOfFirst);
    // Up from the strip reaches the names.
    press(Qt::Key_Up);
    EXPECT_NE(qobject_cast<CategoryNameButton *>(focused()), nullptr) << qPrintable(nameOf(focused()));
}

TEST(OverviewKeyboard, EnterOpensACategoryAndSpaceAPicturesPreviewAfterWhichTheFocusIsBack)
{
    Keyboard k;
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = k.o();
    QSignalSpy asked(o, &DeviceOverview::categoryRequested);
    o->pictureButton(PhotoCategory::PhotoLibrary)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<PhotoCategory>(), PhotoCategory::PhotoLibrary);
    o->nameButton(PhotoCategory::CameraRoll)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(1).at(0).value<PhotoCategory>(), PhotoCategory::CameraRoll);
    // The window opens the browser on it; back to the overview.
    ASSERT_TRUE(spinUntil([&] { return k.f.window->currentView() == MainWindow::View::Browser; }));
    k.f.window->showConnectView();

    StripPicture *still = nullptr;
    for (int i = 0; i < o->pages().size() && !still; ++i)
        if (o->stripViews().at(i)->photo()->photoKind != 1)
            still = o->stripViews().at(i);
    ASSERT_NE(still, nullptr);
    still->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QPointer<PreviewWindow> preview = o->previewWindow();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview->shownPhoto(), still->photo());
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview.data()));
    preview->close();
    // As on an X display without a window manager: the focus goes to no
    // window when the preview closes (a real X server does that itself).
    leaveNoWindowActive();
    EXPECT_TRUE(spinUntil([&] { return focused() == still; })) << qPrintable(nameOf(focused()));
    EXPECT_TRUE(k.f.window->isActiveWindow());
}

TEST(OverviewKeyboard, TheFocusComesBackAfterTheRefreshAndTheExportDialog)
{
    Keyboard k;
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = k.o();
    using F = DeviceOverview::Function;

    // The refresh disables the view (which takes the focus away) under the
    // wait window.
    PictureButton *refresh = o->functionButton(F::Refresh);
    refresh->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_TRUE(o->isUpdating());
    ASSERT_TRUE(spinUntil([&] { return !o->isUpdating(); }, 20000));
    EXPECT_TRUE(spinUntil([&] { return focused() == refresh; })) << qPrintable(nameOf(focused()));
    expectRing(refresh);

    // The export dialog, opened by the window over the view.
    PictureButton *exporting = o->functionButton(F::Export);
    exporting->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QPointer<QDialog> dialog = k.f.window->flows()->questionDialog();
    ASSERT_FALSE(dialog.isNull());
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data()));
    dialog->reject();
    leaveNoWindowActive(); // the focus went to no window
    EXPECT_TRUE(spinUntil([&] { return focused() == exporting; })) << qPrintable(nameOf(focused()));
    EXPECT_TRUE(k.f.window->isActiveWindow());
}

TEST(OverviewAccessibility, CardsStripMoveButtonsCapacityAndFunctionsAreNamedAndDescribed)
{
    Keyboard k;
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = k.o();
    auto text = [](QWidget *w, QAccessible::Text which) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(which) : QString();
    };
    const DeviceLists &lists = k.f.window->session()->lists();
    for (PhotoCategory c : kCategories) {
        SCOPED_TRACE(int(c));
        const QString pictures = Localization::text("Overview_Access_Pictures")
                                     .arg(PhotoCategories::listOf(lists, c) ? PhotoCategories::listOf(lists, c)->size() : 0);
        for (QWidget *w : {static_cast<QWidget *>(o->pictureButton(c)), static_cast<QWidget *>(o->nameButton(c))}) {
            EXPECT_EQ(text(w, QAccessible::Name), PhotoCategories::displayName(c));
            EXPECT_EQ(text(w, QAccessible::Description), pictures);
        }
    }
    // A strip picture: its name, and where it stands among all pictures.
    StripPicture *second = o->stripViews().at(1);
    EXPECT_EQ(text(second, QAccessible::Name), second->photo()->photoName);
    EXPECT_EQ(text(second, QAccessible::Description),
              Localization::text(second->photo()->photoKind == 1 ? "Overview_Access_Video" : "Overview_Access_Picture")
                  .arg(2)
                  .arg(lists.allPhotos->size()));
    o->rightMove();
    EXPECT_EQ(text(o->stripViews().at(0), QAccessible::Name), lists.allPhotos->at(o->pages().first())->photoName);
    EXPECT_EQ(text(o->rightMoveButton(), QAccessible::Name), Localization::text("DeviceOptions_Page_Next"));
    EXPECT_EQ(text(o->leftMoveButton(), QAccessible::Name), Localization::text("DeviceOptions_Page_Previous"));
    EXPECT_EQ(text(o->leftMoveButton(), QAccessible::Description),
              Localization::text("Overview_Access_Page").arg(2).arg(o->pages().pageCount()));
    // The capacity bar reads its figures.
    EXPECT_EQ(text(o->barTrack(), QAccessible::Name), Localization::text("DeviceOptions_DeviceBaseInfo_Capacity"));
    const QString capacity = text(o->barTrack(), QAccessible::Description);
    using Figure = DeviceOverview::Figure;
    for (Figure figure : {Figure::Total, Figure::Other, Figure::Photo, Figure::Free})
        EXPECT_TRUE(capacity.contains(o->figureText(figure))) << qPrintable(capacity);
    using F = DeviceOverview::Function;
    for (F f : {F::Refresh, F::Import, F::Export}) {
        EXPECT_FALSE(text(o->functionButton(f), QAccessible::Name).isEmpty());
        EXPECT_FALSE(text(o->functionButton(f), QAccessible::Description).isEmpty());
    }
}
