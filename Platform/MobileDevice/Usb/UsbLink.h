#pragma once

#include "UsbFault.h"

#include <QByteArray>
#include <QString>

#include <libimobiledevice/libimobiledevice.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

// A device handle of the library, shared by the connections made from it.
using UsbHandle = std::shared_ptr<std::remove_pointer_t<idevice_t>>;

// One connection to a port of a device (lockdown, or a service it started),
// whose reads are bounded in time and size: each read waits at most until
// the deadline it is given, and a frame that announces more than its
// maximum is refused before anything is allocated for it. A read that runs
// out of time, or an announcement too large, is the device's fault: it is
// recorded in the device's UsbFault and the connection fails from then on.
// The connection also fails once the device has left (`gone`) or it was
// aborted. One thread uses a connection at a time; abort() may come from
// any thread.
class UsbLink {
public:
    using Clock = std::chrono::steady_clock;

    // A handle for the device the USB device service lists under `udid`
    // (`interfaceType` 2: over the network), looked up on a worker and
    // waited for until the deadline; null when there is none in time.
    static UsbHandle openDevice(const QString &udid, int interfaceType, Clock::time_point deadline,
                                const std::atomic<bool> *interrupted);

    // Connects to the port through the USB device service (waited for until
    // the deadline); null with a status when that fails.
    static std::shared_ptr<UsbLink> connect(const UsbHandle &device, quint16 port,
                                            std::shared_ptr<UsbFault> fault,
                                            std::shared_ptr<std::atomic<bool>> gone,
                                            Clock::time_point deadline, const std::atomic<bool> *interrupted,
                                            std::uint32_t *status);
    ~UsbLink();
    UsbLink(const UsbLink &) = delete;
    UsbLink &operator=(const UsbLink &) = delete;

    bool send(const char *data, qint64 length);
    bool send(const QByteArray &data) { return send(data.constData(), data.size()); }
    // Exactly `length` bytes of an answer before the deadline. `before` bytes
    // of the same answer came already and it is `total` long (0: unknown),
    // which tells a device that stopped in the middle from one that did not
    // answer at all.
    bool receive(char *buffer, quint64 length, Clock::time_point deadline, quint64 before = 0, quint64 total = 0);
    // One frame: a 4-byte big-endian length and that many bytes, at most
    // `max` of them.
    bool receiveFrame(QByteArray *frame, quint32 max, Clock::time_point deadline);
    // What has come, up to `length` bytes, waiting until the deadline for
    // the first ones: their count, 0 when none came in time (the device
    // may be right to be silent: no fault), -1 when the connection failed.
    qint64 receiveSome(char *buffer, quint32 length, Clock::time_point deadline);
    // Encrypts the connection (the pair record's keys), bounded by the
    // deadline.
    bool enableSsl(Clock::time_point deadline);

    // Any read in progress ends at once and every later call fails.
    void abort();
    bool failed() const;
    // Why the connection fails: the device's fault status, kDeviceGone when
    // it left or the connection was aborted, kTransportError when it closed.
    std::uint32_t failureStatus() const;
    const std::shared_ptr<UsbFault> &fault() const { return fault_; }
    const UsbHandle &device() const { return device_; }

private:
    UsbLink(UsbHandle device, idevice_connection_t connection, std::shared_ptr<UsbFault> fault,
            std::shared_ptr<std::atomic<bool>> gone);
    // Shuts the socket down (not closed: the library still owns it).
    void shutDown();
    // Usable for a new call: open, and the device still there.
    bool usable() const;
    // Neither closed, aborted nor at fault.
    bool open() const;

    UsbHandle device_;
    std::shared_ptr<UsbFault> fault_;
    std::shared_ptr<std::atomic<bool>> gone_;
    mutable std::mutex socketMutex_; // the socket against its shut-down
    idevice_connection_t connection_;
    std::atomic<bool> closed_{false};  // the peer closed it, or a read failed
    std::atomic<bool> aborted_{false}; // abort(), or the watchdog at a deadline
    std::atomic<bool> expired_{false}; // the watchdog shut it down
    bool ssl_ = false;
};
