// The small choice dialogs: import options, export options, the name dialog
// and add to album. Each answers with one signal on a valid confirmation,
// refuses an invalid one with a notice and stays open, and answers nothing
// on Cancel, Escape or the device's departure.

#include "AddToAlbumDialog.h"
#include "ImportPicker.h"
#include "DeviceBoundWindow.h"
#include "ExportOptionsDialog.h"
#include "ImportOptionsDialog.h"
#include "AlbumNameDialog.h"
#include "PropertyList.h"
#include "TempDir.h"
#include "WidgetTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// processEvents alone does not run deferred deletions here, so they are sent explicitly;
// afterwards a dialog that scheduled its own deletion is gone and its QPointer reads null.
void flushDeletes()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the dialog as callers do (open(), never exec()).
// A click on a box's indicator, where a person clicks (the middle of a wide
// box may be outside what it takes as a click).
void tick(QCheckBox *box)
{
    // The click lands 6 pixels from the left edge and half the box's height down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// open() shows the dialog without blocking, and processing events lets the showing finish before
// the test clicks. The same pointer is returned so the caller can wrap it in a QPointer.
template <typename Dialog> Dialog *opened(Dialog *dialog)
{
    dialog->open();
    QCoreApplication::processEvents();
    return dialog;
}

} // namespace

// ---- Import options -------------------------------------------------------

TEST(ImportOptionsDialog, AlbumsOptionIsAChoiceUnderTheFolder)
{
    // Without the option the box does not exist.
    {
        // Built without the second argument, the dialog has no albums box at all, so albumsBox()
        // returns null.
        QPointer<ImportOptionsDialog> plain = opened(new ImportOptionsDialog);
        EXPECT_EQ(plain->albumsBox(), nullptr);
        plain->close();
        flushDeletes();
    }
    // Each case is a series of clicks and the integer importModelChosen must carry. For example,
    // ticking albums before the folder leaves 1, because the albums box is disabled until the
    // folder is chosen.
    const struct {
        const char *name;
        std::function<void(ImportOptionsDialog &)> act;
        int answer;
    } cases[] = {
        {"unchanged", [](ImportOptionsDialog &) {}, 1},
        {"albums before the folder is chosen",
         [](ImportOptionsDialog &d) { tick(d.albumsBox()); }, 1},
        {"folder", [](ImportOptionsDialog &d) { tick(d.folderBox()); }, 3},
        {"folder as albums",
         [](ImportOptionsDialog &d) {
             tick(d.folderBox());
             tick(d.albumsBox());
         },
         4},
        {"albums then subfolders",
         [](ImportOptionsDialog &d) {
             tick(d.folderBox());
             tick(d.albumsBox());
             // Ticking subfolders while albums is ticked switches away from albums, since exactly
             // one way under the folder stays ticked; the answer goes back to 3.
             tick(d.subfolderBox());
         },
         3},
        {"albums then pictures",
         [](ImportOptionsDialog &d) {
             tick(d.folderBox());
             tick(d.albumsBox());
             tick(d.picturesBox());
         },
         1},
    };
    for (const auto &c : cases) {
        // The true argument makes the dialog show the albums box under the folder option.
        QPointer<ImportOptionsDialog> dialog = opened(new ImportOptionsDialog(nullptr, true));
        QSignalSpy answers(dialog.data(), &ImportOptionsDialog::importModelChosen);
        c.act(*dialog);
        // The two ways under the folder are shown only while it is chosen,
        // and exactly one of them is ticked then.
        EXPECT_EQ(dialog->albumsBox()->isChecked(), c.answer == 4) << c.name;
        EXPECT_EQ(dialog->subfolderBox()->isChecked(), c.answer == 3) << c.name;
        EXPECT_EQ(dialog->albumsBox()->isEnabled(), c.answer != 1) << c.name;
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        ASSERT_EQ(answers.size(), 1) << c.name;
        EXPECT_EQ(answers.first().first().toInt(), c.answer) << c.name;
        // The dialog answered and scheduled its deletion, so it is flushed before the next case
        // builds a new one.
        flushDeletes();
    }
}

