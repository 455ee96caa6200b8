// A thumbnail on its way and a picture that has none look different wherever
// a thumbnail is painted, at scale 1 and 2; the state comes from the loader
// through the list model, and album covers that never come say so.

#include "ListRowDelegate.h"
#include "AlbumCardTile.h"
#include "CategoryPictureButton.h"
#include "AlbumsView.h"
#include "AlbumCard.h"
#include "PhotoListModel.h"
#include "PictureTileDelegate.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"
#include "ThumbnailPlaceholder.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The device keeps no thumbnail of any picture, and none can be made.
class NothingFetcher : public ThumbnailFetcher {
public:
    QString fetch(const PhotoRecordPtr &photo) override { return photo->thumbPath = QString(); }
};

std::unique_ptr<ThumbnailLoader> nothingLoader()
{
    return std::make_unique<ThumbnailLoader>([](const PhotoRecord &p) { return QStringLiteral("key%1").arg(p.photoZpk); },
                                             [] { return std::make_unique<NothingFetcher>(); }, 1);
}

// Pixels within a small distance of the no-picture glyph's colour.
int glyphPixels(const QImage &image)
{
    const QColor glyph = ThumbnailPlaceholder::glyphColour(QApplication::palette());
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - glyph.red()) + std::abs(c.green() - glyph.green()) +
                         std::abs(c.blue() - glyph.blue()) <
                 12;
        }
    return n;
}

// `paint` drawn into an image of `size` points at `ratio` pixels per point.
QImage painted(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}

QImage widgetPainted(QWidget &widget, qreal ratio)
{
    return painted(widget.size(), ratio, [&](QPainter &p) { widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren); });
}

} // namespace

TEST(ThumbnailLooks, LoadingAndNoPictureDifferWhereverAThumbnailIsPainted)
{
    // Record 1 is still on its way (asked for, not delivered); record 2 is
    // known to have no thumbnail.
    auto loader = nothingLoader();
    const PhotoList records = makeRecords(2);
    PhotoListModel model;
    model.setThumbnailLoader(loader.get());
    model.setList(records);
    loader->request(records->at(1));
    ASSERT_TRUE(waitUntil([&] { return model.thumbnailState(1) == ThumbnailState::Missing; }));
    EXPECT_TRUE(model.thumbnail(0).isNull());
    EXPECT_EQ(ThumbnailState(model.index(0, 0).data(PhotoListModel::ThumbnailStateRole).toInt()),
              ThumbnailState::Loading);

    PictureTileDelegate tiles;
    ListRowDelegate rows;
    CategoryPictureButton cover(PhotoCategory::CameraRoll);
    AlbumCardTile album(20, 1550, 3);

    struct Place {
        const char *name;
        std::function<QImage(bool missing, qreal ratio)> render;
    };
    const Place places[] = {
        {"grid tile",
         [&](bool missing, qreal ratio) {
             return painted(QSize(104, 104), ratio, [&](QPainter &p) {
                 QStyleOptionViewItem option;
                 option.rect = QRect(0, 0, 104, 104);
                 option.palette = QApplication::palette();
                 tiles.paint(&p, option, model.index(missing ? 1 : 0, 0));
             });
         }},
        {"list row",
         [&](bool missing, qreal ratio) {
             return painted(QSize(60, 40), ratio, [&](QPainter &p) {
                 QStyleOptionViewItem option;
                 option.rect = QRect(0, 0, 60, 40);
                 option.palette = QApplication::palette();
                 rows.paint(&p, option, model.index(missing ? 1 : 0, PhotoListModel::ImageColumn));
             });
         }},
        {"category cover",
         [&](bool missing, qreal ratio) {
             cover.setCoverAndCount(QImage(), 3, missing ? ThumbnailState::Missing : ThumbnailState::Loading);
             return widgetPainted(cover, ratio);
         }},
        {"album cover",
         [&](bool missing, qreal ratio) {
             album.setCover(QImage(), missing ? ThumbnailState::Missing : ThumbnailState::Loading);
             return widgetPainted(album, ratio);
         }},
    };
    for (const Place &place : places) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(place.name) + " at scale " + std::to_string(int(ratio)));
            const QImage loading = place.render(false, ratio);
            const QImage missing = place.render(true, ratio);
            EXPECT_NE(loading, missing);
            // The glyph is there only for the picture that has none, drawn
            // at the screen's pixel ratio (so it has that many more pixels).
            EXPECT_GT(glyphPixels(missing) - glyphPixels(loading), int(20 * ratio * ratio));
        }
    }
}

TEST(ThumbnailLooks, AnAlbumCoverThatNeverComesShowsNoPicture)
{
    auto loader = nothingLoader();
    const PhotoList all = makeRecords(4);
    PhotoList albums = makePhotoList();
    for (const int key : {20, 21}) {
        auto a = std::make_shared<PhotoRecord>();
        a->albumZpk = key;
        a->albumKind = 1550;
        a->albumTitle = QStringLiteral("Album %1").arg(key);
        albums->append(a);
    }
    QMap<int, PhotoList> members;
    members.insert(20, makePhotoList());
    members[20]->append({all->at(0), all->at(1)});
    members.insert(21, makePhotoList());
    members[21]->append(all->at(2));

    AlbumsView view(loader.get());
    view.resize(900, 560);
    view.setLists(albums, members, all);
    // The first album's cover is delivered as missing while the view waits;
    // the second is known missing before a later view asks for it.
    ASSERT_TRUE(waitUntil([&] { return loader->pendingCount() == 0; }));
    EXPECT_EQ(view.card(20)->albumView()->coverState(), ThumbnailState::Missing);
    EXPECT_EQ(view.card(21)->albumView()->coverState(), ThumbnailState::Missing);

    AlbumsView later(loader.get());
    later.setLists(albums, members, all);
    EXPECT_EQ(later.card(20)->albumView()->coverState(), ThumbnailState::Missing);
}
