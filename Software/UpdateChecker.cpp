/*
 * Fetches a release description over https, keeps it within a time limit and a size bound, parses
 * it and reports exactly one status. checkUpdate builds the request and starts deadline_. The
 * reply's handlers then run in turn: onMetaDataChanged checks the announced length, onReadyRead
 * collects the body, and onFinished turns the finished reply into a status. abortWith records the
 * first failure reason and aborts the reply, so onFinished reports that reason rather than the
 * reply's own cancel error. report is guarded by reported_, so the signal is emitted once; it
 * deletes the checker afterwards when asked.
 */
#include "UpdateChecker.h"

#include "Localization.h"
#include "LogManager.h"
#include "VersionCompare.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace {

void logLine(const QString &line) { LogManager::singleton().writeInfoLog(line); }

} // namespace

UpdateChecker::UpdateChecker(const QString &currentVersion, bool manual, QObject *parent)
    : UpdateChecker(currentVersion, manual, Options{}, parent)
{
}

UpdateChecker::UpdateChecker(const QString &currentVersion, bool manual, Options options, QObject *parent)
    : QObject(parent), currentVersion_(currentVersion), manual_(manual), options_(std::move(options))
{
    // Registering the type lets UpdateInfoPtr travel through queued connections, for example to a
    // listener context on another thread.
    qRegisterMetaType<UpdateInfoPtr>();
    deadline_.setSingleShot(true);
    // setTransferTimeout only limits how long no bytes may move, so this single-shot timer caps
    // the whole fetch.
    connect(&deadline_, &QTimer::timeout, this, [this] {
        abortWith(QStringLiteral("no answer within %1 ms").arg(options_.timeout.count()));
    });
}

UpdateChecker::~UpdateChecker()
{
    // reply_ is a QPointer and is null once the reply is gone. Disconnecting first keeps the
    // abort's finished signal from reaching onFinished on a checker being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void UpdateChecker::setListener(QObject *context, Listener listener)
{
    // The connection lives only as long as `context`, or as long as the checker when `context` is
    // null. An empty listener is stored but skipped when the signal fires.
    connect(this, &UpdateChecker::UpdaterStatus, context ? context : this,
            [listener = std::move(listener)](int status, UpdateInfoPtr info, bool manual) {
                if (listener)
                    listener(status, std::move(info), manual);
            });
}

QUrl UpdateChecker::defaultDescriptionAddress()
{
    // StrictMode makes malformed text an invalid QUrl, which isOpenableAddress then refuses.
    return QUrl(Localization::text("UpdateFile_Url"), QUrl::StrictMode);
}

QUrl UpdateChecker::downloadPage(const UpdateInfoPtr &info)
{
    // A description "uri" that survived parsing is already https. Without one, the localized page
    // is used, and an empty QUrl results when that is not https either.
    if (info && UpdateInfo::isOpenableAddress(info->updateURL))
        return info->updateURL;
    const QUrl fallback(Localization::text("Download_Url"), QUrl::StrictMode);
    return UpdateInfo::isOpenableAddress(fallback) ? fallback : QUrl();
}

int UpdateChecker::statusFor(const QString &currentVersion, const QString &announcedVersion)
{
    // A description without a version never counts as newer.
    if (announcedVersion.isEmpty())
        return UpToDate;
    // A negative result means the current version orders before the announced one.
    return VersionCompare::compare(currentVersion, announcedVersion) < 0 ? NewerVersion : UpToDate;
}

void UpdateChecker::checkUpdate()
{
    // started_ is never reset, so each checker performs at most one check.
    if (started_)
        return;
    started_ = true;
    const QUrl address = options_.address.isEmpty() ? defaultDescriptionAddress() : options_.address;
    if (!UpdateInfo::isOpenableAddress(address)) {
        failureReason_ = QStringLiteral("the release description address is not an https address: %1")
                             .arg(address.toDisplayString());
        // Reported like every other result: after the caller has returned.
        QTimer::singleShot(0, this, [this] { report(Failed, nullptr); });
        return;
    }

    network_ = new QNetworkAccessManager(this);
    // This policy refuses redirects from https to http; the redirected handler below also rejects
    // any non-https target.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(address);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(int(options_.timeout.count()));
    // The size bound counts the bytes as they arrive; a compressed answer
    // could unpack far beyond them.
    request.setRawHeader("Accept-Encoding", "identity");
    // Starting from the default configuration keeps the system authorities, so the extra
    // certificates extend the trust list and never replace it.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options_.additionalTrustedCertificates.isEmpty())
        ssl.addCaCertificates(options_.additionalTrustedCertificates);
    request.setSslConfiguration(ssl);

    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &UpdateChecker::onMetaDataChanged);
    connect(reply_, &QIODevice::readyRead, this, &UpdateChecker::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
    // A redirect is checked before it is followed, so abortWith stops the request before anything
    // is fetched from the new address.
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        if (!UpdateInfo::isOpenableAddress(to))
            abortWith(QStringLiteral("redirected to an address that is not https: %1").arg(to.toDisplayString()));
    });
    deadline_.start(options_.timeout);
}