TEST(ImportOptionsDialog, AnswersTheChosenModel)
{
    const struct {
        const char *name;
        std::function<void(ImportOptionsDialog &)> act;
        int answer;
    } cases[] = {
        {"unchanged", [](ImportOptionsDialog &) {}, 1},
        {"folder", [](ImportOptionsDialog &d) { tick(d.folderBox()); }, 3},
        {"folder then pictures",
         [](ImportOptionsDialog &d) {
             tick(d.folderBox());
             tick(d.picturesBox());
         },
         1},
        {"folder clicked twice",
         [](ImportOptionsDialog &d) {
             tick(d.folderBox());
             // A second click on the folder option leaves it chosen, so the answer stays 3 instead
             // of going back to 1.
             tick(d.folderBox());
         },
         3},
        {"pictures clicked", [](ImportOptionsDialog &d) { tick(d.picturesBox()); },
         1},
    };
    for (const auto &c : cases) {
        QPointer<ImportOptionsDialog> dialog = opened(new ImportOptionsDialog);
        QSignalSpy answers(dialog.data(), &ImportOptionsDialog::importModelChosen);
        c.act(*dialog);
        // The chosen option cannot be unchecked directly; the folder option
        // always takes its subfolders.
        const bool folder = c.answer == 3;
        EXPECT_EQ(dialog->folderBox()->isChecked(), folder) << c.name;
        EXPECT_EQ(dialog->picturesBox()->isChecked(), !folder) << c.name;
        EXPECT_EQ(dialog->subfolderBox()->isChecked(), folder) << c.name;
        // Without the albums option, the subfolder box is ticked along with the folder but never
        // enabled, so the user cannot untick it.
        EXPECT_FALSE(dialog->subfolderBox()->isEnabled()) << c.name;
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        ASSERT_EQ(answers.size(), 1) << c.name;
        EXPECT_EQ(answers.first().first().toInt(), c.answer) << c.name;
        flushDeletes();
        // The dialog deletes itself after answering; a null QPointer shows it did not just hide.
        EXPECT_TRUE(dialog.isNull()) << c.name;
    }
}

