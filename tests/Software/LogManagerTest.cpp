/*
 * Exercises the logging facade: each message becomes one line with a local time stamp, two spaces
 * and the text, written to a file in the logs folder and optionally echoed to a console stream.
 * The options inject the clock, the name source, the console and the age timer, so the tests can
 * drive rolling by size and by age, retention of closed files, name choice and concurrent writers
 * without depending on real time. The helpers read a file back as its list of messages and list
 * log files by their exact naming rule, which the retention and thread tests use to gather every
 * file a run made.
 */
#include "ScopedTimeZone.h"
#include "AppFolders.h"
#include "LogFileSink.h"
#include "LogManager.h"
#include "QtMessageCapture.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

namespace {

// The size at which a file closes under the default rules: the rolling test expects a file of
// exactly kLimit bytes to roll and one of kLimit - 1 bytes not to.
constexpr qint64 kLimit = 5242880;
// "yyyy/MM/dd HH:mm:ss:SSS" and the two spaces before the message.
constexpr qint64 kStampBytes = 25;

// Captures the text after the stamp and two spaces, for example "hello" from "2015/04/16
// 09:05:07:045  hello"; because lines are split on '\n' first, the second line of a multi-line
// message shows up as "<bad>".
const QRegularExpression kLine(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}  (.*)$"));

// Time the tests move by hand.
class ManualClock {
public:
    // Starts at a fixed UTC instant so that age checks never depend on the real time; the value is
    // atomic so the test can advance it while another thread reads it.
    ManualClock() : ms_(QDateTime(QDate(2015, 4, 16), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()) {}
    LogManager::Clock function()
    {
        // The lambda captures this, so the clock must outlive every LogManager it is given; the
        // managers here are locals of each test and are destroyed before the fixture.
        return [this] { return QDateTime::fromMSecsSinceEpoch(ms_.load(), Qt::UTC); };
    }
    // Converts to milliseconds: advancing by 604800 s adds 604800000 ms.
    void advanceSeconds(qint64 s) { ms_ += s * 1000; }

private:
    std::atomic<qint64> ms_;
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which messages() turns into an empty list.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The messages of a log file, in file order; a line without the time stamp
// shows up as "<bad> ..." so that the comparison names it.
QStringList messages(const QString &path)
{
    QStringList out;
    QByteArray all = contents(path);
    if (all.isEmpty())
        return out;
    // Without this chop, split would yield a trailing empty element that would be reported as
    // "<bad> ".
    if (all.endsWith('\n'))
        all.chop(1);
    for (const QByteArray &raw : all.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QRegularExpressionMatch m = kLine.match(line);
        out << (m.hasMatch() ? m.captured(1) : QStringLiteral("<bad> ") + line);
    }
    return out;
}

// The log files of a folder by their exact naming rule.
QStringList logFileNames(const QString &folder)
{
    // Exactly six upper-case hex digits, so "log-abcdef.txt" and "notes.txt" are never counted as
    // log files.
    static const QRegularExpression name(QStringLiteral("^log-[0-9A-F]{6}\\.txt$"));
    // The result is sorted by name, not by age, so callers must not read it as a time order.
    return QDir(folder).entryList(QDir::Files, QDir::Name).filter(name);
}

class LogManagerTest : public ::testing::Test {
protected:
    LogManager::Options options()
    {
        LogManager::Options o;
        o.logsFolder = dir.file("LogsFolder");
        o.clock = clock.function();
        o.console = nullptr;
        // With the interval at zero, age rolls can only be triggered by a write.
        o.ageCheckInterval = std::chrono::milliseconds(0); // no timer unless a test wants one
        return o;
    }

    TempDir dir;
    ManualClock clock;
};

// ---- Line format -----------------------------------------------------------

TEST(LogLineFormat, LocalTimeTwoSpacesMessageAndOneLineFeed)
{
    ScopedTimeZone zone("CST-8"); // eight hours ahead of UTC
    // 01:05:07.045 UTC read in the zone above is 09:05:07.045, so the expected stamps prove that
    // local time is used.
    const auto at = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(QDateTime(QDate(2015, 4, 16), QTime(1, 5, 7, 45), Qt::UTC).toMSecsSinceEpoch()));
    const struct {
        const char *message;
        const char *line;
    } cases[] = {
        {"hello", "2015/04/16 09:05:07:045  hello\n"},
        {"ends with a feed\n", "2015/04/16 09:05:07:045  ends with a feed\n"},
        {"", "2015/04/16 09:05:07:045  \n"},
        {"two\nlines", "2015/04/16 09:05:07:045  two\nlines\n"},
        {"%@ %d {} {0} %s %v", "2015/04/16 09:05:07:045  %@ %d {} {0} %s %v\n"},
        {"tab\tkept", "2015/04/16 09:05:07:045  tab\tkept\n"},
        // A device name that would colour the terminal, hide text behind a
        // carriage return or ring: escaped, the rest kept.
        {"IMG\x1b[31m\rX\x07\x7f", "2015/04/16 09:05:07:045  IMG\\x1B[31m\\x0DX\\x07\\x7F\n"},
        // The C1 control CSI (U+009B) next to ordinary accented text.
        {"caf\xc3\xa9 \xc2\x9b" "2J \xc2\xa0", "2015/04/16 09:05:07:045  caf\xc3\xa9 \\u009B2J \xc2\xa0\n"},
    };
    for (const auto &c : cases) {
        LogLineFormatter formatter;
        // The formatter is run on a bare log message; the logger name and the level given here do
        // not appear in the expected line.
        const spdlog::details::log_msg msg(at, spdlog::source_loc{}, "snapvale", spdlog::level::info, c.message);
        spdlog::memory_buf_t out;
        formatter.format(msg, out);
        EXPECT_EQ(std::string(out.data(), out.size()), c.line) << c.message;
    }
}

TEST_F(LogManagerTest, MessagesAreWrittenLiterallyToTheFileAndTheConsole)
{
    // A temporary stream stands as the console so that the echo can be read back and compared.
    std::FILE *console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    LogManager::Options o = options();
    o.console = console;
    // printf and fmt style placeholders and non-ASCII text, all of which must come out verbatim.
    const QStringList written = {"path:%@ count %d", "{} {0} {:>10} %s %%", QString::fromUtf8("Grüße 写真 {}"),
                                 "warning %@"};
    {
        LogManager log(o);
        log.writeInfoLog(written[0]);
        log.writeInfoLog(written[1]);
        log.writeErrorLog(written[2]);
        log.writeWarnLog(written[3]);
        log.flush();
        // All three levels produce the same line shape, with no level tag, so they parse as plain
        // messages in call order.
        EXPECT_EQ(messages(log.logFilePath()), written);

        std::fflush(console);
        std::rewind(console);
        QFile echo;
        ASSERT_TRUE(echo.open(console, QIODevice::ReadOnly));
        // The echo is byte for byte the same as the file.
        EXPECT_EQ(echo.readAll(), contents(log.logFilePath()));
    }
    std::fclose(console);
}

// The echo can be turned off and on; Qt's own messages reach the log while
// a capture lives, and with the echo off only warnings and worse still go
// on to the handler before it (standard error in a real process).
TEST_F(LogManagerTest, EchoSwitchAndQtMessagesCapturedIntoTheLog)
{
    std::FILE *console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    LogManager::Options o = options();
    o.console = console;
    o.echo = false;
    // Static because the handler has to be a capture-less lambda to convert to a QtMessageHandler
    // function pointer.
    static QStringList passedOn;
    passedOn.clear();
    // The handler installed before is kept so it can be restored after the test.
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { passedOn << m; });
    {
        LogManager log(o);
        EXPECT_FALSE(log.consoleEcho());
        {
            const QtMessageCapture capture(&log);
            log.writeInfoLog("quiet line");
            qInfo("qt information");
            qWarning("qt warning");
            log.setConsoleEcho(true);
            log.writeInfoLog("echoed line");
            qWarning("echoed warning");
        }
        // Once the capture is gone, Qt messages go straight to the earlier handler and no longer
        // reach the log.
        qInfo("after the capture");
        log.flush();
        EXPECT_EQ(messages(log.logFilePath()),
                  QStringList({"quiet line", "qt information", "qt warning", "echoed line", "echoed warning"}));
        std::fflush(console);
        std::rewind(console);
        QFile echo;
        ASSERT_TRUE(echo.open(console, QIODevice::ReadOnly));
        const QString echoed = QString::fromUtf8(echo.readAll());
        EXPECT_TRUE(echoed.contains("echoed line") && echoed.contains("echoed warning")) << echoed.toStdString();
        // Lines written while the echo was off never reach the console, even after the echo is
        // turned back on.
        EXPECT_FALSE(echoed.contains("quiet line") || echoed.contains("qt information") || echoed.contains("qt warning"))
            << echoed.toStdString();
    }
    qInstallMessageHandler(before);
    std::fclose(console);
    // "qt warning" is passed on because the echo was off at the time; "qt information" is not,
    // being below warning; "echoed warning" is not, since the echo showed it; "after the capture"
    // came after the capture ended.
    EXPECT_EQ(passedOn, QStringList({"qt warning", "after the capture"}));
}

TEST_F(LogManagerTest, ErrorLineIsInTheFileWhenTheCallReturns)
{
    LogManager log(options());
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        expected << QStringLiteral("queued line %1").arg(i);
        log.writeInfoLog(expected.last());
    }
    expected << QStringLiteral("error line");
    // writeErrorLog returns only after all 20000 queued lines and the error line itself are in the
    // file.
    log.writeErrorLog(expected.last());
    // No flush: the queued lines before the error and the error itself must
    // already be in the file, in call order.
    EXPECT_EQ(messages(log.logFilePath()), expected);
}

