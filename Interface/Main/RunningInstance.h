#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// The hand-over between two starts of the program by the same person. The
// start that holds the instance lock listens on a local socket named after
// the user and the lock; a second start sends it its request (bring the
// window to the front, and attach the simulated device folders it was
// given) and ends once the first has taken it.
//
// A request is one line of JSON ({"activate": true, "simulate": [folders]})
// of at most kMaxRequest bytes; the answer is the line "ok".
class RunningInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequest = 64 * 1024;

    // The socket name for the instance lock at `lockPath`: one per user
    // and per data folder, so separate homes (and users) never meet.
    static QString serverName(const QString &lockPath);

    explicit RunningInstance(const QString &name, QObject *parent = nullptr);
    ~RunningInstance() override;

    // Listens (only the holder of the instance lock calls this: a socket
    // left behind by a start that crashed is replaced); false when it
    // cannot, with the reason.
    bool listen(QString *error = nullptr);

    // A second start: sends the request to the start that listens and
    // waits at most `timeoutMs` for its answer. False (with the reason) when
    // nobody listens or nobody answers in time. `simulateFolders` should be
    // absolute: the other start has a folder of its own.
    static bool handOver(const QString &name, const QStringList &simulateFolders, int timeoutMs, QString *error);

signals:
    // A second start asked to bring the window to the front and to attach
    // these simulated device folders.
    void activationRequested(const QStringList &simulateFolders);

private:
    QString name_;
    QLocalServer server_;
};
