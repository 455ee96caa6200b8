#pragma once

#include "ServiceChannel.h"
#include "SimulatedFaults.h"
#include "SimulatedLink.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The application-container service of a simulated device. It answers one
// property-list request, {"Command": "VendContainer", "Identifier": id},
// framed by a 4-byte big-endian length, with {"Status": "Complete"} when
// the device folder has Applications/<id>, else {"Error": …}; after that,
// the channel opens a file service on that container, behind the device's
// link.
class SimulatedHouseArrest : public ServiceChannel {
public:
    // `present` tells whether the device folder is still there (see
    // SimulatedAfcConnection).
    SimulatedHouseArrest(const QString &deviceFolder, std::shared_ptr<SimulatedFaults> faults,
                         std::shared_ptr<SimulatedLink> link, std::function<bool()> present = {});

    qint64 send(const char *data, qint64 length) override;
    qint64 receive(char *buffer, qint64 length) override;
    std::uint32_t openFileService(std::shared_ptr<AfcConnection> *connection) override;

private:
    void answer(const QByteArray &request);

    QString deviceFolder_;
    std::shared_ptr<SimulatedFaults> faults_;
    std::shared_ptr<SimulatedLink> link_;
    std::function<bool()> present_;
    std::mutex mutex_;
    QByteArray input_, output_;
    QString container_;
};
