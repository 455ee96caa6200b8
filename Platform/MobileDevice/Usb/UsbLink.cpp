/*
 * Wraps one library connection so that every read ends by a deadline and any failure ends the
 * connection for good. Opening a device and connecting run through UsbBoundedCall, so a stuck
 * library call cannot hold the caller past its deadline. Reads wait in slices of at most 500 ms
 * and check the closed, aborted, fault and gone flags between slices; on an encrypted connection a
 * watchdog ticket also shuts the socket down at the deadline. A time-out or an oversized frame is
 * recorded in the UsbFault object, which makes open() false on every link that shares it.
 */
#include "UsbLink.h"

#include "MobileDeviceStatus.h"
#include "UsbBoundedCall.h"
#include "UsbLimits.h"
#include "UsbWatchdog.h"

#include <QtEndian>

#include <sys/socket.h>

#include <algorithm>

using namespace MobileDeviceStatus;

namespace {
void freeHandle(idevice_t d)
{
    if (d)
        idevice_free(d);
}

// The wait handed to one library read: the rest of the time, in slices, so
// a departure the socket does not show is still noticed.
unsigned sliceMs(UsbLink::Clock::time_point deadline)
{
    // ceil keeps a deadline 0.2 ms away at 1 ms rather than 0, and the clamp keeps the slice
    // within 1..500 ms: 3.2 s left waits 500 ms, 120.4 ms left waits 121 ms, a passed deadline
    // waits 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - UsbLink::Clock::now()).count();
    return unsigned(std::clamp<long long>(left, 1, 500));
}
} // namespace

UsbHandle UsbLink::openDevice(const QString &udid, int interfaceType, Clock::time_point deadline,
                              const std::atomic<bool> *interrupted)
{
    const QByteArray id = udid.toUtf8();
    // Any interface type other than 2 looks the device up through usbmux.
    const auto options = idevice_options(interfaceType == 2 ? IDEVICE_LOOKUP_NETWORK : IDEVICE_LOOKUP_USBMUX);
    const std::optional<idevice_t> handle = UsbBoundedCall::run<idevice_t>(
        [id, options]() -> idevice_t {
            idevice_t d = nullptr;
            if (idevice_new_with_options(&d, id.constData(), options) != IDEVICE_E_SUCCESS)
                return nullptr;
            return d;
        },
        [](idevice_t &d) { freeHandle(d); }, deadline, interrupted);
    // An empty optional (deadline passed or interrupted) and a null handle both give a null
    // UsbHandle; freeHandle is also the returned handle's deleter, so the library handle is freed
    // when its last sharer goes.
    if (!handle || !*handle)
        return {};
    return UsbHandle(*handle, freeHandle);
}

std::shared_ptr<UsbLink> UsbLink::connect(const UsbHandle &device, quint16 port, std::shared_ptr<UsbFault> fault,
                                          std::shared_ptr<std::atomic<bool>> gone, Clock::time_point deadline,
                                          const std::atomic<bool> *interrupted, std::uint32_t *status)
{
    *status = kSuccess;
    // A device already gone or an interrupted caller fails as kDeviceGone before any work; a
    // device at fault fails with the fault's status without touching the wire.
    if (!device || gone->load() || (interrupted && interrupted->load())) {
        *status = kDeviceGone;
        return nullptr;
    }
    if (fault->isSet()) {
        *status = fault->status();
        return nullptr;
    }
    const UsbHandle handle = device; // the worker keeps the device handle while it connects
    const std::optional<idevice_connection_t> connection = UsbBoundedCall::run<idevice_connection_t>(
        [handle, port]() -> idevice_connection_t {
            idevice_connection_t c = nullptr;
            if (idevice_connect(handle.get(), port, &c) != IDEVICE_E_SUCCESS)
                return nullptr;
            return c;
        },
        [](idevice_connection_t &c) {
            if (c)
                idevice_disconnect(c);
        },
        deadline, interrupted);
    // No result means the wait ended; it is recorded as the device not answering only when the
    // device is still there and nobody interrupted.
    if (!connection) {
        if (gone->load() || (interrupted && interrupted->load())) {
            *status = kDeviceGone;
        } else {
            fault->record(UsbFault::Kind::NoAnswer, 0, 0, UsbLimits::answerTimeout());
            *status = fault->status();
        }
        return nullptr;
    }
    // The library refused in time: a transport error and no fault, so later calls to the device
    // still go through.
    if (!*connection) {
        *status = gone->load() ? kDeviceGone : kTransportError;
        return nullptr;
    }
    return std::shared_ptr<UsbLink>(new UsbLink(device, *connection, std::move(fault), std::move(gone)));
}

