/*
 * Lets one running instance be reached by later starts over a local socket whose name comes from
 * the user id and the lock path. The lock holder calls listen() and answers each client's single
 * JSON line, an activate flag with a list of simulate folders, with "ok" before emitting
 * activationRequested. A second start calls handOver(), which connects, writes that line and waits
 * for the answer, all within one deadline.
 */
#include "RunningInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

QString RunningInstance::serverName(const QString &lockPath)
{
    // The first 12 hex digits of the SHA-1 of the lock path, combined with the user id, give each
    // user and each lock path a separate name.
    const QByteArray hash = QCryptographicHash::hash(lockPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("snapvale-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

RunningInstance::RunningInstance(const QString &name, QObject *parent) : QObject(parent), name_(name)
{
    // Restricts the socket to the user who runs the server.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several connections, so all pending ones are drained.
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request over kMaxRequest bytes is aborted; a shorter one without a full line
                // yet waits for more data.
                if (socket->bytesAvailable() > kMaxRequest || !socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxRequest)
                        socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(kMaxRequest);
                // A line that is not a JSON object yields an empty object, so activate reads false
                // and the client is aborted.
                const QJsonObject request = QJsonDocument::fromJson(line).object();
                if (!request.value(QStringLiteral("activate")).toBool()) {
                    socket->abort();
                    return;
                }
                QStringList folders;
                // Entries that are not strings are skipped.
                for (const QJsonValue &v : request.value(QStringLiteral("simulate")).toArray())
                    if (v.isString())
                        folders << v.toString();
                // Answered first: the second start ends while this one
                // attaches and raises its window.
                socket->write("ok\n");
                socket->flush();
                emit activationRequested(folders);
            });
            // A client that says nothing is dropped after a while.
            QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        }
    });
}

RunningInstance::~RunningInstance() { server_.close(); }

bool RunningInstance::listen(QString *error)
{
    // Only the lock holder gets here: a socket of that name is stale.
    QLocalServer::removeServer(name_);
    // listen() fails if another process already serves the name or the socket cannot be made; the
    // error text is passed back.
    if (server_.listen(name_))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

bool RunningInstance::handOver(const QString &name, const QStringList &simulateFolders, int timeoutMs,
                               QString *error)
{
    // One deadline covers connecting, writing and reading, so all the waits together stay within
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        *error = QStringLiteral("the running Snapvale does not listen (%1)").arg(socket.errorString());
        return false;
    }
    const QJsonObject request{{QStringLiteral("activate"), true},
                              {QStringLiteral("simulate"), QJsonArray::fromStringList(simulateFolders)}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        *error = QStringLiteral("the running Snapvale did not take the request (%1)").arg(socket.errorString());
        return false;
    }
    // A readyRead can bring part of a line, so the wait repeats until a whole line is there or the
    // deadline passes.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            *error = QStringLiteral("the running Snapvale did not answer");
            return false;
        }
    }
    // At most 16 bytes are read; trimming drops the newline before comparing.
    if (socket.readLine(16).trimmed() != "ok") {
        *error = QStringLiteral("the running Snapvale refused the request");
        return false;
    }
    return true;
}
