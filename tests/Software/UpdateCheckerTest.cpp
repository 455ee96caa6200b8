/*
 * Drives the update checker against a local HTTPS server in the same process and checks what it
 * reports. The suite makes one test certificate and each test gets its own server. The helper
 * check() runs one check inside its own event loop and gathers the listener's report together with
 * the failure reason. The tests cover numeric version comparison, that a must-update mark leaves
 * the stored settings untouched, refusal of bad answers, refusal of non-https addresses before any
 * connection is made, and the timeout. Two plain tests check the localized addresses and texts
 * that the update and about windows use.
 */
#include "LocalHttpsServer.h"
#include "Localization.h"
#include "UpdateChecker.h"
#include "ProductInfo.h"
#include "PropertyList.h"
#include "TempDir.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using testhttps::httpAnswer;
using testhttps::LocalHttpsServer;
using testhttps::makeCertificate;
using testhttps::TestCertificate;

// Collects what the listener reported; a check that never reports leaves status at -2 and calls at
// 0, which the assertions then show.
struct Outcome {
    int status = -2;
    UpdateInfoPtr info;
    bool manual = false;
    // Counts listener calls; check() requires exactly one.
    int calls = 0;
    QString reason;
};

// Runs one check to its end (or 15 s, which fails the test).
Outcome check(const QString &current, UpdateChecker::Options options, bool manual = false)
{
    Outcome out;
    UpdateChecker checker(current, manual, std::move(options));
    QEventLoop loop;
    // The loop is the listener's context object; the callback stores the report and quits the
    // loop, so loop.exec() below returns as soon as the result arrives.
    checker.setListener(&loop, [&](int status, UpdateInfoPtr info, bool isManual) {
        out.status = status;
        out.info = std::move(info);
        out.manual = isManual;
        ++out.calls;
        loop.quit();
    });
    checker.checkUpdate();
    // Checked before the loop runs, so a report made synchronously from checkUpdate() fails the
    // test here.
    EXPECT_EQ(out.calls, 0) << "the result is never reported from inside checkUpdate()";
    // If no report comes, the 15 s timer quits the loop and the calls check below fails instead of
    // the test hanging.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    // Read after the loop so it reflects the finished check; tests print it when a status is
    // unexpected.
    out.reason = checker.failureReason();
    EXPECT_EQ(out.calls, 1) << "one check reports exactly once";
    return out;
}

// Builds the XML property list the server serves: a software dictionary with a name, and an update
// dictionary holding the version, the mustupdate flag, a release date, a download uri and one
// English release note.
QByteArray releaseDescription(const QString &version, bool mustUpdate = false)
{
    const QVariantMap update{{"version", version},
                             {"mustupdate", mustUpdate},
                             {"release_date", "2015-05-02"},
                             {"uri", "https://www.snapvale.invalid/download"},
                             {"release_log", QVariantList{QVariantMap{{"language", "en"}, {"content", "Faster"}}}}};
    return PropertyList::toXml(QVariantMap{{"software", QVariantMap{{"name", "Snapvale"}, {"update", update}}}});
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    // Runs once for the whole suite; the certificate's temp dir lives until TearDownTestSuite, and
    // tls stays empty if making the certificate failed, which SetUp turns into a skip.
    static void SetUpTestSuite()
    {
        certDir = new TempDir;
        tls = makeCertificate(*certDir);
    }
    static void TearDownTestSuite()
    {
        delete certDir;
        certDir = nullptr;
    }
    // Each test gets a fresh server presenting the suite's certificate, so one test's answer or
    // connection count cannot carry over into another.
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        if (!tls)
            GTEST_SKIP() << "openssl could not make a test certificate";
        server = std::make_unique<LocalHttpsServer>(*tls);
        ASSERT_TRUE(server->listening);
    }
    // Options in field order: the server's address, the timeout (10 s unless given) and the test
    // certificate as an extra trusted certificate; the first refusal case shows that without it
    // the check fails.
    UpdateChecker::Options trusting(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return {server->url(), timeout, {tls->certificate}};
    }

    static inline TempDir *certDir = nullptr;
    static inline std::optional<TestCertificate> tls;
    std::unique_ptr<LocalHttpsServer> server;
};

