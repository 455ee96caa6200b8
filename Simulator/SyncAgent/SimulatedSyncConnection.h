#pragma once

#include "AirTrafficTransport.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class SimulatedDevice;
class SimulatedLibraryApply;
class SimulatedSyncAgent;

// The device side of one sync conversation of a simulated device. It answers
// the host information with "SyncAllowed" (or "ConnectionInvalid" while the
// fault asks for it, closing the connection) and the sync request with
// "ReadyForSync" and its anchors. After metadata-sync-finished it reads the
// description (SimulatedLibraryApply): a refused one ends with "SyncFinished"
// holding "ErrorCode" and "ErrorDescription" and changes nothing; otherwise
// it asks for the pictures it lacks ("AssetManifest") or applies at once.
// Each asset completed is taken from "/Airlock/Photo/<UUID>" in the media
// area and checked; a file error or an invalid container leaves that asset
// out. Once every asked asset is answered the device applies the description
// and says "SyncFinished".
//
// The device answers inside send(), as soon as a message arrives; receive()
// hands the answers out in order and, when there is none, waits (until the
// deadline, a cancel, the connection's end or the device leaving).
class SimulatedSyncConnection : public AirTrafficTransport {
public:
    SimulatedSyncConnection(std::shared_ptr<SimulatedDevice> device, std::shared_ptr<SimulatedSyncAgent> agent);
    ~SimulatedSyncConnection() override;

    std::uint32_t send(const QVariantMap &message) override;
    ATReadEnd receive(QVariantMap *message, Clock::time_point deadline, const std::atomic<bool> *cancel) override;
    void close() override;

    static constexpr int kRefusedDescription = 101; // "ErrorCode" of a refused description
    static constexpr int kApplyFailed = 102;        // the library could not be changed

private:
    void answer(const QString &command, const QVariantMap &params = {});
    void finish(int errorCode = 0, const QString &reason = QString());
    void takeDescription();
    void takeAsset(const QString &uuid, bool completed);
    QString mediaRoot() const;

    std::shared_ptr<SimulatedDevice> device_;
    std::shared_ptr<SimulatedSyncAgent> agent_;
    std::unique_ptr<SimulatedLibraryApply> library_;
    QStringList pending_;          // asked-for assets not answered yet
    QHash<QString, int> counts_;   // host messages seen, by name

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QVariantMap> inbox_;
    bool hostClosed_ = false;      // the host invalidated or released the connection
    bool deviceClosed_ = false;    // the device ended the conversation
};
