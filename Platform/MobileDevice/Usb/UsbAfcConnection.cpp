/*
 * Speaks the file service's packet protocol over a UsbLink. Every public operation encodes its
 * arguments as little-endian 64-bit numbers and null-terminated UTF-8 paths, then goes through
 * call(). call() holds the connection's mutex for one whole request and answer, numbers the
 * packet, checks and bounds the answer header before reading the rest, and turns a status answer
 * into a status code. Operations that change the device pass the write guard first, and those that
 * return data decode the answer with the helpers in the anonymous namespace.
 */
#include "UsbAfcConnection.h"

#include "MobileDeviceStatus.h"
#include "UsbLimits.h"
#include "UsbStatus.h"

#include <QtEndian>

#include <cstring>

using namespace MobileDeviceStatus;

namespace {

constexpr char kMagic[] = "CFA6LPAA";
// Eight bytes of magic followed by four 64-bit fields (whole length, header length, packet number,
// operation): 8 + 4 × 8 = 40.
constexpr quint64 kHeader = 40;

void putU64(QByteArray *out, quint64 v)
{
    char bytes[8];
    qToLittleEndian<quint64>(v, bytes);
    out->append(bytes, 8);
}

QByteArray u64(quint64 v)
{
    QByteArray out;
    putU64(&out, v);
    return out;
}

// Yields 0 rather than reading past the end when fewer than 8 bytes remain at `at`.
quint64 u64At(const QByteArray &b, qsizetype at)
{
    return b.size() >= at + 8 ? qFromLittleEndian<quint64>(b.constData() + at) : 0;
}

QByteArray cstring(const QString &s) { return s.toUtf8() + '\0'; }

// Null-separated strings as the service sends them.
QStringList strings(const QByteArray &data)
{
    QStringList out;
    qsizetype at = 0;
    // Example: "a\0b\0" yields "a" and "b". A last string without a terminator is still taken, and
    // empty data yields an empty list.
    while (at < data.size()) {
        qsizetype end = data.indexOf('\0', at);
        if (end < 0)
            end = data.size();
        out << QString::fromUtf8(data.mid(at, end - at));
        at = end + 1;
    }
    return out;
}

// Key-value pairs: key, value, key, value, …
void pairsFrom(const QByteArray &data, QMap<QString, QString> *out)
{
    const QStringList list = strings(data);
    // An odd last string with no value is dropped, and a repeated key keeps its last value.
    for (qsizetype i = 0; i + 1 < list.size(); i += 2)
        out->insert(list.at(i), list.at(i + 1));
}

} // namespace

UsbAfcConnection::UsbAfcConnection(std::shared_ptr<UsbLink> link, bool writable, std::shared_ptr<void> keepAlive)
    : link_(std::move(link)), writable_(writable), keepAlive_(std::move(keepAlive))
{
}

UsbAfcConnection::~UsbAfcConnection() = default;

std::uint32_t UsbAfcConnection::call(quint64 operation, const QByteArray &arguments, Answer *answer)
{
    return call(operation, arguments, {}, answer, UsbLimits::kMaxFileAnswer);
}