TEST_F(UpdateCheckerTest, ComparesTheAnnouncedVersionNumerically)
{
    // Versions compare part by part as numbers. 1.0.9 against 1.0.10 is older because 10 > 9, even
    // though it sorts later as text, so status is 1. An equal or newer current version, or an
    // empty announced one, gives 0. Info is reported in every case.
    const struct {
        const char *current;
        const char *announced;
        int status;
    } cases[] = {{"1.0.9", "1.0.10", 1}, {"1.0.10", "1.0.10", 0}, {"1.0.11", "1.0.10", 0}, {"1.0.0", "", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " vs " + c.announced);
        server->answer = httpAnswer(releaseDescription(c.announced));
        // Passing manual = true checks that the flag is handed back unchanged to the listener.
        const Outcome out = check(c.current, trusting(), true);
        EXPECT_EQ(out.status, c.status) << out.reason.toStdString();
        ASSERT_TRUE(out.info);
        EXPECT_EQ(out.info->softwareVersion, c.announced);
        EXPECT_TRUE(out.manual);
    }
}

TEST_F(UpdateCheckerTest, MandatoryMarkChangesNothing)
{
    // The program's own settings store: nothing of the announcement may
    // reach it, so nothing can later force an update or quit.
    ProductInfo &settings = ProductInfo::singleton();
    // Saving first makes sure the settings file exists and gives the byte baseline that is
    // compared at the end.
    ASSERT_TRUE(settings.save());
    QFile before(settings.settingsPath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray saved = before.readAll();

    server->answer = httpAnswer(releaseDescription("2.0", true));
    // Both checks run against the program's own version; the must-update flag is the only
    // difference between the two answers.
    const Outcome mandatory = check(settings.version(), trusting());
    server->answer = httpAnswer(releaseDescription("2.0", false));
    const Outcome optional = check(settings.version(), trusting());

    // The mark changes neither the status nor the settings: afterwards no must-update state or new
    // version is recorded.
    EXPECT_EQ(mandatory.status, optional.status);
    EXPECT_EQ(mandatory.status, UpdateChecker::NewerVersion);
    EXPECT_FALSE(settings.mustUpdate());
    EXPECT_TRUE(settings.newversion().isNull());
    EXPECT_FALSE(settings.checkMustUpdate());
    QFile after(settings.settingsPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), saved) << "nothing of the announcement is persisted";
}

TEST_F(UpdateCheckerTest, RefusesWhatIsNotASafeHttpsAnswer)
{
    // Each case fails the check with a reason; none reports a version.
    QByteArray big = releaseDescription("9.9");
    // Spaces placed before the closing tag keep the XML well formed while pushing it past
    // kMaxDescriptionBytes by the size of the rest of the description.
    big.insert(big.indexOf("</plist>"), QByteArray(UpdateChecker::kMaxDescriptionBytes, ' '));
    // Each answer is refused for a single reason: an untrusted certificate, a body over the size
    // bound served two ways, a body that is not a property list, or a 404 status.
    const struct {
        const char *what;
        QByteArray answer;
        bool trust;
    } cases[] = {
        {"a certificate nobody vouches for", httpAnswer(releaseDescription("9.9")), false},
        {"an oversized description with its length", httpAnswer(big, true), true},
        {"an oversized description without a length", httpAnswer(big, false), true},
        {"a body that is no property list", httpAnswer("<html>hello</html>"), true},
        {"an answer other than 200", httpAnswer(releaseDescription("9.9"), true, "404 Not Found"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->answer = c.answer;
        UpdateChecker::Options options = trusting();
        // With the extra certificate gone, nothing vouches for the server's certificate, so the
        // TLS handshake itself must fail the check.
        if (!c.trust)
            options.additionalTrustedCertificates.clear();
        const Outcome out = check("1.0", options);
        EXPECT_EQ(out.status, UpdateChecker::Failed);
        EXPECT_FALSE(out.info);
        EXPECT_FALSE(out.reason.isEmpty());
    }
}

TEST_F(UpdateCheckerTest, NeverFetchesFromAnAddressThatIsNotHttps)
{
    // A plain server that would answer a newer version; it must never be asked.
    QTcpServer plain;
    // Listens on loopback on a port the system picks; the URLs below point at that port, so
    // following an http or ftp address would reach this server and be counted.
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        ++connections;
        QTcpSocket *socket = plain.nextPendingConnection();
        socket->write(httpAnswer(releaseDescription("9.9")));
        socket->disconnectFromHost();
    });
    const QString port = QString::number(plain.serverPort());
    // Besides http and ftp, a file URL and a relative address with no scheme must also be refused,
    // with a reason naming https.
    for (const QString &address : {"http://127.0.0.1:" + port + "/release.plist", "ftp://127.0.0.1:" + port + "/r",
                                   QString("file:///etc/hostname"), QString("release.plist")}) {
        SCOPED_TRACE(address.toStdString());
        // No extra certificates are given: these must fail on the address alone.
        const Outcome out = check("1.0", {QUrl(address), std::chrono::seconds(5), {}});
        EXPECT_EQ(out.status, UpdateChecker::Failed);
        EXPECT_TRUE(out.reason.contains("https")) << out.reason.toStdString();
    }
    // Runs the event loop briefly so that any connection that did reach the plain server has its
    // newConnection delivered before the count is checked.
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(connections, 0);
}

