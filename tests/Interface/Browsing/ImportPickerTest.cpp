// The import picker over small generated folders: what is offered, the
// bound and its notice, the count text and the select-all box, the answer,
// and closing while the worker is still preparing.

#include "Localization.h"
#include "ImportPicker.h"
#include "ListTableHeader.h"
#include "PickerRecordModel.h"
#include "ShownWindow.h"
#include "TempDir.h"
#include "WidgetTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Delivers the pending events, then the DeferredDelete events, which processEvents alone does not
// run here. A picker that ended with deleteLater is then really destroyed, so the QPointer checks
// that follow can see null.
void flushDeletes()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes a solid RGB32 picture in the given format, 40 by 30 JPEG by default. It returns false if
// the save fails.
bool writePicture(const QString &path, int width = 40, int height = 30, const char *format = "jpeg")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, format);
}

// Succeeds only when the file opens and every byte is written. It is used for files that are not
// pictures but carry a picture extension.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the records' order, so comparing the lists checks both which pictures were taken and their
// sequence.
QStringList names(const ImportPicker::Records &records)
{
    QStringList list;
    for (const auto &r : records)
        list << r->imageName;
    return list;
}

// A folder of pictures with subfolders, things that are not pictures, a
// corrupt JPEG and a link to a folder outside.
struct PictureFolder {
    // Builds chosen/one.jpg, chosen/sub/two.PNG (30 wide, 40 high, PNG) and
    // chosen/sub/deeper/three.jpeg, plus a text file, a text file named .jpg,
    // outside/elsewhere.jpg and chosen/link pointing at outside. The && chain stops at the first
    // failure and leaves ok false.
    PictureFolder()
    {
        root = dir.file("chosen");
        QDir().mkpath(root + "/sub/deeper");
        QDir().mkpath(dir.file("outside"));
        ok = writePicture(root + "/one.jpg") && writePicture(root + "/sub/two.PNG", 30, 40, "png")
             && writePicture(root + "/sub/deeper/three.jpeg") && writeBytes(root + "/readme.txt", "text")
             && writeBytes(root + "/fake.jpg", "not a picture at all")
             && writePicture(dir.file("outside/elsewhere.jpg")) && QFile::link(dir.file("outside"), root + "/link");
        // Makes sub/corrupt.jpg from the first 180 bytes of one.jpg, a cut-off JPEG. It is only
        // attempted when everything before it succeeded.
        QFile good(root + "/one.jpg");
        ok = ok && good.open(QIODevice::ReadOnly) && writeBytes(root + "/sub/corrupt.jpg", good.readAll().left(180));
    }
    TempDir dir;
    QString root;
    bool ok = false;
};

// Opens the picker and waits up to 30 seconds until it stops loading or is destroyed. The QPointer
// guards the wait because a picker that finds nothing readable deletes itself; the caller then
// gets null.
ImportPicker *loaded(ImportPicker *picker)
{
    picker->open();
    QPointer<ImportPicker> guard(picker);
    waitUntil([&] { return !guard || !guard->isLoading(); }, 30000);
    return guard.data();
}

} // namespace

