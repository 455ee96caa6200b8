/*
 * Tests the routine that reveals a file by first asking a file-manager backend to show it and,
 * only if that fails, asking to open the file's parent folder. The backend is two injected
 * callbacks that record the URLs they get and return whether they succeeded, so each case can
 * check which was called and with what. A missing file or an empty path returns Method::None
 * without calling either. The second test sends the session-bus call to a socket path that does
 * not exist and checks that it fails well inside its timeout.
 */
#include "FileReveal.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Method = FileReveal::Method;

TEST(FileReveal, FallsBackToOpeningTheFolderWhenNoFileManagerTakesIt)
{
    TempDir dir;
    // The space and the '#' in the folder name test the URL encoding: an unencoded '#' would start
    // a fragment and cut the path short.
    const QString file = dir.file("Norvix Send Logs #1/LogFile.zip");
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // fileManager and folderOpens are what the two callbacks return; folderAsked says whether the
    // folder fallback must have been called.
    const struct {
        const char *what;
        bool fileManager;
        bool folderOpens;
        Method method;
        bool folderAsked;
    } cases[] = {
        {"a file manager shows it", true, true, Method::FileManager, false},
        {"no file manager: the folder is opened", false, true, Method::OpenFolder, true},
        {"nothing works", false, false, Method::None, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QUrl> shown, opened;
        FileReveal::Backend backend{[&](const QUrl &u) { shown << u; return c.fileManager; },
                                       [&](const QUrl &u) { opened << u; return c.folderOpens; }};
        EXPECT_EQ(FileReveal::reveal(file, backend), c.method);
        // The file manager is asked exactly once in every case, including the ones that fall back.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].toLocalFile(), file);
        // Everything but '/' is percent-encoded, so the space becomes %20 and '#' becomes %23.
        EXPECT_EQ(shown[0].toString(QUrl::FullyEncoded), "file://" + QUrl::toPercentEncoding(file, "/"));
        EXPECT_EQ(opened.size(), c.folderAsked ? 1 : 0);
        if (!opened.isEmpty()) {
            EXPECT_EQ(opened[0].toLocalFile(), QFileInfo(file).path());
        }
    }

    int calls = 0;
    // Both callbacks would succeed and count their calls, so a count of zero shows that the file's
    // existence is checked before any backend is asked.
    FileReveal::Backend counting{[&](const QUrl &) { return ++calls > 0; }, [&](const QUrl &) { return ++calls > 0; }};
    EXPECT_EQ(FileReveal::reveal(dir.file("missing.zip"), counting), Method::None);
    EXPECT_EQ(FileReveal::reveal("", counting), Method::None);
    EXPECT_EQ(calls, 0);
}

TEST(FileReveal, WithoutASessionBusTheFileManagerCallFailsAtOnce)
{
    // A unix socket path that does not exist makes the connection fail at once rather than wait
    // for a reply.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/snapvale-test-bus");
    QElapsedTimer timer;
    timer.start();
    // 2000 is the timeout passed to the call; the check below requires the call to return before
    // it runs out.
    EXPECT_FALSE(FileReveal::showItemsOnSessionBus(QUrl::fromLocalFile("/tmp/x.zip"), 2000));
    EXPECT_LT(timer.elapsed(), 2000) << "no wait for a bus that is not there";
}

} // namespace
