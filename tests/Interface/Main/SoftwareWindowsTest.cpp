// The update window, the about window, the main window's update checks and
// the diagnostics flow, offscreen. The checks talk to a local https server
// with a certificate made for the test run.

#include "FailAfterFile.h"
#include "FeedbackWindow.h"
#include "LocalHttpsServer.h"
#include "Localization.h"
#include "AboutWindow.h"
#include "UpdateWindow.h"
#include "LogManager.h"
#include "MainWindow.h"
#include "DiagnosticsFlow.h"
#include "DiagnosticsDialog.h"
#include "DiagnosticsWaitWindow.h"
#include "ProductInfo.h"
#include "UpdateCheckFlow.h"
#include "DeviceBoundWindow.h"
#include "PropertyList.h"
#include "TempDir.h"
#include "ZipReading.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QString text(const char *key)
{
    return Localization::text(key);
}

// Lets the event loop run in 10 ms slices while polling, so queued signals, timers and results
// posted from worker threads reach the objects under test. It returns a final check, so a
// condition that turns true right at the deadline still counts; the default wait is 15 seconds.
template <typename Pred> bool spinUntil(Pred done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Creates the parent folders first, so fixtures can write straight into nested paths such as
// support/Session/SERIAL1. Truncate replaces any earlier content. A failed ASSERT here returns
// only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Update description for version 9.8.7 released on 2015-05-02. The update window tests expect
// these values as "9.8.7" and "20150502" in the found-new-version text. The notes are moved into
// updateLogArray, and mustUpdate selects the mandatory advice.
std::shared_ptr<UpdateInfo> newerVersion(QList<ReleaseNote> notes = {}, bool mustUpdate = false)
{
    auto info = std::make_shared<UpdateInfo>();
    info->softwareName = "Snapvale";
    info->softwareVersion = "9.8.7";
    info->releaseDateTime = QDateTime(QDate(2015, 5, 2), QTime(0, 0));
    info->mustUpdate = mustUpdate;
    info->updateLogArray = std::move(notes);
    return info;
}

// Records every address a window asks to open.
struct Opened {
    // Every address handed to the opener, in call order. Tests compare the whole list, so a
    // missing open or a second open both fail.
    QList<QUrl> urls;
    // The returned function holds this object's address and records into it. It returns true, so
    // the window sees each open as succeeded.
    std::function<bool(const QUrl &)> opener()
    {
        return [this](const QUrl &url) {
            urls.append(url);
            return true;
        };
    }
};

// Sees a quit request reach the application.
class QuitWatch : public QObject {
public:
    // Filters the application object itself, so every event sent to it passes through eventFilter.
    // The destructor removes the filter again before the object goes away.
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            quits = true;
        // Returning false only observes the quit event and never swallows it, so the application
        // still handles any quit that arrives.
        return false;
    }
    bool quits = false;
};

// ---- update window -------------------------------------------------------

