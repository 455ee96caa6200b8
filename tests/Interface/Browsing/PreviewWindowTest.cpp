// The preview window over a simulated demo device: the picture fetched on a
// worker and fitted, zoom and turn, stepping and the film strip, the last
// request winning, closing and departure while a picture loads, and device
// names that must never become paths.

#include "DeviceBoundWindow.h"
#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "WorkingCopy.h"
#include "CategoryView.h"
#include "PictureGrid.h"
#include "PreviewCanvas.h"
#include "PictureButton.h"
#include "PictureListTable.h"
#include "PreviewWindow.h"
#include "PictureFetcher.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"
#include "ThumbnailPlaceholder.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A loaded demo device; `slow` models a link slow enough that a picture is
// still loading when the test acts.
struct DemoDevice {
    // `prepare` may change the written device folder before it is attached.
    explicit DemoDevice(bool slow = false, const std::function<void(const QString &)> &prepare = {})
    {
        DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
        if (slow) {
            options.link.bytesPerSecond = 1000000; // the slowest rate the link models
            options.link.requestLatency = std::chrono::milliseconds(10);
        }
        ok = DeviceGenerator::write(options, dir.file("device"));
        if (!ok)
            return;
        if (prepare)
            prepare(dir.file("device"));
        device = std::make_unique<SimulatedDeviceSession>(dir.file("device"));
        if (!device->record) {
            ok = false;
            return;
        }
        session = std::make_unique<DeviceSession>(device->record);
        bool done = false;
        QObject::connect(session.get(), &DeviceSession::loaded, [&](const DeviceLists &) { done = true; });
        QObject::connect(session.get(), &DeviceSession::failed, [&](const QString &) { done = true; });
        session->load();
        ok = waitUntil([&] { return done; }, 60000) && !session->lists().allPhotos->isEmpty();
    }
    ~DemoDevice()
    {
        session.reset();
        device.reset();
    }
    QString workFolder() const { return WorkingCopy::folder(session->record()); }
    QStringList previewLeftovers() const
    {
        return QDir(workFolder()).entryList({QStringLiteral("preview-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // The still pictures of the whole library, in list order.
    PhotoList stills() const
    {
        PhotoList out = makePhotoList();
        for (const PhotoRecordPtr &p : std::as_const(*session->lists().allPhotos))
            if (p->photoKind != 1)
                out->append(p);
        return out;
    }

    TempDir dir;
    std::unique_ptr<SimulatedDeviceSession> device;
    std::unique_ptr<DeviceSession> session;
    bool ok = false;
};

bool shownAndLoaded(PreviewWindow &w, int ms = 30000)
{
    return waitUntil([&] { return !w.isLoading(); }, ms);
}

void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, Qt::Key(key), mods);
}

} // namespace

TEST(PreviewWindow, FetchesOnTheWorkerFitsAndTurnsByTheRecordsOrientation)
{
    DemoDevice demo;
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    // One picture of each stored orientation the demo device has.
    QList<int> wanted;
    for (int i = 0; i < stills->size(); ++i) {
        const int o = stills->at(i)->photoOrientation;
        if (std::none_of(wanted.begin(), wanted.end(), [&](int j) { return stills->at(j)->photoOrientation == o; }))
            wanted << i;
    }
    ASSERT_GE(wanted.size(), 2) << "the demo device should have turned pictures";
    for (int i : wanted) {
        const PhotoRecordPtr photo = stills->at(i);
        SCOPED_TRACE(photo->photoName.toStdString() + " orientation " + std::to_string(photo->photoOrientation));
        QPointer<PreviewWindow> w = new PreviewWindow(demo.session.get(), stills, photo);
        w->resize(420, 380); // a picture area smaller than the 640 x 480 pictures
        w->show();
        ASSERT_TRUE(shownAndLoaded(*w));
        PreviewCanvas *v = w->pictureView();
        ASSERT_EQ(w->displayedPhoto(), photo) << v->message().toStdString();
        ASSERT_TRUE(v->hasPicture());
        // The full-size picture arrived, at the file's stored size.
        EXPECT_EQ(v->image().size(), v->fullSize());
        // Fitted: inside the area, touching it on one side, turned as its
        // orientation says.
        EXPECT_TRUE(v->isFitted());
        EXPECT_LT(v->level(), 10.0);
        const QSizeF s = v->shownSize();
        EXPECT_LE(s.width(), v->width() + 0.5);
        EXPECT_LE(s.height(), v->height() + 0.5);
        EXPECT_TRUE(std::abs(s.width() - v->width()) < 1.0 || std::abs(s.height() - v->height()) < 1.0);
        const bool quarter = photo->photoOrientation == 6 || photo->photoOrientation == 8;
        const QSize f = v->fullSize();
        EXPECT_EQ(s.width() > s.height(), quarter ? f.height() > f.width() : f.width() > f.height());
        // Nothing is left of the copy, and no file carries the device's name.
        EXPECT_TRUE(demo.previewLeftovers().isEmpty()) << demo.previewLeftovers().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(demo.workFolder() + '/' + photo->photoName));
        w->close();
        ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
    }
}