// ---- Rolling and retention -------------------------------------------------

TEST_F(LogManagerTest, FileRollsRightAfterTheWriteThatReachesTheLimit)
{
    const struct {
        qint64 firstFileBytes;
        bool rolls;
    } cases[] = {{kLimit - 1, false}, {kLimit, true}};
    for (const auto &c : cases) {
        TempDir folder;
        LogManager::Options o = options();
        o.logsFolder = folder.path();
        LogManager log(o);
        // The message length is chosen so that stamp, text and feed add up exactly: kLimit - 26
        // 'x' bytes plus 25 plus 1 gives kLimit.
        const QString big(int(c.firstFileBytes - kStampBytes - 1), u'x');
        log.writeInfoLog(big);
        log.flush();
        const QString first = log.logFilePath();
        EXPECT_EQ(QFileInfo(first).size(), c.firstFileBytes);
        // The roll happens on the very write that reaches the limit, before any later write.
        EXPECT_EQ(log.currentLogFilePath() != first, c.rolls) << c.firstFileBytes;

        log.writeInfoLog("next");
        log.flush();
        const QStringList firstMessages = messages(first);
        if (c.rolls) {
            EXPECT_EQ(firstMessages, QStringList{big});
            EXPECT_EQ(messages(log.currentLogFilePath()), QStringList{"next"});
        } else {
            // The line that crosses the limit still goes into the file,
            // which is closed right after it.
            EXPECT_EQ(firstMessages, QStringList({big, "next"}));
            // "next" takes 25 + 4 + 1 = 30 bytes, so the file grows from kLimit - 1 past the limit
            // and closes after it.
            EXPECT_NE(log.currentLogFilePath(), first);
        }
    }
}