TEST(UpdateWindow, ShowsEachStatusWithItsTextsOnly)
{
    // The expected version line reads "<label> <version>.<build date>", built from the same
    // ProductInfo values the window reads.
    const QString product = ProductInfo::singleton().productName();
    const ProductInfo &software = ProductInfo::singleton();
    const QString version = QStringLiteral("%1 %2.%3").arg(text("NVXTrans_Check_Update_Version"), software.version(),
                                                           software.buildDate());
    // A status of -2 is never passed to the window; it stands for the window's initial waiting
    // state. 0 means up to date, -1 a failed check and 1 a newer version. Only -1 and 1 show the
    // update button.
    const struct {
        int status;
        QString message, newVersion, advice;
        bool button;
    } cases[] = {
        {-2, text("NVXTrans_Check_Update_Update_Wait"), {}, {}, false}, // no answer yet
        {0, text("NVXTrans_Check_Update_Uptodate").arg(product), {}, {}, false},
        {-1, text("NVXTrans_Check_Update_Failed_Get_Update").arg(product), {}, {}, true},
        {1, {}, text("NVXTrans_Check_Update_Found_New_Version").arg("9.8.7", "20150502"),
         text("NVXTrans_Check_Update_Should_Update").arg(product), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        UpdateWindow window;
        window.setLanguage("en");
        window.show();
        if (c.status != -2)
            window.UpdaterStatus(c.status, c.status == 1 ? newerVersion({{"en", "", true, "Faster"}}) : nullptr);
        EXPECT_EQ(window.messageText(), c.message);
        EXPECT_EQ(window.newVersionText(), c.newVersion);
        EXPECT_EQ(window.adviceText(), c.advice);
        EXPECT_EQ(window.noteTexts(), c.status == 1 ? QStringList{"1.Faster"} : QStringList{});
        EXPECT_EQ(window.isUpdateButtonShown(), c.button);
        EXPECT_EQ(window.versionText(), version);
    }
    // A result replaces the previous one completely.
    UpdateWindow window;
    // A newer-version result followed by an up-to-date result. All three checks below show that
    // the second result cleared the notes, version text and button left by the first.
    window.UpdaterStatus(1, newerVersion({{"en", "", true, "Faster"}}));
    window.UpdaterStatus(0, nullptr);
    EXPECT_TRUE(window.noteTexts().isEmpty());
    EXPECT_TRUE(window.newVersionText().isEmpty());
    EXPECT_FALSE(window.isUpdateButtonShown());
}

TEST(UpdateWindow, ShowsAtMostThreeNotesInThePersonsLanguageElseEnglish)
{
    // Each note is language, an empty string, a flag, then the text. German d1 carries a false
    // flag yet is still expected first. The English e1 and e2 are interleaved with other
    // languages, so the fallback must keep list order.
    const QList<ReleaseNote> notes = {{"en", "", true, "e1"}, {"de", "", false, "d1"}, {"de", "", true, "d2"},
                                             {"en", "", true, "e2"}, {"de", "", true, "d3"}, {"de", "", true, "d4"},
                                             {"fr", "", true, "f1"}};
    const struct {
        QString language;
        QStringList shown;
    } cases[] = {
        {"de", {"1.d1", "2.d2", "3.d3"}}, // "display" is not consulted; the fourth is left out
        {"fr", {"1.f1"}},
        {"ja", {"1.e1", "2.e2"}}, // none in the language: the English ones
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // A fresh window per language, so notes from one case cannot carry into the next.
        UpdateWindow window;
        window.setLanguage(c.language);
        window.UpdaterStatus(1, newerVersion(notes));
        EXPECT_EQ(window.noteTexts(), c.shown);
    }
    // Neither the language nor English: no notes and no notes title.
    UpdateWindow window;
    window.setLanguage("ja");
    // Only a German note for a Japanese reader: there is nothing in that language and no English
    // fallback, so the list is empty.
    window.UpdaterStatus(1, newerVersion({{"de", "", true, "d1"}}));
    EXPECT_TRUE(window.noteTexts().isEmpty());
}

TEST(UpdateWindow, NotesAndVersionsFromTheNetworkAreShownAsPlainText)
{
    // The note holds a link and an image tag, and the version holds bold markup. All of it arrives
    // as network data.
    auto info = newerVersion({{"en", "", true, "<a href=\"https://evil.invalid\">click</a><img src=x>"}});
    info->softwareVersion = "<b>2.0</b>";
    UpdateWindow window;
    window.setLanguage("en");
    window.UpdaterStatus(1, info);
    // Only labels whose text still contains '<' are checked. A window that strips or escapes the
    // markup passes as well; rendered rich text does not.
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->text().contains("<")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
}

TEST(UpdateWindow, UpdateButtonOpensOnlyAnHttpsDownloadPage)
{
    // The localized download address, used whenever the description offers no usable https
    // address.
    const QUrl fallback(text("Download_Url"));
    const struct {
        const char *name;
        QUrl uri;
        QUrl opened;
    } cases[] = {
        {"no uri", QUrl(), fallback},
        {"https uri", QUrl("https://downloads.snapvale.invalid/2.0"), QUrl("https://downloads.snapvale.invalid/2.0")},
        {"http uri refused", QUrl("http://downloads.snapvale.invalid/2.0"), fallback},
        {"file uri refused", QUrl("file:///usr/bin/xterm"), fallback},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto info = newerVersion();
        info->updateURL = c.uri;
        // Constructing with a description puts the window straight into the newer-version state,
        // so the button is shown at once.
        UpdateWindow window(info);
        Opened opened;
        window.setUrlOpener(opened.opener());
        window.show();
        ASSERT_TRUE(window.isUpdateButtonShown());
        // A real mouse click through QTest, so the button's connection is exercised rather than
        // updateNow alone.
        QTest::mouseClick(window.updateButton(), Qt::LeftButton);
        EXPECT_EQ(opened.urls, QList<QUrl>{c.opened});
        EXPECT_FALSE(window.isVisible()) << "the window closes after opening the page";
    }
    // The failure window offers the download page too.
    UpdateWindow failed;
    Opened opened;
    failed.setUrlOpener(opened.opener());
    failed.UpdaterStatus(-1, nullptr);
    failed.updateNow();
    EXPECT_EQ(opened.urls, QList<QUrl>{fallback});
}

TEST(UpdateWindow, AMandatoryReleaseNeitherPersistsNorQuits)
{
    ProductInfo &software = ProductInfo::singleton();
    // Saving first ensures the settings file exists. Its bytes are snapshotted and compared byte
    // for byte at the end.
    ASSERT_TRUE(software.save());
    const QByteArray before = [&] {
        QFile f(software.settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Installed before any window exists, so a quit posted by either pass below is seen.
    QuitWatch quit;
    {
        // The background path (status 1 at once), closed by its button and
        // by Escape.
        for (bool byButton : {true, false}) {
            UpdateWindow window(newerVersion({}, true));
            Opened opened;
            window.setUrlOpener(opened.opener());
            window.show();
            // A mandatory release changes only the advice line, to the must-update text with the
            // product name.
            EXPECT_EQ(window.adviceText(), text("NVXTrans_Check_Update_Must_Update").arg(software.productName()));
            if (byButton)
                window.updateNow();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
            EXPECT_FALSE(window.isVisible());
        }
    }
    // Two rounds of event delivery, so an event posted while handling another posted event is also
    // delivered before quits is read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.quits);
    // None of the mandatory release reaches ProductInfo: no must-update flag and no stored new
    // version.
    EXPECT_FALSE(software.mustUpdate());
    EXPECT_FALSE(software.checkMustUpdate());
    EXPECT_NE(software.newversion(), "9.8.7");
    QFile f(software.settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the settings file is left as it was";
}

TEST(UpdateWindow, EscapeCloses)
{
    UpdateWindow window;
    window.show();
    // Waits until the window is exposed, so the key press reaches a mapped window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// ---- about window ---------------------------------------------------------

TEST(AboutWindow, ShowsVersionAndOpensItsHttpsLinksOnly)
{
    AboutWindow window;
    Opened opened;
    window.setUrlOpener(opened.opener());
    window.show();
    const ProductInfo &software = ProductInfo::singleton();
    // Same format as the update window's version line, but with the about label.
    EXPECT_EQ(window.versionText()->text(),
              QStringLiteral("%1 %2.%3").arg(text("NVXTrans_About_Version"), software.version(), software.buildDate()));
    EXPECT_EQ(window.noticeText()->text(), text("About_Copyright"));

    const struct {
        QLabel *line;
        const char *leading, *link, *url;
    } lines[] = {{window.supportLine(), "NVXTrans_About_Support", "NVXTrans_About_Support_String",
                  "NVXTrans_About_Support_URL"},
                 {window.homeLine(), "NVXTrans_About_Home", "NVXTrans_About_Home_String", "NVXTrans_About_Home_URL"}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.url);
        // The label must equal what the static linkLine builds from the same three texts, so
        // window and builder cannot drift apart.
        EXPECT_EQ(l.line->text(), AboutWindow::linkLine(text(l.leading), text(l.link), text(l.url)));
        EXPECT_TRUE(l.line->text().contains(QStringLiteral("href=\"%1\"").arg(text(l.url))));
        // With external links off, a click emits linkActivated to the window instead of Qt opening
        // the address itself.
        EXPECT_FALSE(l.line->openExternalLinks()) << "links go through the window's check";
        opened.urls.clear();
        // Emitting the signal directly stands in for a click without needing label geometry. The
        // address must pass through to the opener unchanged.
        emit l.line->linkActivated(text(l.url));
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(text(l.url))});
    }
    opened.urls.clear();
    // Plain http, a file path, a javascript address and an empty string are all refused, and none
    // reaches the opener.
    for (const char *refused : {"http://www.snapvale.invalid/", "file:///etc/passwd", "javascript:alert(1)", ""})
        EXPECT_FALSE(window.openLink(refused)) << refused;
    EXPECT_TRUE(opened.urls.isEmpty());

    // Texts are escaped into the markup, so a text cannot add a link.
    const QString line = AboutWindow::linkLine("<a href='x'>a</a>", "<b>", "https://e.invalid/\"x");
    EXPECT_FALSE(line.contains("<a href='x'>"));
    EXPECT_FALSE(line.contains("<b>"));
    EXPECT_TRUE(line.contains("href=\"https://e.invalid/&quot;x\""));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// ---- main window: menus ---------------------------------------------------

TEST(SoftwareMenus, HelpMenuHoldsTheNewEntriesAndTheToggleIsSaved)
{
    // The window is never shown; its actions are found by object name.
    MainWindow window;
    auto *check = window.findChild<QAction *>("checkUpdatesAction");
    auto *automatic = window.findChild<QAction *>("checkUpdatesAutomaticallyAction");
    auto *send = window.findChild<QAction *>("sendDiagnosticsAction");
    auto *about = window.findChild<QAction *>("aboutAction");
    ASSERT_TRUE(check && automatic && send && about);
    EXPECT_EQ(check->text(), text("MainWindow_Menu_CheckUpdates"));
    EXPECT_EQ(send->text(), text("MainWindow_Menu_SendDiagnostics"));
    EXPECT_EQ(about->text(), text("MainWindow_Menu_About"));

    ProductInfo &software = ProductInfo::singleton();
    // ProductInfo is a singleton shared across tests, so the original value is read here and
    // restored at the end.
    const bool was = software.checkUpdatesInBackground();
    ASSERT_TRUE(automatic->isCheckable());
    EXPECT_EQ(automatic->isChecked(), was);
    automatic->setChecked(!was);
    // Toggling the action writes through at once, both to ProductInfo and to the settings file
    // under the key CheckUpdatesInBackground.
    EXPECT_EQ(software.checkUpdatesInBackground(), !was);
    QFile f(software.settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QVariantMap saved = PropertyList::fromData(f.readAll()).toMap();
    EXPECT_EQ(saved.value("CheckUpdatesInBackground").toBool(), !was);
    automatic->setChecked(was);

    // Triggering About creates an AboutWindow as a child of the main window, which findChild then
    // locates.
    about->trigger();
    auto *aboutWindow = window.findChild<AboutWindow *>();
    ASSERT_NE(aboutWindow, nullptr);
    EXPECT_TRUE(aboutWindow->isVisible());
    aboutWindow->close();
}

// ---- diagnostics ------------------------------------------------------------

// A settings file, a log facade on its own folder, one device's working
// copy and sync description, and the scratch and hand-over folders.
class Diagnostics : public ::testing::Test {
protected:
    // All files live under the fixture's TempDir. The settings plist sits in support. The working
    // copy holds the database, its WAL file and the sync description.
    Diagnostics()
    {
        writeFile(dir.file("support/NVXSoftware-Info.plist"), "<plist>settings</plist>");
        writeFile(workFolder() + "/Photos.sqlite", "database");
        writeFile(workFolder() + "/Photos.sqlite-wal", "wal");
        writeFile(workFolder() + "/PhotoLibrary.plist", "description");
        LogManager::Options logOptions;
        logOptions.logsFolder = dir.file("support/LogsFolder");
        logOptions.console = nullptr;
        log = std::make_unique<LogManager>(logOptions);
        // Gives the logs folder content before any package is made.
        log->writeInfoLog("an earlier line");
        // Feedback windows close without a pause so tests need not wait. This is a class-wide
        // setting, so the destructor restores the 1000 used elsewhere.
        FeedbackWindow::setClosePause(0);
    }
    ~Diagnostics() override { FeedbackWindow::setClosePause(1000); }

    QString workFolder() const { return dir.file("support/Session/SERIAL1"); }
    // The archive always lands as LogFile.zip inside the destination folder set in options.
    QString archive() const { return dir.file("Documents/NorvixSendLogs/LogFile.zip"); }

    DiagnosticsPackage::Options options() const
    {
        DiagnosticsPackage::Options o;
        o.settingsFile = dir.file("support/NVXSoftware-Info.plist");
        o.log = log.get();
        o.scratchRoot = dir.file("support/tmp");
        o.destinationFolder = dir.file("Documents/NorvixSendLogs");
        // One device whose last field is the working copy folder. The tests expect its files in
        // the zip under "Device-1/".
        o.devices = {{"iPhone", "F2LMN0Q1GH12", "0123456789abcdef0123456789abcdef01234567", "iPhone", "8.3", false,
                      false, workFolder()}};
        return o;
    }

    // A flow whose wait windows open the way the main window opens them.
    std::unique_ptr<DiagnosticsFlow> flow(std::function<DiagnosticsPackage::Options()> source)
    {
        // Wait windows delete themselves on close and open window-modal, which is the same way the
        // main window opens them.
        auto f = std::make_unique<DiagnosticsFlow>(&parent, [](FeedbackWindow *w) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->open();
        });
        f->setOptionsSource(std::move(source));
        // The revealer records paths instead of opening a file manager, so tests can check what
        // would be shown.
        f->setRevealer([this](const QString &path) { revealed << path; });
        return f;
    }

    TempDir dir;
    std::unique_ptr<LogManager> log;
    QWidget parent;
    QStringList revealed;
};

TEST_F(Diagnostics, TheDatabaseIsPackedOnlyWhenTicked)
{
    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        revealed.clear();
        // A new flow for each pass, so the dialog, wait window and message of one pass never reach
        // the next.
        auto diagnostics = flow([this] { return options(); });
        // finished carries success as its first argument and the archive path as its second.
        QSignalSpy done(diagnostics.get(), &DiagnosticsFlow::finished);
        diagnostics->start();
        DiagnosticsDialog *dialog = diagnostics->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->databaseCheckBox()->isEnabled());
        EXPECT_FALSE(dialog->databaseCheckBox()->isChecked()) << "unticked by default";
        EXPECT_TRUE(dialog->contentLines().contains("• " + text("SendLog_Item_Settings")));
        EXPECT_TRUE(dialog->contentLines().contains("• " + text("SendLog_Item_Sync")));
        dialog->databaseCheckBox()->setChecked(tick);
        // Accepting the dialog starts packing, with the checkbox state taken as set.
        dialog->accept();
        ASSERT_NE(diagnostics->waitWindow(), nullptr) << "packing runs behind the wait window";
        ASSERT_TRUE(spinUntil([&] { return done.count() == 1; }));
        EXPECT_TRUE(done.at(0).at(0).toBool());
        EXPECT_EQ(done.at(0).at(1).toString(), archive());
        EXPECT_EQ(revealed, QStringList{archive()}) << "the archive is shown in the file manager";
        ASSERT_NE(diagnostics->message(), nullptr);
        EXPECT_TRUE(diagnostics->message()->text().contains(archive()));
        const ZipContents zip = readZip(archive());
        ASSERT_TRUE(zip.ok);
        EXPECT_TRUE(zip.entries.contains("NVXSoftware-Info.plist"));
        EXPECT_TRUE(zip.entries.contains("Device-1/PhotoLibrary.plist"));
        // The database and its WAL file both follow the tick, either together or not at all.
        EXPECT_EQ(zip.entries.contains("Device-1/Photos.sqlite"), tick);
        EXPECT_EQ(zip.entries.contains("Device-1/Photos.sqlite-wal"), tick);
        diagnostics->message()->close();
    }
}

TEST_F(Diagnostics, WithoutAWorkingCopyTheDatabaseCannotBeTicked)
{
    // With both database files gone, the dialog finds nothing to offer.
    QFile::remove(workFolder() + "/Photos.sqlite");
    QFile::remove(workFolder() + "/Photos.sqlite-wal");
    DiagnosticsDialog dialog(options());
    EXPECT_FALSE(dialog.databaseCheckBox()->isEnabled());
    // setChecked still works on a disabled checkbox. chosenOptions must report false regardless,
    // so the checkbox alone does not decide inclusion.
    dialog.databaseCheckBox()->setChecked(true);
    EXPECT_FALSE(dialog.chosenOptions().includeDatabase);
}

TEST_F(Diagnostics, AFailedWriteShowsAMessageAndHandsNothingOver)
{
    // An earlier package stays as it was.
    writeFile(archive(), "an earlier package");
    // Every archive is opened as a FailAfterFile given the path and 100, which makes packing fail.
    // finished is expected to report false.
    auto diagnostics = flow([this] {
        DiagnosticsPackage::Options o = options();
        o.openArchive = [](const QString &path) -> std::unique_ptr<QIODevice> {
            auto file = std::make_unique<FailAfterFile>(path, 100);
            if (!file->open(QIODevice::WriteOnly))
                return nullptr;
            return file;
        };
        return o;
    });
    QSignalSpy done(diagnostics.get(), &DiagnosticsFlow::finished);
    diagnostics->start();
    diagnostics->dialog()->databaseCheckBox()->setChecked(true);
    diagnostics->dialog()->accept();
    ASSERT_TRUE(spinUntil([&] { return done.count() == 1; }));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_TRUE(revealed.isEmpty());
    ASSERT_NE(diagnostics->message(), nullptr);
    EXPECT_EQ(diagnostics->message()->icon(), QMessageBox::Warning);
    EXPECT_TRUE(diagnostics->message()->text().startsWith(text("SendLog_Failed")));
    // The earlier package keeps its bytes, so a failed package never replaces it.
    QFile kept(archive());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier package");
    // No LogFile.zip is left behind in the scratch folder.
    EXPECT_FALSE(QDir(dir.file("support/tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).contains("LogFile.zip"));
}

// The archive is written only after the test lets it: packing is held on
// its worker thread while the test looks at what runs.
struct HeldArchive {
    // The semaphore starts at zero, so the opener blocks its worker until the test releases one
    // permit.
    QSemaphore release;
    // Atomic, because the worker thread writes it while the UI thread polls it.
    std::atomic<bool> reached{false};
    DiagnosticsPackage::ArchiveOpener opener()
    {
        return [this](const QString &path) -> std::unique_ptr<QIODevice> {
            reached = true;
            release.acquire();
            auto file = std::make_unique<QFile>(path);
            // NewOnly makes the open fail if the archive already exists, so a leftover or second
            // archive yields nullptr.
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return nullptr;
            return file;
        };
    }
};

TEST_F(Diagnostics, PackingRunsOffTheUiThreadAndOutlivesADeparture)
{
    HeldArchive held;
    auto diagnostics = flow([&] {
        DiagnosticsPackage::Options o = options();
        o.openArchive = held.opener();
        return o;
    });
    QSignalSpy done(diagnostics.get(), &DiagnosticsFlow::finished);
    diagnostics->start();
    diagnostics->dialog()->accept();
    // The UI thread turns while packing waits: it runs elsewhere.
    ASSERT_TRUE(spinUntil([&] { return held.reached.load(); }));
    // A QPointer becomes null if the wait window is deleted, so the checks below notice a closed
    // and deleted window.
    QPointer<DiagnosticsWaitWindow> wait = diagnostics->waitWindow();
    ASSERT_TRUE(wait);
    EXPECT_TRUE(wait->isVisible());
    // Announces a device departure to every device-bound window. The wait after it gives that
    // announcement time to take effect.
    DeviceBoundWindow::tellAllDeviceLeft();
    QTest::qWait(50);
    EXPECT_TRUE(wait && wait->isVisible() && !wait->hasEnded()) << "the device's departure does not end packing";
    // Lets the blocked opener continue; packing then ends normally and writes the archive.
    held.release.release();
    ASSERT_TRUE(spinUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(QFile::exists(archive()));
}

TEST_F(Diagnostics, AWaitWindowDeletedWhilePackingDropsTheResult)
{
    HeldArchive held;
    {
        DiagnosticsPackage::Options o = options();
        o.openArchive = held.opener();
        // A wait window made directly, not through a flow. Showing it is enough to start packing,
        // as reached shows.
        auto *wait = new DiagnosticsWaitWindow(o);
        wait->show();
        ASSERT_TRUE(spinUntil([&] { return held.reached.load(); }));
        // Deleted while the worker is still blocked inside the opener.
        delete wait;
    }
    held.release.release();
    // The archive still appears, so the worker finishes even with its window gone.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(archive()); }));
    QTest::qWait(50); // the worker's end reaches nobody
}

// ---- main window: update checks --------------------------------------------

QByteArray releaseDescription(const QString &version)
{
    // Mandatory release description: version, mustupdate, release date and one English log entry
    // "Faster", nested under software.update beside the name.
    const QVariantMap update{{"version", version},
                             {"mustupdate", true},
                             {"release_date", "2015-05-02"},
                             {"release_log", QVariantList{QVariantMap{{"language", "en"}, {"content", "Faster"}}}}};
    return PropertyList::toXml(QVariantMap{{"software", QVariantMap{{"name", "Snapvale"}, {"update", update}}}});
}

// Derives from Diagnostics to reuse its settings, log and package options in the background-check
// test.
class UpdateChecks : public Diagnostics {
protected:
    // The certificate is made once per suite. Its folder is heap-held so it lives until
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite()
    {
        certDir = new TempDir;
        tls = testhttps::makeCertificate(*certDir);
    }
    static void TearDownTestSuite()
    {
        delete certDir;
        certDir = nullptr;
    }
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        // tls stays empty when certificate creation failed, and every test then skips.
        if (!tls)
            GTEST_SKIP() << "openssl could not make a test certificate";
        server = std::make_unique<testhttps::LocalHttpsServer>(*tls);
        ASSERT_TRUE(server->listening);
        // By default the server answers with 1.0.10, a newer version than the 1.0.9 set below.
        server->answer = testhttps::httpAnswer(releaseDescription("1.0.10"));
    }
    void pointAtServer(UpdateCheckFlow *checks) const
    {
        // The checker gets the local server's address, a 10-second limit and the test certificate
        // as its trust list.
        checks->setCheckerOptions({server->url(), std::chrono::seconds(10), {tls->certificate}});
        checks->setCurrentVersion("1.0.9");
    }

    static inline TempDir *certDir = nullptr;
    static inline std::optional<testhttps::TestCertificate> tls;
    std::unique_ptr<testhttps::LocalHttpsServer> server;
};

TEST_F(UpdateChecks, ABackgroundResultWaitsForTheFeedbackWindowAndIsShownAfter)
{
    // Background checks are switched on before the window is built.
    ProductInfo::singleton().setCheckUpdatesInBackground(true);
    MainWindow window;
    window.show();
    pointAtServer(window.updateChecks());
    HeldArchive held;
    window.diagnostics()->setOptionsSource([&] {
        DiagnosticsPackage::Options o = options();
        o.openArchive = held.opener();
        return o;
    });
    window.diagnostics()->setRevealer([](const QString &) {});
    QSignalSpy packed(window.diagnostics(), &DiagnosticsFlow::finished);
    window.diagnostics()->start();
    window.diagnostics()->dialog()->accept();
    // The diagnostics wait window is now open as the feedback window that a background result has
    // to wait for.
    ASSERT_NE(window.feedbackWindow(), nullptr);

    QSignalSpy checked(window.updateChecks(), &UpdateCheckFlow::backgroundCheckDone);
    ASSERT_TRUE(window.updateChecks()->startBackgroundCheck());
    // A second start returns false while the first check exists.
    EXPECT_FALSE(window.updateChecks()->startBackgroundCheck()) << "it runs once";
    ASSERT_TRUE(spinUntil([&] { return checked.count() == 1; }));
    EXPECT_EQ(checked.at(0).at(0).toInt(), 1);
    // The result (1, newer) is kept back as deferred instead of opening a window over the running
    // one.
    EXPECT_EQ(window.updateChecks()->window(), nullptr) << "nothing interrupts the running window";
    EXPECT_TRUE(window.updateChecks()->gate().hasDeferred());

    // The feedback window ends; the package's message that follows it is
    // a modal window too, so the result still waits.
    held.release.release();
    ASSERT_TRUE(spinUntil([&] { return packed.count() == 1; }));
    ASSERT_NE(window.diagnostics()->message(), nullptr);
    // 700 ms gives a deferred window time to appear; it must not while the message is still open.
    QTest::qWait(700);
    EXPECT_EQ(window.updateChecks()->window(), nullptr);
    window.diagnostics()->message()->close();
    // Closing the last modal window releases the deferred result, which then opens its update
    // window.
    ASSERT_TRUE(spinUntil([&] { return window.updateChecks()->window() != nullptr; }));
    UpdateWindow *update = window.updateChecks()->window();
    EXPECT_EQ(update->status(), 1);
    EXPECT_TRUE(update->newVersionText().contains("1.0.10"));
    // The release was marked mandatory: nothing of it is kept.
    update->close();
    EXPECT_FALSE(ProductInfo::singleton().mustUpdate());
    EXPECT_FALSE(ProductInfo::singleton().checkMustUpdate());
}

TEST_F(UpdateChecks, AUserStartedCheckOpensAtOnceAndShowsTheAnswer)
{
    const struct {
        const char *name;
        QByteArray answer;
        int status;
    } cases[] = {
        {"newer", testhttps::httpAnswer(releaseDescription("1.0.10")), 1},
        {"same", testhttps::httpAnswer(releaseDescription("1.0.9")), 0},
        {"server error", testhttps::httpAnswer("", true, "500 Internal Server Error"), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answer = c.answer;
        MainWindow window;
        pointAtServer(window.updateChecks());
        window.findChild<QAction *>("checkUpdatesAction")->trigger();
        UpdateWindow *update = window.updateChecks()->window();
        ASSERT_NE(update, nullptr) << "the window opens before the answer";
        // The window is already open, showing the waiting text, before any answer arrives.
        EXPECT_TRUE(update->isWaiting());
        EXPECT_EQ(update->messageText(), text("NVXTrans_Check_Update_Update_Wait"));
        ASSERT_TRUE(spinUntil([&] { return !update->isWaiting(); }));
        EXPECT_EQ(update->status(), c.status);
    }
}

TEST_F(UpdateChecks, ABackgroundCheckThatIsSwitchedOffDoesNotRun)
{
    // Background checks are off when the window is built and turned on only afterwards. The window
    // must still refuse, so it follows the setting it saw at construction.
    ProductInfo::singleton().setCheckUpdatesInBackground(false);
    MainWindow window;
    ProductInfo::singleton().setCheckUpdatesInBackground(true);
    pointAtServer(window.updateChecks());
    EXPECT_FALSE(window.updateChecks()->startBackgroundCheck());
    QTest::qWait(100);
    // The server saw no connection at all.
    EXPECT_EQ(server->connections, 0);
}

} // namespace