TEST(PreviewWindow, ZoomAndTurnFollowTheKeysAndStopAtTheirLimits)
{
    DemoDevice demo;
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    PhotoRecordPtr landscape;
    for (const PhotoRecordPtr &p : std::as_const(*stills))
        if (p->photoOrientation <= 1 && !landscape)
            landscape = p;
    ASSERT_TRUE(landscape);
    PreviewWindow w(demo.session.get(), stills, landscape);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(420, 380);
    w.show();
    ASSERT_TRUE(shownAndLoaded(w));
    PreviewCanvas *v = w.pictureView();
    const double fit = v->level();
    ASSERT_LT(fit, 10.0);

    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        std::function<double()> level;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Plus, Qt::NoModifier, [&] { return fit + 0.5; }},
        {Qt::Key_Minus, Qt::NoModifier, [&] { return fit; }},
        {Qt::Key_0, Qt::NoModifier, [] { return 10.0; }},
        {Qt::Key_F, Qt::NoModifier, [&] { return fit; }},
        {Qt::Key_0, Qt::ControlModifier, [] { return 10.0; }},
        {Qt::Key_9, Qt::ControlModifier, [&] { return fit; }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
        press(&w, s.key, s.mods);
        EXPECT_NEAR(v->level(), s.level(), 1e-9);
    }
    // Ctrl+wheel zooms in steps; a plain wheel does not zoom.
    QWheelEvent up(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v, &up);
    EXPECT_NEAR(v->level(), fit + 0.5, 1e-9);
    QWheelEvent plain(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v, &plain);
    EXPECT_NEAR(v->level(), fit + 0.5, 1e-9);

    // Zooming in stops at three times actual size, with the button off.
    for (int i = 0; i < 100; ++i)
        press(&w, Qt::Key_Plus);
    EXPECT_NEAR(v->level(), PreviewCanvas::kMaxLevel, 1e-9);
    EXPECT_FALSE(w.button(PreviewWindow::Tool::ZoomIn)->isEnabled());
    // Zooming out stops before a side falls below 30 points.
    for (int i = 0; i < 100; ++i)
        press(&w, Qt::Key_Minus);
    EXPECT_FALSE(w.button(PreviewWindow::Tool::ZoomOut)->isEnabled());
    EXPECT_TRUE(w.button(PreviewWindow::Tool::ZoomIn)->isEnabled());
    EXPECT_GE(std::min(v->shownSize().width(), v->shownSize().height()), PreviewCanvas::kMinSide - 1e-9);
    EXPECT_LT(std::min(v->shownSize().width(), v->shownSize().height()) * (v->level() - 0.5) / v->level(),
              PreviewCanvas::kMinSide);

    // A turn of the fitted picture fits it again, turned; Shift+R turns back.
    press(&w, Qt::Key_F);
    const QSizeF before = v->shownSize();
    press(&w, Qt::Key_R);
    EXPECT_EQ(v->userTurns(), 1);
    EXPECT_TRUE(v->isFitted());
    EXPECT_LT(v->shownSize().width(), v->shownSize().height()); // the landscape picture stands up
    EXPECT_LE(v->shownSize().height(), v->height() + 0.5);
    press(&w, Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(v->userTurns(), 0);
    EXPECT_NEAR(v->shownSize().width(), before.width(), 1e-6);
    // At actual size a turn keeps the level; the picture itself is never copied.
    const qint64 key = v->image().cacheKey();
    press(&w, Qt::Key_0);
    press(&w, Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(v->userTurns(), 3);
    EXPECT_NEAR(v->level(), 10.0, 1e-9);
    EXPECT_EQ(v->image().cacheKey(), key);

    // Dragging moves the picture only as far as it is larger than the area.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), v->mapToGlobal(QPointF(130, 90)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &move);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(130, 90));
    const double mx = std::max(0.0, (v->shownSize().width() - v->width()) / 2);
    const double my = std::max(0.0, (v->shownSize().height() - v->height()) / 2);
    ASSERT_GT(my, 10.0); // the standing picture is taller than the area
    EXPECT_EQ(v->offset(), QPointF(std::min(30.0, mx), -10));
    press(&w, Qt::Key_F);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move2(QEvent::MouseMove, QPointF(160, 160), v->mapToGlobal(QPointF(160, 160)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &move2);
    EXPECT_EQ(v->offset(), QPointF());
}

TEST(PreviewWindow, StepsWithinTheListAndTheStripFollows)
{
    DemoDevice demo;
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    ASSERT_GE(stills->size(), 20);
    PreviewWindow w(demo.session.get(), stills, stills->first());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(shownAndLoaded(w));

    // At the first picture "previous" is off and Left asks for nothing.
    EXPECT_FALSE(w.button(PreviewWindow::Tool::Previous)->isEnabled());
    EXPECT_TRUE(w.button(PreviewWindow::Tool::Next)->isEnabled());
    const quint64 generation = w.fetcher()->generation();
    press(&w, Qt::Key_Left);
    EXPECT_EQ(w.shownIndex(), 0);
    EXPECT_EQ(w.fetcher()->generation(), generation);
    EXPECT_EQ(w.stripPhotos(), PhotoArray(stills->mid(0, 6)));

    press(&w, Qt::Key_Right);
    ASSERT_TRUE(shownAndLoaded(w));
    EXPECT_EQ(w.displayedPhoto(), stills->at(1));

    // In the middle the strip holds five pictures each side, the shown one checked.
    w.showIndex(10);
    ASSERT_TRUE(shownAndLoaded(w));
    EXPECT_EQ(w.stripPhotos(), PhotoArray(stills->mid(5, 11)));
    ASSERT_EQ(w.stripTiles().size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(w.stripTiles()[i]->isChecked(), i == 5) << i;
    // A tile shows its picture.
    w.stripTiles()[8]->click();
    ASSERT_TRUE(shownAndLoaded(w));
    EXPECT_EQ(w.shownIndex(), 13);
    EXPECT_EQ(w.displayedPhoto(), stills->at(13));

    // At the last picture "next" is off and Right asks for nothing.
    const int last = stills->size() - 1;
    w.showIndex(last);
    ASSERT_TRUE(shownAndLoaded(w));
    EXPECT_FALSE(w.button(PreviewWindow::Tool::Next)->isEnabled());
    EXPECT_TRUE(w.button(PreviewWindow::Tool::Previous)->isEnabled());
    const quint64 atEnd = w.fetcher()->generation();
    press(&w, Qt::Key_Right);
    EXPECT_EQ(w.shownIndex(), last);
    EXPECT_EQ(w.fetcher()->generation(), atEnd);
    EXPECT_EQ(w.stripPhotos(), PhotoArray(stills->mid(last - 5, 6)));
}

// The film strip shows a tile for every picture: the loading look while a
// thumbnail is on its way, the no-picture look for a picture that has none
// (here: no device thumbnails and pictures that do not decode), never a gap.
TEST(PreviewWindow, FilmStripTilesShowLoadingAndThenNoPicture)
{
    DemoDevice demo(false, [](const QString &folder) {
        QDir(folder + "/Media/PhotoData/Thumbnails").removeRecursively();
        QDirIterator it(folder + "/Media", {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write("\xFF\xD8\xFF no picture here");
        }
    });
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    PreviewWindow w(demo.session.get(), stills, stills->at(5));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const QColor glyph = ThumbnailPlaceholder::glyphColour(w.palette());
    const auto look = [&](int tile) {
        const QImage icon = w.stripTiles()[tile]->icon().pixmap(QSize(66, 66)).toImage();
        int opaque = 0, glyphs = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                opaque += c.alpha() == 255;
                glyphs += c.alpha() == 255 && std::abs(c.red() - glyph.red()) + std::abs(c.green() - glyph.green()) +
                                                      std::abs(c.blue() - glyph.blue()) < 12;
            }
        return std::pair{opaque, glyphs};
    };
    ASSERT_EQ(w.stripTiles().size(), 11);
    for (int i = 0; i < 11; ++i) {
        const auto [opaque, glyphs] = look(i);
        EXPECT_GT(opaque, 66 * 66 / 2) << i; // a tile, not a gap
        EXPECT_EQ(glyphs, 0) << i;
    }
    w.show();
    ASSERT_TRUE(waitUntil([&] { return demo.session->thumbnails()->pendingCount() == 0; }, 30000));
    QCoreApplication::processEvents();
    for (int i = 0; i < 11; ++i)
        EXPECT_GT(look(i).second, 20) << i;
}

TEST(PreviewWindow, RapidStepsShowOnlyTheLastPictureAskedFor)
{
    DemoDevice demo(/*slow=*/true);
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    PreviewWindow w(demo.session.get(), stills, stills->first());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QList<PhotoRecordPtr> shown;
    QObject::connect(&w, &PreviewWindow::pictureShown, [&](const PhotoRecordPtr &p) { shown << p; });
    w.show();
    for (int i = 0; i < 5; ++i)
        press(&w, Qt::Key_Right);
    ASSERT_TRUE(shownAndLoaded(w, 60000));
    // Settle: anything still on its way would arrive now.
    QTest::qWait(300);
    EXPECT_EQ(w.shownIndex(), 5);
    EXPECT_EQ(w.displayedPhoto(), stills->at(5));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), stills->at(5));
    // The requests passed over were dropped before they reached the device.
    EXPECT_LE(w.fetcher()->copyCount(), 3);
}

TEST(PreviewWindow, ClosingWhileAPictureLoadsLeavesNothingBehind)
{
    DemoDevice demo(/*slow=*/true);
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    QPointer<PreviewWindow> w = new PreviewWindow(demo.session.get(), stills, stills->first());
    w->show();
    ASSERT_TRUE(w->isLoading());
    w->close();
    ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
    QTest::qWait(500);
    EXPECT_TRUE(demo.previewLeftovers().isEmpty());
    // The session goes on serving other windows.
    PreviewWindow again(demo.session.get(), stills, stills->at(1));
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    ASSERT_TRUE(shownAndLoaded(again, 60000));
    EXPECT_EQ(again.displayedPhoto(), stills->at(1));
}

TEST(PreviewWindow, DepartureWhileAPictureLoadsClosesTheWindow)
{
    DemoDevice demo(/*slow=*/true);
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    QPointer<PreviewWindow> w = new PreviewWindow(demo.session.get(), stills, stills->first());
    w->show();
    ASSERT_TRUE(w->isLoading());
    SimulatedDeviceHub::instance().detach(demo.device->device);
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }, 30000));
    QTest::qWait(300);
}