TEST_F(LogManagerTest, KeepsTheFiveNewestClosedFilesByCreation)
{
    const QString folder = dir.file("LogsFolder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two files of earlier runs whose name order is the opposite of their
    // age, and files that are not log files.
    const auto earlier = [&](const QString &name, int hoursAgo) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
        f.flush(); // a later write would move the time again
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo),
                                  QFileDevice::FileModificationTime));
    };
    earlier("log-FFFFF0.txt", 3);
    earlier("log-0000A1.txt", 2);
    // notes.txt and the lower-case log-abcdef.txt are older than everything else but do not follow
    // the naming rule, so retention must leave them alone.
    earlier("notes.txt", 5);
    earlier("log-abcdef.txt", 5);

    LogManager::Options o = options();
    // With a 1-byte limit, every write closes its file and opens a new one.
    o.rules.maxFileSize = 1; // every line closes its file
    LogManager log(o);
    const auto present = [&](const char *name) { return QFileInfo::exists(folder + "/" + name); };

    for (int i = 1; i <= 3; ++i)
        log.writeInfoLog(QStringLiteral("line %1").arg(i));
    log.flush();
    // The two older files plus this run's three closed files make exactly five, so nothing is
    // deleted yet.
    EXPECT_TRUE(present("log-FFFFF0.txt")) << "five closed files are kept";

    log.writeInfoLog("line 4"); // a sixth closed file: the oldest goes
    log.flush();
    EXPECT_FALSE(present("log-FFFFF0.txt"));
    EXPECT_TRUE(present("log-0000A1.txt"));

    log.writeInfoLog("line 5");
    log.writeInfoLog("line 6");
    log.flush();
    EXPECT_FALSE(present("log-0000A1.txt"));
    // logFilePath() keeps naming the run's first file, while currentLogFilePath() follows the
    // rolls.
    EXPECT_FALSE(QFileInfo::exists(log.logFilePath())) << "the first file of this run held line 1";

    QStringList kept;
    for (const QString &name : logFileNames(folder))
        kept << messages(folder + "/" + name);
    kept.sort();
    EXPECT_EQ(kept, QStringList({"line 2", "line 3", "line 4", "line 5", "line 6"}));
    // Six means the five closed files plus the current, still empty file.
    EXPECT_EQ(logFileNames(folder).size(), 6) << "five closed files and the empty current one";
    EXPECT_TRUE(present("notes.txt"));
    EXPECT_TRUE(present("log-abcdef.txt"));
}