TEST(ImportPicker, OffersThePicturesOfAFolderAndItsSubfoldersOnly)
{
    PictureFolder folder;
    ASSERT_TRUE(folder.ok);
    QPointer<ImportPicker> picker =
        loaded(ImportPicker::forFolder(folder.root));
    ASSERT_TRUE(picker);
    // Top-level files come before those in deeper folders. The text file, the fake and corrupt
    // JPEGs and the picture reached only through the link are all left out.
    EXPECT_EQ(names(picker->records()), (QStringList{"one.jpg", "two.PNG", "three.jpeg"}));
    EXPECT_FALSE(picker->isExceeded());
    EXPECT_TRUE(picker->okButton()->isEnabled());
    EXPECT_TRUE(picker->tableHeader()->allCheckBox()->isChecked());
    const PickerRecordModel *model = picker->recordModel();
    // Row 1 is two.PNG, written 30 wide and 40 high, so its resolution reads width × height.
    EXPECT_EQ(model->index(1, PickerRecordModel::ResolutionColumn).data().toString(), QString::fromUtf8("30 \u00d7 40"));
    EXPECT_EQ(model->index(1, PickerRecordModel::CheckColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    QSignalSpy answers(picker.data(), &ImportPicker::picturesChosen);
    // Untick the second row through the model, as the table's check box does.
    ASSERT_TRUE(picker->recordModel()->setData(model->index(1, PickerRecordModel::CheckColumn), Qt::Unchecked,
                                               Qt::CheckStateRole));
    // Unticking any one row must clear the header's select-all box.
    EXPECT_FALSE(picker->tableHeader()->allCheckBox()->isChecked());
    // Two of the three rows are still ticked after the untick.
    EXPECT_TRUE(picker->countText().contains(QLatin1Char('2')));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1);
    const auto chosen = answers.first().first().value<QList<std::shared_ptr<PhotoRow>>>();
    EXPECT_EQ(names(chosen), (QStringList{"one.jpg", "three.jpeg"}));
    // After answering, the picker deletes itself, which only shows once the deferred deletes are
    // delivered.
    flushDeletes();
    EXPECT_TRUE(picker.isNull());
}

TEST(ImportPicker, ChosenFilesKeepTheirOrderAndUnreadableOnesAreLeftOut)
{
    PictureFolder folder;
    ASSERT_TRUE(folder.ok);
    // Of these six paths, the fake, the corrupt, the missing and the folder entry give no record.
    // The two readable ones keep the order they were chosen in, not a sorted order.
    const QStringList chosen = {folder.root + "/sub/deeper/three.jpeg", folder.root + "/fake.jpg",
                                folder.root + "/sub/corrupt.jpg", folder.root + "/one.jpg", folder.root + "/gone.jpg",
                                folder.root + "/sub"};
    QPointer<ImportPicker> picker = loaded(new ImportPicker(chosen));
    ASSERT_TRUE(picker);
    EXPECT_EQ(names(picker->records()), (QStringList{"three.jpeg", "one.jpg"}));
    picker->close();
    flushDeletes();
}

TEST(ImportPicker, UntickingAllShowsTheZeroTextAndOkRefuses)
{
    PictureFolder folder;
    ASSERT_TRUE(folder.ok);
    QPointer<ImportPicker> picker =
        loaded(ImportPicker::forFolder(folder.root));
    ASSERT_TRUE(picker);
    QSignalSpy answers(picker.data(), &ImportPicker::picturesChosen);
    QSignalSpy notices(picker.data(), &ChoiceDialog::noticeShown);
    const QString allText = picker->countText();

    // All rows start ticked, so this click unticks every one.
    QTest::mouseClick(picker->tableHeader()->allCheckBox(), Qt::LeftButton);
    EXPECT_EQ(picker->recordModel()->checkedCount(), 0);
    EXPECT_EQ(picker->countText(), Localization::text("MSG_COM_Prepared_Zore_Data"));
    // With nothing ticked, OK sends no answer, raises a notice and leaves the picker open.
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    EXPECT_EQ(answers.size(), 0);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("MSG_COM_No_Item_Selected"));
    EXPECT_TRUE(picker->isVisible());
    // The notice is closed first so that the picker can become the active window again for the
    // shortcut.
    picker->notice()->close();

    // The shortcut reaches an active window only; with the notice gone the
    // picker is active again once the window system says so.
    ASSERT_TRUE(showActive(picker.data()));
    QTest::keyClick(picker->tableView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(picker->recordModel()->checkedCount(), 3);
    EXPECT_EQ(picker->countText(), allText);
    EXPECT_TRUE(picker->tableHeader()->allCheckBox()->isChecked());
    // Two clicks from the all-ticked state untick everything and then tick all three again.
    QTest::mouseClick(picker->tableHeader()->allCheckBox(), Qt::LeftButton);
    QTest::mouseClick(picker->tableHeader()->allCheckBox(), Qt::LeftButton);
    EXPECT_EQ(picker->recordModel()->checkedCount(), 3);
    picker->close();
    flushDeletes();
}

TEST(ImportPicker, NothingReadableGivesTheNoticeAndClosesUnanswered)
{
    TempDir dir;
    // a.txt lacks a picture extension and b.jpg has no readable content, so the picker is left
    // with no records at all.
    ASSERT_TRUE(writeBytes(dir.file("a.txt"), "a"));
    ASSERT_TRUE(writeBytes(dir.file("b.jpg"), "b"));
    QWidget owner;
    // The owner outlives the picker, so the notice can be checked after the picker is gone.
    QPointer<ImportPicker> picker = ImportPicker::forFolder(dir.path(), &owner);
    QSignalSpy answers(picker.data(), &ImportPicker::picturesChosen);
    QSignalSpy notices(picker.data(), &ChoiceDialog::noticeShown);
    picker->open();
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, 10000));
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("AlbumNameView_Importalbum_notFound"));
    flushDeletes();
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(answers.size(), 0);
    // The notice stays on screen over the picker's owner.
    EXPECT_TRUE(owner.findChild<QMessageBox *>());
}