TEST(PreviewWindow, ClosesWhenDeviceWindowsAreToldTheDeviceLeft)
{
    DemoDevice demo;
    ASSERT_TRUE(demo.ok);
    const PhotoList stills = demo.stills();
    QPointer<PreviewWindow> w = new PreviewWindow(demo.session.get(), stills, stills->first());
    w->show();
    DeviceBoundWindow::tellAllDeviceLeft();
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
}

TEST(PreviewWindow, DeviceNamesThatLeaveTheirFolderAreRefusedAndTouchNothing)
{
    DemoDevice demo;
    ASSERT_TRUE(demo.ok);
    const PhotoRecordPtr original = demo.stills()->first();
    // A file just outside the device's folder, where "../" names would land.
    const QString outside = QDir(demo.workFolder() + "/..").absoluteFilePath("outside.JPG");
    struct Case {
        const char *name;
        const char *path;
    };
    for (const Case &c : {Case{"../outside.JPG", nullptr}, Case{"outside.JPG", "../../.."}, Case{"", nullptr},
                          Case{"a/b.JPG", nullptr}}) {
        SCOPED_TRACE(std::string(c.name) + " in " + (c.path ? c.path : original->photoPath.toStdString()));
        {
            QFile f(outside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        auto hostile = std::make_shared<PhotoRecord>(*original);
        hostile->photoName = QString::fromUtf8(c.name);
        if (c.path)
            hostile->photoPath = QString::fromUtf8(c.path);
        PhotoList list = makePhotoList();
        list->append(hostile);
        PreviewWindow w(demo.session.get(), list, hostile);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        ASSERT_TRUE(shownAndLoaded(w));
        EXPECT_FALSE(w.pictureView()->hasPicture());
        EXPECT_FALSE(w.pictureView()->message().isEmpty());
        EXPECT_EQ(w.fetcher()->copyCount(), 0);
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep"));
    }
    QFile::remove(outside);
}

TEST(CategoryViewPreview, EnterAndDoubleClickAskForThePictureInBothModes)
{
    const PhotoList list = makeRecords(12);
    for (bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        CategoryView view(PhotoCategory::CameraRoll, "Camera Roll", nullptr, list, grid);
        view.resize(900, 600);
        view.show();
        QSignalSpy asked(&view, &CategoryView::previewRequested);
        QAbstractItemView *items = grid ? static_cast<QAbstractItemView *>(view.gridView())
                                        : static_cast<QAbstractItemView *>(view.tableView());
        const QModelIndex third = items->model()->index(2, 0);
        items->setCurrentIndex(third);
        items->setFocus();
        QTest::keyClick(items, Qt::Key_Return);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.takeFirst().at(0).value<PhotoRecordPtr>(), list->at(2));
        const QModelIndex fifth = items->model()->index(4, 0);
        doubleClick(items->viewport(), items->visualRect(fifth).center(), true);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.takeFirst().at(0).value<PhotoRecordPtr>(), list->at(4));
    }
}