// Every dialog closes without an answer on Cancel, Escape and departure.
TEST(ChoiceDialogs, CancelEscapeAndDepartureAnswerNothing)
{
    TempDir dir;
    PhotoList albums = makePhotoList();
    auto album = std::make_shared<PhotoRecord>();
    // Gives AddToAlbumDialog an album it lists, so a box can be ticked below and a confirmation
    // would be valid, and any missing answer is due to the ending alone.
    album->albumKind = 1550;
    album->albumTitle = QStringLiteral("Trip");
    album->albumUUIDString = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    albums->append(album);

    using Make = std::function<ChoiceDialog *(QSignalSpy *&)>;
    // Each factory builds a dialog with a valid choice already made and sets up the spy on its
    // answer signal, so an answer would be recorded if an ending let one through.
    const std::pair<const char *, Make> dialogs[] = {
        {"import options",
         [](QSignalSpy *&spy) {
             auto *d = new ImportOptionsDialog;
             spy = new QSignalSpy(d, &ImportOptionsDialog::importModelChosen);
             return d;
         }},
        {"export options",
         [&](QSignalSpy *&spy) {
             auto *d = new ExportOptionsDialog(3, 2, 1);
             d->setOutputPath(dir.path());
             // A folder and a ticked category make the export choice valid, so a wrong answer on
             // these endings would not be hidden by a refusal.
             d->libBox()->setChecked(true);
             spy = new QSignalSpy(d, &ExportOptionsDialog::exportChosen);
             return d;
         }},
        {"name",
         [](QSignalSpy *&spy) {
             auto *d = new AlbumNameDialog(QStringLiteral("Holiday"));
             spy = new QSignalSpy(d, &AlbumNameDialog::nameChosen);
             return d;
         }},
        {"add to album",
         [&](QSignalSpy *&spy) {
             auto *d = new AddToAlbumDialog(albums, ReleaseFamily(QStringLiteral("8.3")));
             d->albumBoxes().first()->setChecked(true);
             spy = new QSignalSpy(d, &AddToAlbumDialog::albumsChosen);
             return d;
         }},
    };
    const std::pair<const char *, std::function<void(ChoiceDialog *)>> endings[] = {
        {"cancel", [](ChoiceDialog *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }},
        {"escape", [](ChoiceDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"departure", [](ChoiceDialog *) { DeviceBoundWindow::tellAllDeviceLeft(); }},
    };
    for (const auto &[name, make] : dialogs) {
        for (const auto &[ending, end] : endings) {
            QSignalSpy *spy = nullptr;
            // make runs before opened, so the spy exists before the dialog is shown and would
            // count an answer given at any point.
            QPointer<ChoiceDialog> dialog = opened(make(spy));
            // The unique_ptr owns the spy for this round only, so each dialog and ending is
            // counted from zero.
            std::unique_ptr<QSignalSpy> answers(spy);
            end(dialog.data());
            flushDeletes();
            EXPECT_TRUE(dialog.isNull()) << name << " / " << ending;
            EXPECT_EQ(answers->size(), 0) << name << " / " << ending;
        }
    }
}

// ---- Export options -------------------------------------------------------

TEST(ExportOptionsDialog, RemembersTheFolderAcrossOpenings)
{
    TempDir dir;
    const QString folder = dir.file("exports");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QPointer<ExportOptionsDialog> first = opened(new ExportOptionsDialog(5, 0, 7));
        first->setOutputPath(folder);
        // Closing without an answer still stores the folder, which the next dialog must read back.
        first->close();
        flushDeletes();
    }
    // The folder is kept in a property list under the key "OutputPath".
    EXPECT_EQ(PropertyList::readFile(ExportOptionsDialog::exportPathFile()).toMap().value("OutputPath"),
              QVariant(folder));
    QPointer<ExportOptionsDialog> second = opened(new ExportOptionsDialog(5, 0, 7));
    EXPECT_EQ(second->outputPath(), folder);
    EXPECT_EQ(second->folderLabel()->toolTip(), folder);
    // An empty category cannot be chosen.
    EXPECT_TRUE(second->carBox()->isEnabled());
    EXPECT_TRUE(second->libBox()->isEnabled());
    // The zero among the three counts passed to the constructor is the category whose box stays
    // disabled.
    EXPECT_FALSE(second->strBox()->isEnabled());

    QSignalSpy answers(second.data(), &ExportOptionsDialog::exportChosen);
    second->carBox()->setChecked(true);
    QTest::mouseClick(second->okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1);
    // The answer is the folder followed by three flags; only the first, for carBox, is true.
    EXPECT_EQ(answers.first(), (QVariantList{folder, true, false, false}));
    flushDeletes();
}