std::uint32_t UsbAfcConnection::call(quint64 operation, const QByteArray &arguments, const QByteArray &payload,
                                     Answer *answer, quint64 maxPayload)
{
    std::lock_guard lock(mutex_);
    if (!link_ || link_->failed())
        return kAfcNotConnected;
    // The number advances even when the send fails, and the answer must echo it or it is refused.
    const quint64 number = packetNumber_++;
    QByteArray packet(kMagic, 8);
    // Whole length, then header length. A path "/a" (3 bytes with terminator) gives 43 and 43; a
    // write of 100 bytes to a handle gives 148 and 48.
    putU64(&packet, kHeader + quint64(arguments.size()) + quint64(payload.size()));
    putU64(&packet, kHeader + quint64(arguments.size()));
    putU64(&packet, number);
    putU64(&packet, operation);
    packet += arguments;
    packet += payload;
    if (!link_->send(packet))
        return kAfcNotConnected;

    const auto deadline = UsbLimits::answerDeadline();
    QByteArray head(qsizetype(kHeader), '\0');
    if (!link_->receive(head.data(), kHeader, deadline))
        return kAfcNotConnected;
    const quint64 entire = u64At(head, 8), self = u64At(head, 16);
    // Checks the magic, that 40 ≤ header length ≤ whole length, and the echoed number. The length
    // bounds keep the splits below from going negative, and any failure marks the answer
    // unreadable.
    if (std::memcmp(head.constData(), kMagic, 8) != 0 || self < kHeader || entire < self ||
        u64At(head, 24) != number) {
        link_->fault()->record(UsbFault::Kind::Unreadable);
        return kAfcNotConnected;
    }
    // The bound is checked before any of the rest is read, so an oversized answer is recorded and
    // left unread. A read that asked for 4096 bytes accepts a whole length of up to 4136.
    if (entire - kHeader > maxPayload) {
        link_->fault()->record(UsbFault::Kind::TooLarge, maxPayload, entire - kHeader);
        return kAfcNotConnected;
    }
    QByteArray rest(qsizetype(entire - kHeader), '\0');
    if (!rest.isEmpty() && !link_->receive(rest.data(), quint64(rest.size()), deadline, kHeader, entire))
        return kAfcNotConnected;
    // A status answer's code is the first 8 bytes after the header; a shorter one decodes as 0.
    const quint64 op = u64At(head, 32);
    if (op == OpStatus)
        return UsbStatus::fromAfcWire(u64At(rest, 0));
    if (answer) {
        answer->operation = op;
        // The header's bytes beyond 40 are the arguments and the rest is the payload. Header 48
        // and whole 100 give 8 bytes of arguments and 52 of payload.
        answer->arguments = rest.left(qsizetype(self - kHeader));
        answer->payload = rest.mid(qsizetype(self - kHeader));
    }
    return kSuccess;
}

// Refuses as not permitted only while the link is up, so a dead connection still reports itself as
// not connected. It expands to an unbraced if, which lets it sit under the condition in fileOpen.
#define SNAPVALE_USB_AFC_WRITE_GUARD()                                                                                 \
    if (!writable_)                                                                                                    \
    return link_ && !link_->failed() ? kAfcPermissionDenied : kAfcNotConnected

std::uint32_t UsbAfcConnection::fileInfo(const QString &path, QMap<QString, QString> *info)
{
    info->clear();
    Answer a;
    const std::uint32_t status = call(OpGetFileInfo, cstring(path), &a);
    // Both parts are joined, so the pairs are read wherever the answer placed them.
    if (status == kSuccess)
        pairsFrom(a.arguments + a.payload, info);
    return status;
}

std::uint32_t UsbAfcConnection::deviceInfo(QMap<QString, QString> *info)
{
    info->clear();
    Answer a;
    const std::uint32_t status = call(OpGetDevInfo, {}, &a);
    if (status == kSuccess)
        pairsFrom(a.arguments + a.payload, info);
    return status;
}

std::uint32_t UsbAfcConnection::readDirectory(const QString &path, QStringList *names)
{
    names->clear();
    Answer a;
    const std::uint32_t status = call(OpReadDir, cstring(path), &a);
    if (status == kSuccess)
        *names = strings(a.arguments + a.payload);
    return status;
}

std::uint32_t UsbAfcConnection::makeDirectory(const QString &path)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return call(OpMakeDir, cstring(path));
}

std::uint32_t UsbAfcConnection::removePath(const QString &path)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return call(OpRemovePath, cstring(path));
}

std::uint32_t UsbAfcConnection::renamePath(const QString &from, const QString &to)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return call(OpRenamePath, cstring(from) + cstring(to));
}

std::uint32_t UsbAfcConnection::linkPath(std::uint64_t type, const QString &target, const QString &link)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    // The type is checked only after the write guard, so a read-only connection answers not
    // permitted even for an invalid type.
    if (type != 1 && type != 2) // hard, symbolic
        return kAfcInvalidArgument;
    return call(OpMakeLink, u64(type) + cstring(target) + cstring(link));
}