void UpdateChecker::onMetaDataChanged()
{
    if (!reply_)
        return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // A missing header gives an invalid QVariant and skips this check. For example, an announced
    // 70000 bytes exceeds 65536 and aborts before any body is read; onReadyRead still bounds the
    // bytes that actually arrive.
    if (length.isValid() && length.toLongLong() > kMaxDescriptionBytes)
        abortWith(QStringLiteral("the release description announces %1 bytes, more than %2")
                      .arg(length.toLongLong())
                      .arg(kMaxDescriptionBytes));
}

void UpdateChecker::onReadyRead()
{
    if (!reply_ || reply_->error() != QNetworkReply::NoError)
        return;
    // At most one byte past the bound is read. With 65000 bytes held, up to 537 more are read, so
    // a full 65537 bytes proves the body is too large without reading more.
    body_ += reply_->read(kMaxDescriptionBytes + 1 - body_.size());
    if (body_.size() > kMaxDescriptionBytes)
        abortWith(QStringLiteral("the release description is larger than %1 bytes").arg(kMaxDescriptionBytes));
}

void UpdateChecker::abortWith(const QString &reason)
{
    // The first reason wins, so a timeout that fires after a size abort does not overwrite it.
    if (reported_ || !failureReason_.isEmpty())
        return;
    failureReason_ = reason;
    // Without a reply there is nothing to abort, so the failure is reported directly.
    if (!reply_)
        report(Failed, nullptr);
    else if (reply_->isRunning())
        reply_->abort(); // finishes the reply, whose handler reports the failure
    // A reply that has finished is being handled and reports the reason.
}

void UpdateChecker::onFinished()
{
    if (!reply_)
        return;
    // What is still buffered counts against the bound too.
    onReadyRead();
    // reply_ is cleared first so that later handler calls and abortWith see the check as over. The
    // reply is freed with deleteLater because this runs inside its own finished signal.
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    deadline_.stop();
    // A recorded reason such as size, redirect or deadline takes precedence over the generic
    // cancel error that abort() leaves on the reply.
    if (!failureReason_.isEmpty())
        return report(Failed, nullptr);
    if (reply->error() != QNetworkReply::NoError) {
        // A canceled reply without a recorded reason comes from the request's transfer timeout, so
        // it is reported as a timeout.
        failureReason_ = reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("no answer within %1 ms").arg(options_.timeout.count())
            : reply->errorString();
        return report(Failed, nullptr);
    }
    // A missing status attribute converts to 0 and is reported as "answered 0".
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code != 200) {
        failureReason_ = QStringLiteral("the server answered %1").arg(code);
        return report(Failed, nullptr);
    }
    // reply->url() is the final address after any redirects.
    if (!UpdateInfo::isOpenableAddress(reply->url())) {
        failureReason_ = QStringLiteral("the answer came from an address that is not https");
        return report(Failed, nullptr);
    }
    QString error;
    QStringList problems;
    // The parser always returns an object, so info is dereferenced below. Only `error` fails the
    // check; `problems` are only logged.
    std::shared_ptr<const UpdateInfo> info = UpdateInfo::parsePlistContent(body_, &error, &problems);
    for (const QString &problem : problems)
        logLine(QStringLiteral("Update check: %1").arg(problem));
    if (!error.isEmpty()) {
        failureReason_ = error;
        return report(Failed, nullptr);
    }
    // A description without an "update" dictionary has an empty version, so it yields UpToDate
    // together with that information.
    report(statusFor(currentVersion_, info->softwareVersion), info);
}

void UpdateChecker::report(int status, UpdateInfoPtr info)
{
    if (reported_)
        return;
    reported_ = true;
    deadline_.stop();
    if (status == Failed)
        logLine(QStringLiteral("Update check failed: %1").arg(failureReason_));
    else
        logLine(QStringLiteral("Update check: current %1, announced %2, status %3")
                    .arg(currentVersion_, info ? info->softwareVersion : QString())
                    .arg(status));
    // Direct listeners run inside emit, so they finish before the deferred deletion happens.
    emit UpdaterStatus(status, std::move(info), manual_);
    if (deleteWhenDone_)
        deleteLater();
}