TEST(ExportOptionsDialog, RefusesNoCategoryAndAFolderThatCannotTakeTheExport)
{
    TempDir dir;
    const QString folder = dir.file("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A plain file gives a path that exists but is not a folder.
    ASSERT_TRUE(QFile(dir.file("file")).open(QIODevice::WriteOnly));

    // All three categories have pictures but none is ticked, so the first OK is refused for the
    // missing category, before the folder is checked.
    QPointer<ExportOptionsDialog> dialog = opened(new ExportOptionsDialog(4, 4, 4));
    QSignalSpy answers(dialog.data(), &ExportOptionsDialog::exportChosen);
    QSignalSpy notices(dialog.data(), &ChoiceDialog::noticeShown);
    dialog->setOutputPath(folder);

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.takeFirst().first().toString(), QStringLiteral("MSG_COM_No_Item_Selected"));
    ASSERT_TRUE(dialog->notice());
    dialog->notice()->close();

    dialog->libBox()->setChecked(true);
    ASSERT_TRUE(QDir(folder).removeRecursively()); // vanished after it was chosen
    // A folder that has vanished and a path that is a file give the same notice; only an empty
    // path has its own key.
    const std::pair<QString, const char *> cases[] = {
        {folder, "export_option_folder_missing"},
        {dir.file("file"), "export_option_folder_missing"},
        {QString(), "export_option_no_folder"},
    };
    for (const auto &[path, key] : cases) {
        dialog->setOutputPath(path);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        // takeFirst empties the spy, so each round must produce exactly one new notice.
        ASSERT_EQ(notices.size(), 1) << key;
        EXPECT_EQ(notices.takeFirst().first().toString(), QString::fromLatin1(key));
        // The static check agrees with the dialog on every refused path.
        EXPECT_FALSE(ExportOptionsDialog::problemWithFolder(path).isEmpty());
    }
    EXPECT_EQ(answers.size(), 0);
    // After every refusal the dialog is still open and has answered nothing.
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    flushDeletes();
}

TEST(ExportOptionsDialog, RefusesAFolderItCannotWriteInto)
{
    TempDir dir;
    const QString folder = dir.file("read-only");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Only read and execute stay, so writing into the folder should fail.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
        // Write permission is given back before skipping, just as at the end of the test.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user writes into folders regardless of their permissions";
    }
    EXPECT_FALSE(ExportOptionsDialog::problemWithFolder(folder).isEmpty());
    // The temporary folder itself is writable, so it gets no problem, showing that the check
    // separates the two.
    EXPECT_TRUE(ExportOptionsDialog::problemWithFolder(dir.path()).isEmpty());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---- Name dialog ----------------------------------------------------------

TEST(NameDialog, RefusesNamesAnAlbumCannotHold)
{
    // A name of exactly the limit must pass, and one character more must fail.
    const QString longest(AlbumNameDialog::kMaxNameCharacters, u'a');
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("   \t "), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("line\nbreak"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), false},
        {QStringLiteral(".."), false},
        {longest + u'a', false},
        // Fewer characters than the limit, but more bytes than a file name may have.
        {QString(90, QChar(0x20AC)), false},
        {longest, true},
        {QStringLiteral("Summer 2014"), true},
        {QStringLiteral("Été à Zürich"), true},
        {QStringLiteral("Tom & Jerry"), true},
        {QStringLiteral(".hidden"), true},
    };
    // Only the first 20 characters go into a failure message, which keeps the long cases readable.
    for (const auto &c : cases)
        EXPECT_EQ(AlbumNameDialog::problemWithName(c.name).isEmpty(), c.accepted)
            << c.name.left(20).toStdString();
}