TEST_F(LogManagerTest, FileRollsOnTheFirstWriteAfterSevenDays)
{
    LogManager log(options());
    log.writeInfoLog("a");
    // 604800 s is 7 × 86400; one second short of that, the file is not yet old enough to roll.
    clock.advanceSeconds(604800 - 1);
    log.writeInfoLog("b");
    log.flush();
    EXPECT_EQ(log.currentLogFilePath(), log.logFilePath());

    clock.advanceSeconds(1);
    // Age is counted from the clock time when the file was opened, so this write at exactly seven
    // days rolls first and "c" goes into the new file.
    log.writeInfoLog("c");
    log.flush();
    EXPECT_EQ(messages(log.logFilePath()), QStringList({"a", "b"}));
    EXPECT_NE(log.currentLogFilePath(), log.logFilePath());
    EXPECT_EQ(messages(log.currentLogFilePath()), QStringList{"c"});
}

TEST_F(LogManagerTest, TimerRollsAnIdleFileWhenItIsSevenDaysOld)
{
    LogManager::Options o = options();
    // A 5 ms timer with no write after the clock moves, so only the timer can cause the roll.
    o.ageCheckInterval = std::chrono::milliseconds(5);
    LogManager log(o);
    log.writeInfoLog("before");
    log.flush();
    clock.advanceSeconds(604800);

    QElapsedTimer waited;
    waited.start();
    // Polls for up to 10 s instead of sleeping a fixed time, so the test ends as soon as the roll
    // is seen.
    while (log.currentLogFilePath() == log.logFilePath() && waited.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_NE(log.currentLogFilePath(), log.logFilePath()) << "no roll within 10 s";
    EXPECT_EQ(messages(log.logFilePath()), QStringList{"before"});
}

// ---- File names ------------------------------------------------------------

TEST_F(LogManagerTest, TakenOrMalformedNamesAreSkipped)
{
    const QString folder = dir.file("LogsFolder");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile taken(folder + "/log-AAAAAA.txt");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep\n");
    taken.close();

    // In order: a name already taken (twice), lower case, too short, and finally a valid free
    // name; EEEEEE is returned only if the list runs out and would show up as a wrong path.
    QStringList candidates = {"AAAAAA", "AAAAAA", "abcdef", "ABC", "ABCDEF"};
    LogManager::Options o = options();
    o.names = [&] { return candidates.isEmpty() ? QStringLiteral("EEEEEE") : candidates.takeFirst(); };
    LogManager log(o);
    EXPECT_EQ(log.logFilePath(), folder + "/log-ABCDEF.txt");
    // Skipping a taken name must leave that file's content untouched.
    EXPECT_EQ(contents(folder + "/log-AAAAAA.txt"), QByteArray("keep\n"));
}

TEST_F(LogManagerTest, RandomNamesAreSixUpperCaseHexCharacters)
{
    LogManager::Options o = options();
    o.rules.maxFileSize = 1;
    o.rules.keptClosedFiles = 100;
    LogManager log(o);
    for (int i = 0; i < 20; ++i)
        log.writeInfoLog("x");
    log.flush();
    const QStringList names = logFileNames(o.logsFolder);
    // 20 one-line files each closed by the 1-byte limit, plus the current one; keeping 100 closed
    // files means none is deleted.
    EXPECT_EQ(names.size(), 21);
    // Equal counts mean no file in the folder falls outside the naming rule.
    EXPECT_EQ(QDir(o.logsFolder).entryList(QDir::Files).size(), 21) << "every file follows the naming rule";
}

// ---- Threads ---------------------------------------------------------------

TEST_F(LogManagerTest, FourThreadsLoseNoLineAndNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 100000;
    LogManager::Options o = options();
    // 400000 lines of about 48 bytes each come to roughly 19 MB, or about 18 files of 1 MiB, which
    // is what the final check for more than 10 relies on.
    o.rules.maxFileSize = 1 << 20; // rolls many times while the threads write
    // A high enough limit that no file is deleted, so a missing line can only mean a lost write.
    o.rules.keptClosedFiles = 1000;
    LogManager log(o);
    {
        // jthreads join when this scope ends, so all writes have been made before the flush.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, t] {
                for (int n = 0; n < kLines; ++n)
                    log.writeInfoLog(QStringLiteral("thread %1 line %2 end").arg(t).arg(n));
            });
        }
    }
    log.flush();

    // Every line whole, each thread's lines in call order within a file, and
    // each line exactly once over all files.
    const QRegularExpression body(QStringLiteral("^thread (\\d) line (\\d+) end$"));
    std::vector<std::vector<char>> seen(kThreads, std::vector<char>(kLines, 0));
    int malformed = 0, duplicates = 0, outOfOrder = 0;
    for (const QString &name : logFileNames(o.logsFolder)) {
        // last is reset for each file; since n <= last counts, a repeat inside one file also
        // counts as out of order.
        std::vector<int> last(kThreads, -1);
        for (const QString &m : messages(o.logsFolder + "/" + name)) {
            const QRegularExpressionMatch match = body.match(m);
            if (!match.hasMatch()) {
                ++malformed;
                continue;
            }
            const int t = match.captured(1).toInt();
            const int n = match.captured(2).toInt();
            // Out-of-range numbers are rejected before they are used to index seen.
            if (t >= kThreads || n >= kLines) {
                ++malformed;
                continue;
            }
            // The old flag is added before it is set, so a second sighting counts as a duplicate.
            duplicates += seen[t][n];
            seen[t][n] = 1;
            outOfOrder += n <= last[t];
            last[t] = n;
        }
    }
    int missing = 0;
    for (const auto &lines : seen)
        for (char s : lines)
            missing += !s;
    EXPECT_EQ(malformed, 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_GT(logFileNames(o.logsFolder).size(), 10);
}