UsbLink::UsbLink(UsbHandle device, idevice_connection_t connection, std::shared_ptr<UsbFault> fault,
                 std::shared_ptr<std::atomic<bool>> gone)
    : device_(std::move(device)), fault_(std::move(fault)), gone_(std::move(gone)), connection_(connection)
{
}

UsbLink::~UsbLink()
{
    // Holding the mutex keeps shutDown from reading the descriptor while the connection is being
    // disconnected.
    std::lock_guard lock(socketMutex_);
    if (connection_)
        idevice_disconnect(connection_);
    connection_ = nullptr;
}

bool UsbLink::usable() const { return open() && !gone_->load(); }

// open() leaves gone_ out, so a read already under way can finish an answer after the device left;
// usable() adds it for new calls.
bool UsbLink::open() const { return !closed_.load() && !aborted_.load() && !fault_->isSet(); }

bool UsbLink::failed() const { return !usable(); }

std::uint32_t UsbLink::failureStatus() const
{
    // The fault is checked first, so a link that timed out and was then aborted still reports the
    // time-out.
    if (fault_->isSet())
        return fault_->status();
    if (gone_->load() || aborted_.load())
        return kDeviceGone;
    return kTransportError;
}

void UsbLink::shutDown()
{
    std::lock_guard lock(socketMutex_);
    int fd = -1;
    // shutdown rather than close wakes a blocked read with end of stream while the library keeps
    // the descriptor; a connection without a descriptor is left alone.
    if (connection_ && idevice_connection_get_fd(connection_, &fd) == IDEVICE_E_SUCCESS && fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void UsbLink::abort()
{
    // The flag is set before the shut-down so that the woken read finds it and records no fault.
    aborted_.store(true);
    shutDown();
}

bool UsbLink::send(const char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        if (!usable())
            return false;
        uint32_t sent = 0;
        // Parts of at most 1 MiB; a part that errors or moves nothing marks the link closed.
        const uint32_t part = uint32_t(std::min<qint64>(length - done, 1 << 20));
        if (idevice_connection_send(connection_, data + done, part, &sent) != IDEVICE_E_SUCCESS || sent == 0) {
            closed_.store(true);
            return false;
        }
        done += sent;
    }
    return usable();
}

bool UsbLink::receive(char *buffer, quint64 length, Clock::time_point deadline, quint64 before, quint64 total)
{
    quint64 got = 0;
    bool timedOut = false;
    // The library's encrypted read waits in places no time-out reaches:
    // the watchdog shuts the socket down at the deadline.
    const UsbWatchdog::Ticket ticket = ssl_ ? UsbWatchdog::instance().arm(deadline, [this] {
        expired_.store(true);
        shutDown();
    })
                                            : 0;
    // An answer on its way when the device leaves still arrives whole (the
    // connection's end stops the read); a call made after that fails.
    while (got < length && open()) {
        // Checked before each slice, so a time-out is told apart from a closed link.
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        const unsigned ms = sliceMs(deadline);
        const auto sliceEnd = Clock::now() + std::chrono::milliseconds(ms);
        uint32_t n = 0;
        // At most 1 GiB per library call, since its count is 32 bits.
        const uint32_t want = uint32_t(std::min<quint64>(length - got, 1u << 30));
        const idevice_error_t e = idevice_connection_receive_timeout(connection_, buffer + got, want, &n, ms);
        // n is added even when e is an error, so bytes that came with an error are kept.
        got += n;
        if (e == IDEVICE_E_SUCCESS || e == IDEVICE_E_TIMEOUT)
            continue;
        // Some library versions answer a wait that ran out with another
        // error; one that ran its course is a time-out, an early one the
        // connection closing.
        if (n == 0 && Clock::now() + std::chrono::milliseconds(5) >= sliceEnd)
            continue;
        // Only an early error with nothing received closes the link; bytes with an error make the
        // loop ask again.
        if (n > 0)
            continue;
        closed_.store(true);
    }
    if (ticket)
        UsbWatchdog::instance().disarm(ticket);
    // expired_ fails even a complete read, because the watchdog has shut the socket down behind
    // it.
    if (got == length && !expired_.load())
        return true;
    // Only a time-out while the device is present and not aborted is the device's fault. Example:
    // before 4 and got 100 of a frame with total 1004 record PartialAnswer with 104 of 1004;
    // nothing at all records NoAnswer.
    if ((timedOut || expired_.load()) && !gone_->load() && !aborted_.load()) {
        const quint64 came = before + got;
        fault_->record(came == 0 ? UsbFault::Kind::NoAnswer : UsbFault::Kind::PartialAnswer, came, total,
                       UsbLimits::answerTimeout());
    }
    closed_.store(true);
    return false;
}

bool UsbLink::receiveFrame(QByteArray *frame, quint32 max, Clock::time_point deadline)
{
    frame->clear();
    char head[4];
    // The header passes before and total 0, so silence there is NoAnswer; the body passes 4 and 4
    // + size, so a stop after the header is PartialAnswer.
    if (!receive(head, 4, deadline, 0, 0))
        return false;
    const quint32 size = qFromBigEndian<quint32>(head);
    // Checked before resize: 100 MB announced against a 4 MB maximum allocates nothing and records
    // TooLarge with got = max, expected = size.
    if (size > max) {
        fault_->record(UsbFault::Kind::TooLarge, max, size);
        closed_.store(true);
        return false;
    }
    frame->resize(qsizetype(size));
    if (size > 0 && !receive(frame->data(), size, deadline, 4, 4ull + size)) {
        frame->clear();
        return false;
    }
    return true;
}

qint64 UsbLink::receiveSome(char *buffer, quint32 length, Clock::time_point deadline)
{
    // A zero-length read asks nothing of the device: 0 while usable, -1 otherwise.
    if (length == 0)
        return usable() ? 0 : -1;
    const UsbWatchdog::Ticket ticket = ssl_ ? UsbWatchdog::instance().arm(deadline, [this] {
        expired_.store(true);
        shutDown();
    })
                                            : 0;
    qint64 result = 0;
    while (open()) {
        if (Clock::now() >= deadline)
            break;
        const unsigned ms = sliceMs(deadline);
        const auto sliceEnd = Clock::now() + std::chrono::milliseconds(ms);
        uint32_t n = 0;
        const idevice_error_t e = idevice_connection_receive_timeout(connection_, buffer, length, &n, ms);
        // The first bytes end the wait; silence records no fault here, the caller decides.
        if (n > 0) {
            result = n;
            break;
        }
        if (e == IDEVICE_E_SUCCESS || e == IDEVICE_E_TIMEOUT ||
            Clock::now() + std::chrono::milliseconds(5) >= sliceEnd)
            continue;
        closed_.store(true);
    }
    if (ticket)
        UsbWatchdog::instance().disarm(ticket);
    // With no bytes, an expired or closed link then answers -1 and a live one 0.
    if (expired_.load())
        closed_.store(true); // the shut-down socket is of no use any more
    if (result > 0)
        return result;
    return usable() ? 0 : -1;
}

bool UsbLink::enableSsl(Clock::time_point deadline)
{
    if (!usable())
        return false;
    // Armed whatever ssl_ says, since the handshake call itself has no time-out.
    const UsbWatchdog::Ticket ticket = UsbWatchdog::instance().arm(deadline, [this] {
        expired_.store(true);
        shutDown();
    });
    const idevice_error_t e = idevice_connection_enable_ssl(connection_);
    UsbWatchdog::instance().disarm(ticket);
    // A handshake the watchdog cut is the device not answering, unless it left or the link was
    // aborted.
    if (expired_.load()) {
        if (!gone_->load() && !aborted_.load())
            fault_->record(UsbFault::Kind::NoAnswer, 0, 0, UsbLimits::answerTimeout());
        closed_.store(true);
        return false;
    }
    if (e != IDEVICE_E_SUCCESS) {
        closed_.store(true);
        return false;
    }
    // From here on, receive and receiveSome arm the watchdog for every read.
    ssl_ = true;
    return usable();
}