TEST(ImportPicker, OffersAtMostAThousandWithTheNotice)
{
    TempDir dir;
    QImage tiny(4, 4, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    const int total = 1006;
    QStringList chosen;
    for (int i = 0; i < total; ++i) {
        // Zero-padded to four digits, p0000 to p1005.
        const QString path = dir.file(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        // A few broken ones among the first: they do not count toward the bound.
        ASSERT_TRUE(i % 200 == 7 ? writeBytes(path, "broken") : tiny.save(path, "jpeg"));
        chosen << path;
    }
    // The spy is attached before loading starts because the notice is raised while the picker
    // loads.
    QPointer<ImportPicker> picker = new ImportPicker(chosen);
    QSignalSpy notices(picker.data(), &ChoiceDialog::noticeShown);
    picker = loaded(picker.data());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->records().size(), 1000);
    EXPECT_TRUE(picker->isExceeded());
    EXPECT_EQ(picker->records().last()->imageName, QStringLiteral("p1004.jpg"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("MSG_COM_Transfer_Info"));
    picker->close();
    flushDeletes();
}

TEST(ImportPicker, ClosingWhileLoadingIsSafe)
{
    TempDir dir;
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QStringList chosen;
    // Six large PNGs, each chosen 20 times, give 120 entries, so loading is still running 30 ms
    // after open.
    for (int i = 0; i < 6; ++i) {
        const QString path = dir.file(QStringLiteral("big%1.png").arg(i));
        ASSERT_TRUE(picture.save(path, "png"));
        for (int repeat = 0; repeat < 20; ++repeat)
            chosen << path;
    }
    // Each pass ends a loading picker in one of three ways: close, Escape or plain delete.
    for (const auto &end : {std::function<void(QDialog *)>([](QDialog *d) { d->close(); }),
                            std::function<void(QDialog *)>([](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }),
                            std::function<void(QDialog *)>([](QDialog *d) { delete d; })}) {
        QPointer<ImportPicker> picker = new ImportPicker(chosen);
        QSignalSpy finished(picker.data(), &ImportPicker::loadFinished);
        QSignalSpy answers(picker.data(), &ImportPicker::picturesChosen);
        picker->open();
        QTest::qWait(30);
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->isLoading());
        end(picker.data());
        flushDeletes();
        EXPECT_TRUE(picker.isNull());
        // Run the event loop while the worker winds down: its queued results
        // must find the picker gone and do nothing.
        QTest::qWait(400);
        // After the picker is destroyed, neither loadFinished nor an answer may arrive, even while
        // the worker finishes.
        EXPECT_EQ(finished.size(), 0);
        EXPECT_EQ(answers.size(), 0);
    }
}

TEST(ImportPicker, FileDialogFilterTakesEveryLetterCase)
{
    const QString filter = ImportPicker::fileDialogFilter();
    // Exactly two filters: the pictures and an everything filter ending in (*).
    ASSERT_EQ(filter.count(QStringLiteral(";;")), 1);
    EXPECT_TRUE(filter.endsWith(QLatin1String("(*)")));
    // The patterns of the first filter, matched the way a file dialog on
    // Linux matches them: wildcards, case-sensitive.
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    const QStringList patterns =
        first.mid(first.indexOf(u'(') + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    // The wildcard-to-regex conversion anchors the whole name and stays case-sensitive, so every
    // letter case has to come from the patterns themselves.
    const auto shown = [&](const QString &name) {
        for (const QString &p : patterns)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char *name : {"a.jpg", "b.JPG", "c.Jpg", "d.jPeG", "e.png", "f.PnG", "g.gif", "h.BMP"})
        EXPECT_TRUE(shown(QLatin1String(name))) << name;
    // j.jpgx and k.jpg.txt show the match is anchored at the end; jpg alone has no extension.
    for (const char *name : {"i.txt", "j.jpgx", "k.jpg.txt", "jpg"})
        EXPECT_FALSE(shown(QLatin1String(name))) << name;
}
