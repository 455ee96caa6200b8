#pragma once

// A local https server for the update checker's tests: a certificate for
// 127.0.0.1 made with openssl for the test run, and a server on the
// loopback address that answers every request with a fixed answer.

#include "TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <optional>

namespace testhttps {

// A certificate for 127.0.0.1 made for this test run, so the checker can be
// told to trust it (and only it).
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

inline std::optional<TestCertificate> makeCertificate(const TempDir &dir)
{
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        return std::nullopt;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem"), "-days", "2", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile cert(dir.file("cert.pem")), key(dir.file("key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return std::nullopt;
    TestCertificate made{QSslCertificate(cert.readAll(), QSsl::Pem), QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem)};
    if (made.certificate.isNull() || made.key.isNull())
        return std::nullopt;
    return made;
}

inline QByteArray httpAnswer(const QByteArray &body, bool withLength = true, const QByteArray &status = "200 OK")
{
    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nConnection: close\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// An https server on the loopback address that answers every request with
// `answer` (nothing at all when it is null) and counts connections.
class LocalHttpsServer {
public:
    explicit LocalHttpsServer(const TestCertificate &tls)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls.certificate);
        config.setPrivateKey(tls.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificate
        server_.setSslConfiguration(config);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                ++connections;
                socket->setParent(&server_);
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n") || answer.isNull())
                        return;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
        listening = server_.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path = "/release.plist") const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

    QByteArray answer;
    int connections = 0;
    bool listening = false;

private:
    QSslServer server_;
};

} // namespace testhttps