// ---- Bad folders and the process-wide facade -------------------------------

TEST_F(LogManagerTest, UnusableLogsFolderStillReachesTheConsole)
{
    // The folder's parent is a regular file, so nothing can be created there
    // (whoever runs the test).
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::FILE *console = std::tmpfile();
    ASSERT_NE(console, nullptr);

    LogManager::Options o = options();
    o.logsFolder = dir.file("blocker/LogsFolder");
    o.console = console;
    {
        LogManager log(o);
        // An unusable folder leaves the path empty, yet the manager is still constructed and
        // writes still reach the console.
        EXPECT_TRUE(log.logFilePath().isEmpty());
        log.writeInfoLog("info");
        log.writeErrorLog("error");
        log.flush();
        EXPECT_TRUE(log.currentLogFilePath().isEmpty());
    }
    std::fflush(console);
    std::rewind(console);
    QFile echo;
    ASSERT_TRUE(echo.open(console, QIODevice::ReadOnly));
    const QList<QByteArray> lines = echo.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // Console lines have the same shape as file lines: stamp, two spaces, message.
    EXPECT_TRUE(lines[0].endsWith("  info"));
    EXPECT_TRUE(lines[1].endsWith("  error"));
    echo.close();
    std::fclose(console);
}

TEST(LogManagerSingleton, WritesIntoTheLogsFolderOfTheSupportFolder)
{
    // The process-wide instance takes its folder from the support path, and its log file already
    // exists by the time it is returned.
    LogManager &log = LogManager::singleton();
    EXPECT_EQ(log.logsFolderPath(), AppFolders::supportPath() + "/LogsFolder");
    EXPECT_EQ(QFileInfo(log.logFilePath()).absolutePath(), log.logsFolderPath());
    EXPECT_TRUE(QFileInfo(log.logFilePath()).isFile());
}

} // namespace
