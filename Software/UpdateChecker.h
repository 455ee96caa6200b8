#pragma once

#include "UpdateInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the maker's server whether a newer version exists: downloads the
// release description and compares its version with the program's own.
//
// The description is untrusted network data. It is fetched only from an https
// address, with the peer's certificate checked against the system's trusted
// authorities; redirects may not leave https. The whole fetch has a time
// limit, the body a size bound (kMaxDescriptionBytes, checked against the
// announced length and again while it arrives), and the body is parsed in
// memory by the bounded property-list reader. Nothing downloaded is ever
// saved, executed or installed, and the "mustupdate" mark changes nothing:
// the program never forces an update or quits because of one.
//
// One checker makes one check. The result is reported once, always
// asynchronously (also for an address refused at once), on the checker's
// thread, through the UpdaterStatus signal and the listener:
//    1  the description names a version newer than the current one
//    0  no newer version (the description names none, or an older or equal one)
//   -1  the check failed: not an https address, no connection, certificate
//       refused, an answer other than 200, time limit, size bound, or a body
//       that is not a readable description; failureReason() tells which.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    enum Status { Failed = -1, UpToDate = 0, NewerVersion = 1 };
    static constexpr qint64 kMaxDescriptionBytes = 64 * 1024;

    struct Options {
        // The release description; empty: the localized "UpdateFile_Url".
        QUrl address;
        // For the whole fetch, connection and handshake included.
        std::chrono::milliseconds timeout{20000};
        // Certificates trusted in addition to the system's authorities, for
        // this checker only. Certificate checking itself is never turned off;
        // tests use this to trust a certificate they made for a local server.
        QList<QSslCertificate> additionalTrustedCertificates;
    };

    using Listener = std::function<void(int status, UpdateInfoPtr info, bool manual)>;

    UpdateChecker(const QString &currentVersion, bool manual, QObject *parent = nullptr);
    UpdateChecker(const QString &currentVersion, bool manual, Options options, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Calls `listener` with the result while `context` lives.
    void setListener(QObject *context, Listener listener);
    // With `deleteWhenDone`, the checker deletes itself (deleteLater) after
    // reporting, so a caller may start it and let go of it.
    void setDeleteWhenDone(bool deleteWhenDone) { deleteWhenDone_ = deleteWhenDone; }

    // Starts the check; a second call while one runs, or after the result,
    // does nothing.
    void checkUpdate();

    bool isManual() const { return manual_; }
    bool isRunning() const { return started_ && !reported_; }
    QString failureReason() const { return failureReason_; }

    // The address of the release description: the localized "UpdateFile_Url".
    static QUrl defaultDescriptionAddress();
    // The page the update button opens: the description's "uri", else the
    // localized "Download_Url"; empty when neither is an https address.
    static QUrl downloadPage(const UpdateInfoPtr &info);
    // Status for a current version and an announced one: 1 when the current
    // orders before the announced under the numeric-aware comparison, 0
    // otherwise (also when nothing is announced).
    static int statusFor(const QString &currentVersion, const QString &announcedVersion);

signals:
    void UpdaterStatus(int status, UpdateInfoPtr info, bool manual);

private:
    void onReadyRead();
    void onMetaDataChanged();
    void onFinished();
    void abortWith(const QString &reason);
    void report(int status, UpdateInfoPtr info);

    const QString currentVersion_;
    const bool manual_;
    const Options options_;
    bool deleteWhenDone_ = false;
    bool started_ = false;
    bool reported_ = false;
    QNetworkAccessManager *network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    QByteArray body_;
    QString failureReason_;
};

Q_DECLARE_METATYPE(UpdateInfoPtr)