std::uint32_t UsbAfcConnection::fileOpen(const QString &path, std::uint64_t mode, std::uint64_t *ref)
{
    *ref = 0;
    // A mode with no wire value (0) is refused before any packet is sent; only a read-only open
    // skips the write guard.
    const std::uint64_t wire = UsbStatus::afcOpenModeOnWire(mode);
    if (!wire)
        return kAfcInvalidArgument;
    if (mode != ReadOnly)
        SNAPVALE_USB_AFC_WRITE_GUARD();
    Answer a;
    const std::uint32_t status = call(OpFileOpen, u64(wire) + cstring(path), &a);
    if (status != kSuccess)
        return status;
    // A success that is not an open result carrying at least an 8-byte handle is reported as
    // unknown, and `*ref` stays 0.
    if (a.operation != OpFileOpenResult || a.arguments.size() < 8)
        return kAfcUnknown;
    *ref = u64At(a.arguments, 0);
    return kSuccess;
}

std::uint32_t UsbAfcConnection::fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length)
{
    // Clamping keeps both the request and the accepted answer within the limit. Zeroing `*length`
    // makes every failure report nothing read.
    const std::uint32_t wanted = std::min(*length, UsbLimits::kMaxFileReadRequest);
    *length = 0;
    Answer a;
    // Passing `wanted` as the payload bound makes call() refuse, unread, any answer longer than
    // what was asked for.
    const std::uint32_t status = call(OpFileRead, u64(ref) + u64(wanted), {}, &a, wanted);
    if (status != kSuccess)
        return status;
    const QByteArray data = a.arguments + a.payload;
    if (quint64(data.size()) > wanted)
        return kAfcNotConnected; // the bound above keeps this from happening
    std::memcpy(buffer, data.constData(), size_t(data.size()));
    *length = std::uint32_t(data.size());
    return kSuccess;
}

std::uint32_t UsbAfcConnection::fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    // In pieces the service takes at once.
    constexpr std::uint32_t kPiece = 1u << 20;
    // Example: 2.5 MiB goes as pieces of 1, 1 and 0.5 MiB. A failed piece returns at once, with
    // the earlier pieces already written; a length of 0 sends nothing and succeeds.
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min(kPiece, length - done);
        // fromRawData wraps the caller's bytes without copying them, and they stay valid for the
        // whole synchronous call.
        const std::uint32_t status =
            call(OpFileWrite, u64(ref), QByteArray::fromRawData(buffer + done, qsizetype(n)), nullptr,
                 UsbLimits::kMaxFileAnswer);
        if (status != kSuccess)
            return status;
        done += n;
    }
    return kSuccess;
}

// Not write-guarded: a read-only connection still has to release what it opened.
std::uint32_t UsbAfcConnection::fileClose(std::uint64_t ref) { return call(OpFileClose, u64(ref)); }

std::uint32_t UsbAfcConnection::fileSeek(std::uint64_t ref, qint64 offset, int whence)
{
    if (whence < 0 || whence > 2)
        return kAfcInvalidArgument;
    // The offset travels as its 64-bit two's-complement pattern, so -1 goes as all ones.
    return call(OpFileSeek, u64(ref) + u64(quint64(whence)) + u64(quint64(offset)));
}

std::uint32_t UsbAfcConnection::fileTell(std::uint64_t ref, std::uint64_t *position)
{
    *position = 0;
    Answer a;
    const std::uint32_t status = call(OpFileTell, u64(ref), &a);
    if (status != kSuccess)
        return status;
    // As in fileOpen, a success without a tell result of at least 8 bytes is unknown, and
    // `*position` stays 0.
    if (a.operation != OpFileTellResult || a.arguments.size() < 8)
        return kAfcUnknown;
    *position = u64At(a.arguments, 0);
    return kSuccess;
}

std::uint32_t UsbAfcConnection::fileSetSize(std::uint64_t ref, std::uint64_t size)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return call(OpFileSetSize, u64(ref) + u64(size));
}

std::uint32_t UsbAfcConnection::fileLock(std::uint64_t ref, std::uint64_t operation)
{
    // An operation with no wire value is refused before sending; locking is not write-guarded.
    const std::uint64_t wire = UsbStatus::afcLockOnWire(operation);
    if (!wire)
        return kAfcInvalidArgument;
    return call(OpFileLock, u64(ref) + u64(wire));
}

std::uint32_t UsbAfcConnection::setModTime(const QString &path, std::uint64_t nanoseconds)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return call(OpSetFileModTime, u64(nanoseconds) + cstring(path));
}

#undef SNAPVALE_USB_AFC_WRITE_GUARD