TEST_F(UpdateCheckerTest, AServerThatNeverAnswersTimesOut)
{
    server->answer = QByteArray(); // accepts, reads the request, says nothing
    // With a 300 ms timeout the failure reason must state that duration; exactly one connection
    // shows that the checker connected once and did not retry.
    const Outcome out = check("1.0", trusting(std::chrono::milliseconds(300)));
    EXPECT_EQ(out.status, UpdateChecker::Failed);
    EXPECT_TRUE(out.reason.contains("300 ms")) << out.reason.toStdString();
    EXPECT_EQ(server->connections, 1);
}

TEST(UpdateCheckerAddresses, LocalizedAddressesAreHttps)
{
    // The built-in description address and each localized URL text must pass the same
    // isOpenableAddress check that addresses to be opened go through.
    EXPECT_TRUE(UpdateInfo::isOpenableAddress(UpdateChecker::defaultDescriptionAddress()));
    for (const char *key : {"Download_Url", "NVXTrans_About_Support_URL", "NVXTrans_About_Home_URL"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(UpdateInfo::isOpenableAddress(QUrl(Localization::text(key))));
    }
    // The download page: the description's own, else the localized one.
    auto info = std::make_shared<UpdateInfo>();
    EXPECT_EQ(UpdateChecker::downloadPage(info), QUrl(Localization::text("Download_Url")));
    info->updateURL = QUrl("https://www.snapvale.invalid/v2");
    EXPECT_EQ(UpdateChecker::downloadPage(info), info->updateURL);
}

TEST(UpdateCheckerAddresses, EveryTextOfTheUpdateAndAboutWindowsExists)
{
    // Each key used by the update and about windows must resolve to non-empty text in the current
    // language.
    for (const char *key :
         {"UpdateFile_Url", "Update_FileName", "Download_Url", "NVXTrans_Check_Update_Update_Wait",
          "NVXTrans_Check_Update_Version", "NVXTrans_Check_Update_Uptodate", "NVXTrans_Check_Update_Failed_Get_Update",
          "NVXTrans_Check_Update_Should_Update", "NVXTrans_Check_Update_Must_Update",
          "NVXTrans_Check_Update_Found_New_Version", "MainWindow_CheckUpdate", "About_Copyright",
          "NVXTrans_About_Support", "NVXTrans_About_Support_String", "NVXTrans_About_Support_URL",
          "NVXTrans_About_Home", "NVXTrans_About_Home_String", "NVXTrans_About_Home_URL", "NVXTrans_About_Version"}) {
        EXPECT_FALSE(Localization::text(key).isEmpty()) << key;
    }
    // Formats take their arguments in order.
    EXPECT_TRUE(Localization::text("NVXTrans_Check_Update_Uptodate").contains("%1"));
    EXPECT_TRUE(Localization::text("NVXTrans_Check_Update_Found_New_Version").contains("%2"));
}

} // namespace