TEST(NameDialog, StaysOpenOnARefusedNameAndAnswersTheTrimmedName)
{
    QPointer<AlbumNameDialog> dialog = opened(new AlbumNameDialog(QStringLiteral("Old")));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Old"));
    QSignalSpy answers(dialog.data(), &AlbumNameDialog::nameChosen);
    // Each refused name leaves the dialog open, without an answer, and with a reason shown.
    for (const QString &bad : {QString(), QStringLiteral("  "), QStringLiteral("a/b")}) {
        dialog->nameField()->setText(bad);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        EXPECT_EQ(answers.size(), 0);
        EXPECT_FALSE(dialog->problemText().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
    dialog->nameField()->clear();
    // keyClicks types one character at a time, as a person would, so editing the field can clear
    // the earlier reason.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("  New album "));
    EXPECT_TRUE(dialog->problemText().isEmpty()); // typing clears the reason
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1);
    // Spaces at both ends are trimmed from the answer; the space inside the name stays.
    EXPECT_EQ(answers.first().first().toString(), QStringLiteral("New album"));
    flushDeletes();
    EXPECT_TRUE(dialog.isNull());
}

// ---- Add to album ---------------------------------------------------------

namespace {

// Fills only the album fields these tests need; photoCounts appears in parentheses in the box's
// label.
PhotoRecordPtr album(int kind, const QString &title, const QByteArray &bytes, const QString &text, int count)
{
    auto a = std::make_shared<PhotoRecord>();
    a->albumKind = kind;
    a->albumTitle = title;
    a->albumUUID = bytes;
    a->albumUUIDString = text;
    a->photoCounts = count;
    return a;
}

} // namespace

TEST(AddToAlbumDialog, ListsComputerAlbumsAndAnswersTheirUuidsInTheFamilysForm)
{
    const QByteArray bytes = QByteArray::fromHex("6f9619ff8b86d011b42d00c04fc964ff");
    const QByteArray bytes2 = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    PhotoList albums = makePhotoList();
    albums->append(album(1000, "Camera Roll", bytes2, "A-CR", 10));
    albums->append(album(1550, "Trip & Co", bytes, "TEXT-UUID-1", 3));
    albums->append(album(2, "Made on the phone", bytes2, "TEXT-UUID-2", 4));
    albums->append(album(1552, "Library", bytes2, "TEXT-UUID-3", 5));
    albums->append(album(1550, "Family", bytes2, "TEXT-UUID-4", 0));
    albums->append(album(1550, "No id", QByteArray(), QString(), 1));
    // A null entry is included on purpose; the dialog still has to build its boxes from the other
    // entries.
    albums->append(nullptr);

    const struct {
        const char *version;
        QStringList uuids;
    } cases[] = {
        {"8.3", {"TEXT-UUID-1", "TEXT-UUID-4"}},
        {"7.1", {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "00112233-4455-6677-8899-AABBCCDDEEFF"}},
    };
    for (const auto &c : cases) {
        QPointer<AddToAlbumDialog> dialog = opened(
            new AddToAlbumDialog(albums, ReleaseFamily(QString::fromLatin1(c.version))));
        ASSERT_TRUE(dialog->hasAlbums());
        // Only "Trip & Co" and "Family" get boxes. The other kinds, the album with no id and the
        // null entry are left out, while a count of zero does not exclude an album.
        ASSERT_EQ(dialog->albumBoxes().size(), 2) << c.version;
        // A single "&" in a button's text marks a keyboard shortcut, so the label doubles it to
        // show a literal ampersand.
        EXPECT_EQ(dialog->albumBoxes()[0]->text(), QStringLiteral("Trip && Co (3)"));
        EXPECT_EQ(dialog->albumUuids(), c.uuids) << c.version;

        QSignalSpy answers(dialog.data(), &AddToAlbumDialog::albumsChosen);
        QSignalSpy notices(dialog.data(), &ChoiceDialog::noticeShown);
        // OK with no box ticked is refused with a notice and no answer.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        EXPECT_EQ(answers.size(), 0);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.first().first().toString(), QStringLiteral("MSG_COM_No_Item_Selected"));
        dialog->notice()->close();

        // Ticks "Family", the second box, so the answer must be that album's id alone, in the form
        // the release family uses.
        QTest::mouseClick(dialog->albumBoxes()[1], Qt::LeftButton);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().first().toStringList(), QStringList{c.uuids[1]});
        flushDeletes();
    }
}

TEST(AddToAlbumDialog, HasNoAlbumsWithoutComputerAlbums)
{
    PhotoList albums = makePhotoList();
    // The 16-character literals become the QByteArray albumUUID directly; only the kinds keep
    // these albums out of the dialog.
    albums->append(album(2, "Made on the phone", "0123456789abcdef", "X", 4));
    albums->append(album(1000, "Camera Roll", "0123456789abcdef", "Y", 4));
    AddToAlbumDialog dialog(albums, ReleaseFamily(QStringLiteral("8.1")));
    EXPECT_FALSE(dialog.hasAlbums());
    // A default-constructed PhotoList must also give a dialog without albums.
    AddToAlbumDialog none(PhotoList(), ReleaseFamily(QStringLiteral("8.1")));
    EXPECT_FALSE(none.hasAlbums());
}
