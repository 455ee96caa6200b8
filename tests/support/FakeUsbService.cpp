#include "FakeUsbService.h"

#include "AfcConnection.h"
#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "SimulatedAfcConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVersionNumber>
#include <QtEndian>

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <atomic>
#include <cstring>

namespace {

// The device-side port a Connect must name to reach lockdown; any other port must have been handed
// out by StartService.
constexpr quint16 kLockdownPort = 62078;
// Message type written into the third header word of every mux packet this service sends.
constexpr quint32 kMuxPlistMessage = 8;
// Upper bound for a mux, lockdown or container frame and for a file-service body; a larger
// announced length drops the connection, and file reads are capped to it.
constexpr qsizetype kMaxMessage = 4 * 1024 * 1024;
// Fixed identifiers: the system BUID answers ReadBUID, and both go into every pair record this
// service makes.
const char kSystemBuid[] = "00000000-FAKE-0000-0000-000000000001";
const char kHostId[] = "00000000-FAKE-0000-0000-000000000002";

// Operations of the file-service protocol.
enum AfcOp : quint64 {
    // Values of the op word at offset 32 of a file-service header. Requests that answerAfc does
    // not handle get an operation-not-supported status, and replies use OpStatus, OpData,
    // OpFileOpenResult or OpFileTellResult.
    OpStatus = 0x01,
    OpData = 0x02,
    OpReadDir = 0x03,
    OpRemovePath = 0x08,
    OpMakeDir = 0x09,
    OpGetFileInfo = 0x0a,
    OpGetDevInfo = 0x0b,
    OpFileOpen = 0x0d,
    OpFileOpenResult = 0x0e,
    OpFileRead = 0x0f,
    OpFileWrite = 0x10,
    OpFileSeek = 0x11,
    OpFileTell = 0x12,
    OpFileTellResult = 0x13,
    OpFileClose = 0x14,
    OpFileSetSize = 0x15,
    OpRenamePath = 0x18,
    OpFileLock = 0x1b,
    OpMakeLink = 0x1c,
    OpSetFileModTime = 0x1e,
};
// Only the first 8 characters are sent or compared; the terminating null never goes on the wire.
constexpr char kAfcMagic[] = "CFA6LPAA";
// Fixed header: the magic, then four little-endian 64-bit words at offsets 8, 16, 24 and 32 for
// the whole packet length, the header length, the packet number and the op.
constexpr qsizetype kAfcHeader = 40;

// Reads a little-endian 64-bit word at `at`, or 0 when fewer than 8 bytes remain there, so a
// missing argument reads as 0 instead of reading past the end.
quint64 u64(const QByteArray &b, qsizetype at)
{
    return b.size() >= at + 8 ? qFromLittleEndian<quint64>(b.constData() + at) : 0;
}
// Appends v as 8 little-endian bytes, the form every file-service header word and argument takes.
void putU64(QByteArray *b, quint64 v)
{
    char x[8];
    qToLittleEndian<quint64>(v, x);
    b->append(x, 8);
}
// The null-terminated strings of a request, in order.
QStringList cstrings(const QByteArray &b, qsizetype from = 0)
{
    QStringList out;
    qsizetype at = from;
    // A final string without its terminator still counts: "a\0bc" gives "a" and "bc". An empty
    // body gives an empty list, whose value(0) callers read as an empty path.
    while (at < b.size()) {
        qsizetype end = b.indexOf('\0', at);
        if (end < 0)
            end = b.size();
        out << QString::fromUtf8(b.mid(at, end - at));
        at = end + 1;
    }
    return out;
}

// The public key a device hands out before pairing, in the PEM form clients
// read (PKCS#1). Made once per service; clients make the pair record's
// certificates from it.
QByteArray makeDevicePublicKey()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    QByteArray pem;
    RSA *rsa = RSA_new();
    BIGNUM *e = BN_new();
    BN_set_word(e, RSA_F4);
    // 1024-bit key with public exponent RSA_F4 (65537); on any failure pem stays empty and clients
    // are handed an empty key.
    if (RSA_generate_key_ex(rsa, 1024, e, nullptr) == 1) {
        BIO *bio = BIO_new(BIO_s_mem());
        if (PEM_write_bio_RSAPublicKey(bio, rsa) == 1) {
            char *data = nullptr;
            // The data pointer points into the BIO's own buffer, so the bytes are copied into pem
            // before BIO_free releases it.
            const long n = BIO_get_mem_data(bio, &data);
            pem = QByteArray(data, int(n));
        }
        BIO_free(bio);
    }
    // The exponent and the key are freed on every path, including a failed generation.
    BN_free(e);
    RSA_free(rsa);
    return pem;
#pragma GCC diagnostic pop
}

} // namespace

// The service's state, on its own thread.
class FakeUsbService::Server : public QObject {
public:
    // One attached device. id is the number the mux protocol uses in Attached, Detached and
    // Connect; udid keys `devices`; and pairing decides which lockdown requests are refused.
    struct Device {
        int id = 0;
        QString udid;
        std::shared_ptr<SimulatedDevice> sim;
        Pairing pairing = Pairing::Paired;
        bool wifi = false;
    };
    // What a connection's bytes mean. Mux lasts until a Listen (Listening, where input is thrown
    // away) or a Connect (Lockdown for the lockdown port, otherwise Afc, Container or Echo by
    // service name); Container turns into Afc once a vend succeeds.
    enum class Mode { Mux, Listening, Lockdown, Afc, Container, Echo };
    // Per-connection state. socket is a QPointer, so a deleted socket reads as null; input holds
    // bytes not yet consumed as a whole frame; udid names the device the connected port belongs
    // to.
    struct Conn {
        QPointer<QLocalSocket> socket;
        Mode mode = Mode::Mux;
        QByteArray input;
        QString udid;
        bool inSession = false;
        std::shared_ptr<AfcConnection> afc;
        std::shared_ptr<ServiceChannel> container;
    };
    // A service that StartService announced but whose port no Connect has claimed yet. The Connect
    // must come for the same device, and it takes the entry, so each port serves one connection.
    struct PendingService {
        QString udid, name;
    };

    QLocalServer server;
    // Holds the socket file and is removed together with the Server.
    QTemporaryDir dir;
    QHash<QString, Device> devices;
    // The pair records this computer holds, by device.
    QHash<QString, QByteArray> pairRecords;
    // Generated once, on the constructing thread, when the Server is built; it answers GetValue of
    // DevicePublicKey with no domain, whatever the device folder holds.
    QByteArray devicePublicKey = makeDevicePublicKey();
    // The only owner of each connection; signal handlers hold weak pointers, so removing an entry
    // here ends that connection's handling.
    QList<std::shared_ptr<Conn>> conns;
    // Ports announced by StartService and not yet connected, keyed by port number.
    QHash<quint16, PendingService> ports;
    // Increases by one for each StartService, starting at 49152.
    quint16 nextPort = 49152;
    // Mux device ids start at 1 and are not reused after a detach.
    int nextId = 1;
    // Atomic because the public counter methods read them from the caller's thread without hopping
    // to the service thread.
    std::atomic<qint64> fileRequests{0};
    std::atomic<qint64> lockdownRequests{0};
    // Delay in milliseconds before an Echo connection writes its bytes back; with 0 the echo goes
    // out on the next event loop pass.
    int echoDelayMs = 0;
    // By device identifier, whether attached yet or not.
    QHash<QString, Misbehaviour> lockdownMisbehaviour, fileReadMisbehaviour;

    // Runs on the service thread, so the server's notifiers and the sockets it accepts live there.
    bool listen()
    {
        QObject::connect(&server, &QLocalServer::newConnection, this, [this] {
            // Takes every pending connection in one pass, because several can arrive behind a
            // single signal.
            while (QLocalSocket *s = server.nextPendingConnection()) {
                auto c = std::make_shared<Conn>();
                c->socket = s;
                conns.append(c);
                std::weak_ptr<Conn> weak = c;
                QObject::connect(s, &QLocalSocket::readyRead, this, [this, weak] {
                    if (auto conn = weak.lock())
                        readFrom(conn);
                });
                QObject::connect(s, &QLocalSocket::disconnected, this, [this, weak] {
                    if (auto conn = weak.lock())
                        drop(conn);
                });
            }
        });
        // Fails when the temporary folder could not be made or the socket cannot listen; the
        // socket file sits in this service's own temporary folder.
        return dir.isValid() && server.listen(dir.filePath(QStringLiteral("usbmuxd")));
    }

    // Removes the connection from conns first, so broadcasts and detach no longer see it; callers
    // return right after calling it.
    void drop(const std::shared_ptr<Conn> &c)
    {
        conns.removeOne(c);
        if (c->socket) {
            // Cutting this server's slots first keeps the disconnected signal from calling drop a
            // second time for the same connection.
            c->socket->disconnect(this);
            // Answers already given still reach the client, as they would
            // have left the device before it was unplugged.
            while (c->socket->state() == QLocalSocket::ConnectedState && c->socket->bytesToWrite() > 0 &&
                   c->socket->waitForBytesWritten(1000)) {
            }
            // abort ends the connection without further flushing; deleteLater is used because drop
            // can run inside one of the socket's own signals.
            c->socket->abort();
            c->socket->deleteLater();
        }
    }

    // ---- device service protocol ----

    static QByteArray muxPacket(const QVariantMap &message, quint32 tag)
    {
        const QByteArray body = PropertyList::toXml(message);
        QByteArray out;
        // Header words, little-endian: the total length including the 16 header bytes, version 1,
        // the message type, and the tag. A 200-byte plist gives a length of 216. Tag 0 marks
        // unsolicited messages; replies echo the request's tag.
        char h[16];
        qToLittleEndian<quint32>(quint32(16 + body.size()), h);
        qToLittleEndian<quint32>(1, h + 4);
        qToLittleEndian<quint32>(kMuxPlistMessage, h + 8);
        qToLittleEndian<quint32>(tag, h + 12);
        out.append(h, 16);
        out.append(body);
        return out;
    }
    // Numbers used here: 0 on success, 1 for an unknown request or an empty record, 2 for no such
    // device or pair record, and 3 for a port not offered or a service that failed to open.
    static QVariantMap result(int number)
    {
        return {{QStringLiteral("MessageType"), QStringLiteral("Result")}, {QStringLiteral("Number"), number}};
    }
    // The same shape serves ListDevices entries, the replay after Listen, and attach broadcasts.
    static QVariantMap attachedMessage(const Device &d)
    {
        QVariantMap props{{QStringLiteral("DeviceID"), d.id}, {QStringLiteral("SerialNumber"), d.udid}};
        // A Wi-Fi device is presented as a network connection with a fixed address and service
        // name; any other device is presented as USB with fixed speed, location and product
        // values.
        if (d.wifi) {
            // An IPv4 socket address in the device service's own form.
            QByteArray address(16, '\0');
            address[0] = 0x10;
            address[1] = 0x02;
            address[4] = 127;
            address[7] = 1;
            props.insert(QStringLiteral("ConnectionType"), QStringLiteral("Network"));
            props.insert(QStringLiteral("NetworkAddress"), address);
            props.insert(QStringLiteral("EscapedFullServiceName"), QStringLiteral("fake._apple-mobdev2._tcp.local"));
        } else {
            props.insert(QStringLiteral("ConnectionType"), QStringLiteral("USB"));
            props.insert(QStringLiteral("ConnectionSpeed"), 480000000);
            props.insert(QStringLiteral("LocationID"), 0);
            props.insert(QStringLiteral("ProductID"), 0x12a8);
        }
        return {{QStringLiteral("MessageType"), QStringLiteral("Attached")},
                {QStringLiteral("DeviceID"), d.id},
                {QStringLiteral("Properties"), props}};
    }
    // The certificates and keys are placeholder bytes, which is enough because lockdown here never
    // turns on SSL. The record carries a HostID, as Pair requires of the records it is sent.
    QByteArray pairRecord() const
    {
        const QByteArray fake("not used without session encryption");
        return PropertyList::toXml(QVariantMap{{QStringLiteral("DeviceCertificate"), fake},
                                               {QStringLiteral("HostCertificate"), fake},
                                               {QStringLiteral("HostPrivateKey"), fake},
                                               {QStringLiteral("RootCertificate"), fake},
                                               {QStringLiteral("RootPrivateKey"), fake},
                                               {QStringLiteral("HostID"), QString::fromLatin1(kHostId)},
                                               {QStringLiteral("SystemBUID"), QString::fromLatin1(kSystemBuid)},
                                               {QStringLiteral("WiFiMACAddress"), QStringLiteral("00:00:00:00:00:00")}});
    }
    // Linear scan, because devices are keyed by udid; the returned pointer stays valid only until
    // `devices` next changes.
    const Device *deviceById(int id) const
    {
        for (const Device &d : devices)
            if (d.id == id)
                return &d;
        return nullptr;
    }

    // Only listening connections get announcements, always with tag 0.
    void broadcast(const QVariantMap &message)
    {
        for (const auto &c : conns)
            if (c->mode == Mode::Listening && c->socket)
                c->socket->write(muxPacket(message, 0));
    }

    // Consumes whole mux frames while the connection is still in Mux mode. A frame can switch the
    // mode, and then the loop stops and the bytes after it are left for the new mode.
    void handleMux(const std::shared_ptr<Conn> &c)
    {
        while (c->mode == Mode::Mux && c->input.size() >= 16) {
            const quint32 length = qFromLittleEndian<quint32>(c->input.constData());
            const quint32 tag = qFromLittleEndian<quint32>(c->input.constData() + 12);
            // A length below the header size or above the limit leaves no way to find the next
            // frame, so the connection is dropped.
            if (length < 16 || length > kMaxMessage)
                return drop(c);
            // Waits for more bytes; the partial frame stays in input.
            if (c->input.size() < qsizetype(length))
                return;
            // A body that is not a plist map gives an empty map; its missing MessageType falls
            // through to the unknown-request answer, result 1.
            const QVariantMap m = PropertyList::fromData(c->input.mid(16, length - 16)).toMap();
            c->input.remove(0, length);
            const QString type = m.value(QStringLiteral("MessageType")).toString();
            QLocalSocket *s = c->socket;
            if (type == QLatin1String("ListDevices")) {
                QVariantList list;
                for (const Device &d : devices)
                    list << attachedMessage(d);
                s->write(muxPacket({{QStringLiteral("DeviceList"), list}}, tag));
            } else if (type == QLatin1String("Listen")) {
                // The Result goes out before the replayed Attached messages, so the client sees
                // its request acknowledged first; later attaches reach it through broadcast.
                s->write(muxPacket(result(0), tag));
                c->mode = Mode::Listening;
                for (const Device &d : devices)
                    s->write(muxPacket(attachedMessage(d), 0));
            } else if (type == QLatin1String("Connect")) {
                const Device *d = deviceById(m.value(QStringLiteral("DeviceID")).toInt());
                const quint16 wire = quint16(m.value(QStringLiteral("PortNumber")).toUInt());
                // The client sends the port byte-swapped: 62078 (0xF27E) arrives as 0x7EF2, and
                // swapping the bytes restores it. The quint16 cast drops the bits shifted past 16.
                const quint16 port = quint16((wire >> 8) | (wire << 8)); // sent in network order
                if (!d) {
                    s->write(muxPacket(result(2), tag));
                } else if (port == kLockdownPort) {
                    s->write(muxPacket(result(0), tag));
                    c->mode = Mode::Lockdown;
                    c->udid = d->udid;
                } else if (ports.contains(port) && ports.value(port).udid == d->udid) {
                    const PendingService p = ports.take(port);
                    if (!openService(c, *d, p.name))
                        s->write(muxPacket(result(3), tag));
                    else
                        s->write(muxPacket(result(0), tag));
                } else {
                    s->write(muxPacket(result(3), tag));
                }
            } else if (type == QLatin1String("ReadBUID")) {
                s->write(muxPacket({{QStringLiteral("BUID"), QString::fromLatin1(kSystemBuid)}}, tag));
            } else if (type == QLatin1String("ReadPairRecord")) {
                const QString id = m.value(QStringLiteral("PairRecordID")).toString();
                if (pairRecords.contains(id))
                    s->write(muxPacket({{QStringLiteral("PairRecordData"), pairRecords.value(id)}}, tag));
                else
                    s->write(muxPacket(result(2), tag));
            } else if (type == QLatin1String("SavePairRecord")) {
                const QString id = m.value(QStringLiteral("PairRecordID")).toString();
                const QByteArray record = m.value(QStringLiteral("PairRecordData")).toByteArray();
                // An empty record is refused with result 1 and is not stored.
                if (!record.isEmpty())
                    pairRecords.insert(id, record);
                s->write(muxPacket(result(record.isEmpty() ? 1 : 0), tag));
            } else if (type == QLatin1String("DeletePairRecord")) {
                // Deleting a record that is not there still answers 0.
                pairRecords.remove(m.value(QStringLiteral("PairRecordID")).toString());
                s->write(muxPacket(result(0), tag));
            } else {
                s->write(muxPacket(result(1), tag));
            }
        }
        // Bytes after a connect belong to the device port.
        if (c->mode != Mode::Mux && c->mode != Mode::Listening && !c->input.isEmpty())
            readFrom(c);
    }

    bool openService(const std::shared_ptr<Conn> &c, const Device &d, const QString &name)
    {
        // The simulated device serves the folder once its own session is
        // open; the pairing rules were applied when the service started.
        const bool locked = d.sim->isPasscodeLocked();
        // The device is unlocked only for connect and startSession, and the lock is then put back
        // as it was, so the device's later answers still see it locked.
        d.sim->setPasscodeLocked(false);
        d.sim->connect();
        d.sim->startSession();
        d.sim->setPasscodeLocked(locked);
        c->udid = d.udid;
        // Any other service name that lockdown accepted becomes an Echo connection, which writes
        // back what it receives.
        static const QStringList fileServices{"com.apple.afc", "com.apple.afc2", "com.apple.crashreportcopymobile"};
        if (!fileServices.contains(name) && name != QLatin1String("com.apple.mobile.house_arrest")) {
            c->mode = Mode::Echo;
            return true;
        }
        if (name == QLatin1String("com.apple.mobile.house_arrest")) {
            // A failed start makes the Connect answer result 3 and leaves the connection in Mux
            // mode.
            if (d.sim->startChannelService(name, &c->container) != MobileDeviceStatus::kSuccess)
                return false;
            c->mode = Mode::Container;
            return true;
        }
        if (d.sim->startFileService(name, &c->afc) != MobileDeviceStatus::kSuccess)
            return false;
        c->mode = Mode::Afc;
        return true;
    }

    // ---- lockdownd ----

    static void writeFramed(QLocalSocket *s, const QVariantMap &message, Misbehaviour how = Misbehaviour::None)
    {
        const QByteArray body = PropertyList::toXml(message);
        char size[4];
        // Lockdown and container frames are a 4-byte big-endian length followed by the XML plist.
        // HugeLength announces 2^31 bytes but sends only 16 body bytes, so a client waiting for
        // the whole frame never gets it. CutShort sends the true length with half the body, and
        // Silent writes nothing.
        switch (how) {
        case Misbehaviour::None:
            qToBigEndian<quint32>(quint32(body.size()), size);
            s->write(size, 4);
            s->write(body);
            return;
        case Misbehaviour::Silent:
            return;
        case Misbehaviour::HugeLength:
            qToBigEndian<quint32>(0x80000000u, size);
            s->write(size, 4);
            s->write(body.left(16));
            return;
        case Misbehaviour::CutShort:
            qToBigEndian<quint32>(quint32(body.size()), size);
            s->write(size, 4);
            s->write(body.left(body.size() / 2));
            return;
        }
    }
    static QString pairingError(Pairing p)
    {
        // Empty only for Paired; callers treat any other value as a refusal and send it as the
        // Error string.
        switch (p) {
        case Pairing::PasscodeLocked:
            return QStringLiteral("PasswordProtected");
        case Pairing::TrustPending:
            return QStringLiteral("PairingDialogResponsePending");
        case Pairing::TrustRefused:
            return QStringLiteral("UserDeniedPairing");
        case Pairing::HostUnknown:
            return QStringLiteral("InvalidHostID");
        case Pairing::Paired:
            break;
        }
        return {};
    }

    void handleLockdown(const std::shared_ptr<Conn> &c)
    {
        // Uses the same framing as writeFramed, and each whole frame is answered in order before
        // the next is read.
        while (c->input.size() >= 4) {
            const quint32 size = qFromBigEndian<quint32>(c->input.constData());
            if (size > kMaxMessage)
                return drop(c);
            if (c->input.size() < qsizetype(4 + size))
                return;
            const QVariantMap m = PropertyList::fromData(c->input.mid(4, size)).toMap();
            c->input.remove(0, 4 + size);
            // Counted before the device check, so a request that finds its device gone still
            // counts.
            ++lockdownRequests;
            // The device was detached after this connection was made, so the connection is dropped
            // without an answer.
            if (!devices.contains(c->udid))
                return drop(c);
            Device &d = devices[c->udid];
            const QString request = m.value(QStringLiteral("Request")).toString();
            QVariantMap reply{{QStringLiteral("Request"), request}};
            const QString refusal = pairingError(d.pairing);
            if (request == QLatin1String("QueryType")) {
                reply.insert(QStringLiteral("Type"), QStringLiteral("com.apple.mobile.lockdown"));
            } else if (request == QLatin1String("GetValue")) {
                const QString domain = m.value(QStringLiteral("Domain")).toString();
                const QString key = m.value(QStringLiteral("Key")).toString();
                // Outside a session a device tells only who it is.
                static const QStringList open{"ProductVersion", "ProductType", "DeviceClass", "UniqueDeviceID",
                                              "BuildVersion", "DeviceName", "DevicePublicKey"};
                // The public key with no domain always comes from the service, so it can be read
                // even before pairing.
                const QVariant value = domain.isEmpty() && key == QLatin1String("DevicePublicKey")
                                           ? QVariant(devicePublicKey)
                                           : d.sim->copyValue(domain, key);
                // The prohibition applies only while pairing is refused and no session is open;
                // then only the listed identity keys with no domain are answered. A paired device
                // answers any key.
                if (!c->inSession && !refusal.isEmpty() && !(domain.isEmpty() && open.contains(key)))
                    reply.insert(QStringLiteral("Error"), QStringLiteral("GetProhibited"));
                else if (!value.isValid())
                    reply.insert(QStringLiteral("Error"), QStringLiteral("MissingValue"));
                else
                    reply.insert(QStringLiteral("Value"), value);
            } else if (request == QLatin1String("ValidatePair") || request == QLatin1String("StartSession")) {
                // Both requests fail with the refusal string while pairing is not Paired;
                // otherwise ValidatePair succeeds with no further fields.
                if (!refusal.isEmpty()) {
                    reply.insert(QStringLiteral("Error"), refusal);
                } else if (request == QLatin1String("StartSession")) {
                    // The session flag gates StartService and, for refused pairings, GetValue. SSL
                    // is declined, so the rest of the exchange stays unencrypted.
                    c->inSession = true;
                    reply.insert(QStringLiteral("SessionID"), QStringLiteral("FAKE-SESSION"));
                    reply.insert(QStringLiteral("EnableSessionSSL"), false);
                }
            } else if (request == QLatin1String("Pair")) {
                // A device that forgot the host asks the person again.
                if (d.pairing == Pairing::HostUnknown)
                    reply.insert(QStringLiteral("Error"), QStringLiteral("PairingDialogResponsePending"));
                else if (!refusal.isEmpty())
                    reply.insert(QStringLiteral("Error"), refusal);
                else if (!m.value(QStringLiteral("PairRecord")).toMap().contains(QStringLiteral("HostID")))
                    reply.insert(QStringLiteral("Error"), QStringLiteral("InvalidPairRecord"));
            } else if (request == QLatin1String("StopSession")) {
                // Answers success even when no session was open.
                c->inSession = false;
            } else if (request == QLatin1String("StartService")) {
                const QString name = m.value(QStringLiteral("Service")).toString();
                if (!c->inSession)
                    reply.insert(QStringLiteral("Error"), QStringLiteral("NoRunningSession"));
                else if (!d.sim->services().contains(name))
                    reply.insert(QStringLiteral("Error"), QStringLiteral("InvalidService"));
                else {
                    // Only announces a port for a later Connect to claim; the service itself opens
                    // when that Connect arrives, through openService.
                    const quint16 port = nextPort++;
                    ports.insert(port, {d.udid, name});
                    reply.insert(QStringLiteral("Service"), name);
                    reply.insert(QStringLiteral("Port"), port);
                    reply.insert(QStringLiteral("EnableServiceSSL"), false);
                }
            } else if (request == QLatin1String("Goodbye")) {
            } else {
                reply.insert(QStringLiteral("Error"), QStringLiteral("InvalidRequest"));
            }
            // Every reply carries Result, which is Failure exactly when an Error was set.
            if (!reply.contains(QStringLiteral("Error")))
                reply.insert(QStringLiteral("Result"), QStringLiteral("Success"));
            else
                reply.insert(QStringLiteral("Result"), QStringLiteral("Failure"));
            // The device's lockdown switch applies to every reply, including QueryType and error
            // answers.
            writeFramed(c->socket, reply, lockdownMisbehaviour.value(d.udid, Misbehaviour::None));
        }
    }

    // ---- application containers ----

    void handleContainer(const std::shared_ptr<Conn> &c)
    {
        // Runs only while in Container mode; once a vend succeeds the mode becomes Afc, and the
        // bytes left over go to handleAfc below.
        while (c->mode == Mode::Container && c->input.size() >= 4) {
            const quint32 size = qFromBigEndian<quint32>(c->input.constData());
            if (size > kMaxMessage)
                return drop(c);
            if (c->input.size() < qsizetype(4 + size))
                return;
            QVariantMap m = PropertyList::fromData(c->input.mid(4, size)).toMap();
            c->input.remove(0, 4 + size);
            const Device &d = devices[c->udid];
            const QString command = m.value(QStringLiteral("Command")).toString();
            // Versions compare numerically: 8.3 and 10.0 count as 8.3 or later, while 8.2.1 does
            // not.
            const bool documentsOnly = QVersionNumber::fromString(d.sim->copyValue({}, "ProductVersion").toString()) >=
                                       QVersionNumber(8, 3);
            // From 8.3 on a device vends only the Documents of an application.
            if (documentsOnly && command == QLatin1String("VendContainer")) {
                writeFramed(c->socket, {{QStringLiteral("Error"), QStringLiteral("InstallationLookupFailed")}});
                continue;
            }
            // VendDocuments is passed on as VendContainer, so the simulated service still checks
            // the identifier; the Documents folder is then served here instead of the whole
            // container.
            const bool documents = command == QLatin1String("VendDocuments");
            if (documents)
                m.insert(QStringLiteral("Command"), QStringLiteral("VendContainer"));
            // The simulated service checks the identifier and answers.
            const QByteArray xml = PropertyList::toXml(m);
            // The simulated channel takes the same 4-byte big-endian length framing.
            char sz[4];
            qToBigEndian<quint32>(quint32(xml.size()), sz);
            c->container->send(sz, 4);
            c->container->send(xml.constData(), xml.size());
            // One receive of up to 64 KiB is taken as the whole answer, and its 4-byte length
            // prefix is skipped. A failed receive with a negative n leaves an empty buffer and so
            // an empty reply map.
            QByteArray answer(64 * 1024, '\0');
            const qint64 n = c->container->receive(answer.data(), answer.size());
            answer.truncate(qMax<qint64>(n, 0));
            const QVariantMap reply = PropertyList::fromData(answer.mid(4)).toMap();
            // Only a Complete status turns the connection into a file service. Any other answer is
            // passed through, and the connection stays in Container mode for another command.
            if (reply.value(QStringLiteral("Status")).toString() == QLatin1String("Complete")) {
                std::shared_ptr<AfcConnection> afc;
                if (documents) {
                    const QString root = d.sim->folder() + QStringLiteral("/Applications/") +
                                         m.value(QStringLiteral("Identifier")).toString() +
                                         QStringLiteral("/Documents");
                    // An application may exist without a Documents folder; that case is reported
                    // the same way as an unknown application.
                    if (!QFileInfo(root).isDir()) {
                        writeFramed(c->socket,
                                    {{QStringLiteral("Error"), QStringLiteral("InstallationLookupFailed")}});
                        continue;
                    }
                    // Rooted at the Documents folder and sharing the device's fault switches, so
                    // faults set on the device also affect this connection.
                    afc = std::make_shared<SimulatedAfcConnection>(root, d.sim->faults());
                } else {
                    // A full container vend serves the file service that the simulated channel
                    // opens.
                    c->container->openFileService(&afc);
                }
                // The Complete reply is written before the mode switch, and any file-service
                // request already buffered is handled as Afc just below.
                writeFramed(c->socket, reply);
                c->afc = afc;
                c->mode = Mode::Afc;
            } else {
                writeFramed(c->socket, reply);
            }
        }
        if (c->mode == Mode::Afc && !c->input.isEmpty())
            handleAfc(c);
    }

    // ---- file service ----

    static QByteArray afcPacket(quint64 number, quint64 op, const QByteArray &header, const QByteArray &payload)
    {
        // An 8-byte header argument with a 5-byte payload gives a whole length of 53 and a header
        // length of 48.
        QByteArray out(kAfcMagic, 8);
        putU64(&out, quint64(kAfcHeader + header.size() + payload.size()));
        putU64(&out, quint64(kAfcHeader + header.size()));
        putU64(&out, number);
        putU64(&out, op);
        out.append(header);
        out.append(payload);
        return out;
    }
    static QByteArray pairs(const QMap<QString, QString> &map)
    {
        // Writes key\0value\0 for each entry, in key order because QMap is sorted.
        QByteArray out;
        for (auto it = map.begin(); it != map.end(); ++it)
            out += it.key().toUtf8() + '\0' + it.value().toUtf8() + '\0';
        return out;
    }

    void handleAfc(const std::shared_ptr<Conn> &c)
    {
        while (c->mode == Mode::Afc && c->input.size() >= kAfcHeader) {
            // A wrong magic means the stream has lost its framing, so the connection is dropped.
            if (std::memcmp(c->input.constData(), kAfcMagic, 8) != 0)
                return drop(c);
            const quint64 entire = u64(c->input, 8), self = u64(c->input, 16);
            // Rejects lengths that cannot frame a packet: a header length below 40 or past the
            // whole length, or a whole length beyond 40 plus the limit.
            if (entire < quint64(kAfcHeader) || self < quint64(kAfcHeader) || self > entire ||
                entire > quint64(kMaxMessage) + kAfcHeader)
                return drop(c);
            if (c->input.size() < qsizetype(entire))
                return;
            const quint64 number = u64(c->input, 24), op = u64(c->input, 32);
            // Arguments and payload together: which part the client put
            // where does not matter for these operations.
            const QByteArray body = c->input.mid(kAfcHeader, qsizetype(entire) - kAfcHeader);
            c->input.remove(0, qsizetype(entire));
            ++fileRequests;
            // afc was set by openService or handleContainer before the mode became Afc.
            const QByteArray reply = answerAfc(*c->afc, op, number, body);
            // The file-read switch corrupts only FileRead answers; all other answers go out
            // intact.
            const Misbehaviour how =
                op == OpFileRead ? fileReadMisbehaviour.value(c->udid, Misbehaviour::None) : Misbehaviour::None;
            if (c->socket)
                c->socket->write(misbehavingAfc(reply, how));
        }
    }

    // A file-service answer as the misbehaving device sends it.
    static QByteArray misbehavingAfc(const QByteArray &reply, Misbehaviour how)
    {
        switch (how) {
        case Misbehaviour::None:
            return reply;
        case Misbehaviour::Silent:
            return {};
        // Keeps the magic, puts 40 + 2^31 as the whole length, keeps the header-length, number and
        // op words, and sends only 16 body bytes. CutShort keeps the header, whose length still
        // counts the whole body, plus half the body, so the client waits for bytes that never
        // come.
        case Misbehaviour::HugeLength: {
            QByteArray out = reply.left(8);
            putU64(&out, quint64(kAfcHeader) + 0x80000000ull);
            out += reply.mid(16, kAfcHeader - 16);
            return out + reply.mid(kAfcHeader, 16);
        }
        case Misbehaviour::CutShort:
            return reply.left(kAfcHeader + (reply.size() - kAfcHeader) / 2);
        }
        return reply;
    }

    static QByteArray status(quint64 number, std::uint32_t code)
    {
        // Operations with no data to return answer this way: the result code as one 64-bit header
        // word and no payload, with 0 on success.
        QByteArray h;
        putU64(&h, code);
        return afcPacket(number, OpStatus, h, {});
    }

    QByteArray answerAfc(AfcConnection &afc, quint64 op, quint64 number, const QByteArray &body)
    {
        using namespace MobileDeviceStatus;
        switch (op) {
        // Names go out null-terminated, one after another; a failing listing comes back as a
        // status packet instead.
        case OpReadDir: {
            QStringList names;
            const auto e = afc.readDirectory(cstrings(body).value(0), &names);
            if (e)
                return status(number, e);
            QByteArray out;
            for (const QString &n : names)
                out += n.toUtf8() + '\0';
            return afcPacket(number, OpData, {}, out);
        }
        case OpGetFileInfo:
        case OpGetDevInfo: {
            QMap<QString, QString> info;
            const auto e = op == OpGetDevInfo ? afc.deviceInfo(&info) : afc.fileInfo(cstrings(body).value(0), &info);
            return e ? status(number, e) : afcPacket(number, OpData, {}, pairs(info));
        }
        case OpRemovePath:
            return status(number, afc.removePath(cstrings(body).value(0)));
        case OpMakeDir:
            return status(number, afc.makeDirectory(cstrings(body).value(0)));
        case OpRenamePath: {
            const QStringList names = cstrings(body);
            return status(number, afc.renamePath(names.value(0), names.value(1)));
        }
        case OpMakeLink: {
            // Arguments: the link kind as a 64-bit word at offset 0, then the target and the link
            // name as strings from offset 8.
            const QStringList names = cstrings(body, 8);
            return status(number, afc.linkPath(u64(body, 0), names.value(0), names.value(1)));
        }
        case OpSetFileModTime:
            // The modification time is the word at offset 0, and the path starts at offset 8.
            return status(number, afc.setModTime(cstrings(body, 8).value(0), u64(body, 0)));
        case OpFileOpen: {
            // The wire's modes: 1 r, 2 r+, 3 w, 4 w+; ours swap 2 and 3.
            const quint64 wire = u64(body, 0);
            // Any other wire mode leaves mode at 0 and gets operation-not-supported without the
            // connection being touched.
            std::uint64_t mode = 0;
            if (wire == 1)
                mode = AfcConnection::ReadOnly;
            else if (wire == 2)
                mode = AfcConnection::ReadWrite;
            else if (wire == 3 || wire == 4)
                mode = AfcConnection::WriteOnly;
            if (!mode)
                return status(number, kAfcOpNotSupported);
            // The path starts after the 8-byte mode word; the handle from fileOpen goes back in a
            // FileOpenResult header.
            std::uint64_t ref = 0;
            const auto e = afc.fileOpen(cstrings(body, 8).value(0), mode, &ref);
            if (e)
                return status(number, e);
            QByteArray h;
            putU64(&h, ref);
            return afcPacket(number, OpFileOpenResult, h, {});
        }
        case OpFileRead: {
            // The handle is at offset 0 and the wanted length at 8, capped at the 4 MiB limit;
            // asking for 10 MiB allocates and returns at most 4 MiB.
            const quint64 wanted = qMin<quint64>(u64(body, 8), quint64(kMaxMessage));
            QByteArray data(qsizetype(wanted), '\0');
            std::uint32_t length = std::uint32_t(wanted);
            const auto e = afc.fileRead(u64(body, 0), data.data(), &length);
            if (e)
                return status(number, e);
            // fileRead lowers length to the bytes it produced, so the payload can be shorter than
            // asked.
            data.truncate(length);
            return afcPacket(number, OpData, {}, data);
        }
        case OpFileWrite: {
            const QByteArray data = body.mid(8);
            // The handle is at offset 0, and the data runs from offset 8 to the end of the body,
            // including whatever the client put in the payload.
            return status(number, afc.fileWrite(u64(body, 0), data.constData(), std::uint32_t(data.size())));
        }
        case OpFileSeek:
            // The handle is at offset 0, whence at 8 and the offset at 16; the offset is read as
            // signed, so a negative offset survives the cast.
            return status(number, afc.fileSeek(u64(body, 0), qint64(u64(body, 16)), int(u64(body, 8))));
        case OpFileTell: {
            std::uint64_t position = 0;
            const auto e = afc.fileTell(u64(body, 0), &position);
            if (e)
                return status(number, e);
            QByteArray h;
            putU64(&h, position);
            return afcPacket(number, OpFileTellResult, h, {});
        }
        case OpFileClose:
            return status(number, afc.fileClose(u64(body, 0)));
        case OpFileSetSize:
            return status(number, afc.fileSetSize(u64(body, 0), u64(body, 8)));
        case OpFileLock: {
            // The wire's operations: 5 shared, 6 exclusive, 12 unlock.
            const quint64 wire = u64(body, 8);
            // Mapping: 5 to 2, 6 to 6, 12 to 8. Any other value answers invalid-argument without
            // calling fileLock.
            const std::uint64_t ours = wire == 5 ? 2 : wire == 6 ? 6 : wire == 12 ? 8 : 0;
            return status(number, ours ? afc.fileLock(u64(body, 0), ours) : kAfcInvalidArgument);
        }
        default:
            return status(number, kAfcOpNotSupported);
        }
    }

    // Entry point for each readyRead and for bytes left over after a mode switch: it appends
    // whatever is readable and dispatches by the current mode.
    void readFrom(const std::shared_ptr<Conn> &c)
    {
        // drop may already have deleted the socket.
        if (!c->socket)
            return;
        c->input.append(c->socket->readAll());
        switch (c->mode) {
        case Mode::Mux:
            return handleMux(c);
        case Mode::Listening:
            // The service acts on nothing a listening connection sends, so its bytes are
            // discarded.
            c->input.clear();
            return;
        case Mode::Lockdown:
            return handleLockdown(c);
        case Mode::Afc:
            return handleAfc(c);
        case Mode::Container:
            return handleContainer(c);
        case Mode::Echo: {
            // The bytes are copied and the buffer cleared at once, so each read is echoed as its
            // own write once the delay passes.
            const QByteArray bytes = c->input;
            c->input.clear();
            // The QPointer guards against the socket being dropped before the timer fires.
            QPointer<QLocalSocket> s = c->socket;
            QTimer::singleShot(echoDelayMs, this, [s, bytes] {
                if (s)
                    s->write(bytes);
            });
            return;
        }
        }
    }

    // ---- devices ----

    QString attach(const QString &folder, QString *error, bool wifi)
    {
        // On failure the reason is left in error and the udid comes back empty.
        auto sim = SimulatedDevice::open(folder, error);
        if (!sim)
            return {};
        Device d;
        d.id = nextId++;
        d.sim = sim;
        d.wifi = wifi;
        d.udid = sim->copyValue({}, QStringLiteral("UniqueDeviceID")).toString();
        // Without a UniqueDeviceID the udid is the 40-hex-character SHA-1 of the absolute folder
        // path, so the same folder always gets the same udid.
        if (d.udid.isEmpty())
            d.udid = QString::fromLatin1(
                QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                    .toHex());
        // A second attach of the same udid is refused, and the newly opened SimulatedDevice is
        // discarded.
        if (devices.contains(d.udid)) {
            if (error)
                *error = QStringLiteral("a device %1 is attached already").arg(d.udid);
            return {};
        }
        // A passcode-locked folder starts unpaired with no pair record; any other folder starts
        // paired, with a record the client can read.
        d.pairing = sim->isPasscodeLocked() ? Pairing::PasscodeLocked : Pairing::Paired;
        if (d.pairing == Pairing::Paired)
            pairRecords.insert(d.udid, pairRecord());
        // A fault that makes the device leave is reported like an unplug,
        // after the answer that noticed it.
        const QString udid = d.udid;
        // The callback can fire inside a handler that is still using a connection; the queued call
        // keeps detach, which drops connections, from running in the middle of it.
        sim->faults()->onDetached = [this, udid] {
            QMetaObject::invokeMethod(this, [this, udid] { detach(udid); }, Qt::QueuedConnection);
        };
        devices.insert(d.udid, d);
        // Listening clients hear of the device at once; other clients find it with ListDevices.
        broadcast(attachedMessage(d));
        return d.udid;
    }

    void detach(const QString &udid)
    {
        // Unknown or already detached udids are ignored, so a fault and an explicit detach can
        // both fire for one device.
        if (!devices.contains(udid))
            return;
        const Device d = devices.take(udid);
        d.sim->detach();
        // Ports announced but not yet claimed for this device are forgotten, so they can no longer
        // be claimed.
        for (auto it = ports.begin(); it != ports.end();)
            it = it.value().udid == udid ? ports.erase(it) : std::next(it);
        broadcast({{QStringLiteral("MessageType"), QStringLiteral("Detached")}, {QStringLiteral("DeviceID"), d.id}});
        // Iterates over a copy because drop removes entries from conns; listening connections
        // stay, since they only receive announcements.
        for (const auto &c : QList<std::shared_ptr<Conn>>(conns))
            if (c->udid == udid && c->mode != Mode::Listening)
                drop(c);
    }

    void setPairing(const QString &udid, Pairing pairing, bool announce)
    {
        if (!devices.contains(udid))
            return;
        Device &d = devices[udid];
        d.pairing = pairing;
        // HostUnknown keeps the record, so the client still holds one that the device now refuses
        // with InvalidHostID.
        if (pairing != Pairing::Paired && pairing != Pairing::HostUnknown)
            pairRecords.remove(udid); // the client must pair again
        // The simulated device's lock follows the state, so leaving PasscodeLocked also unlocks
        // it.
        d.sim->setPasscodeLocked(pairing == Pairing::PasscodeLocked);
        // Only announcePaired broadcasts, and always with the Paired state.
        if (announce)
            broadcast({{QStringLiteral("MessageType"), QStringLiteral("Paired")}, {QStringLiteral("DeviceID"), d.id}});
    }
};

FakeUsbService::FakeUsbService()
{
    thread_.setObjectName(QStringLiteral("FakeUsbService"));
    // The thread runs before the Server moves onto it, so the blocking call below has an event
    // loop to run on.
    thread_.start();
    // Created with no parent so it can be moved, and deleted on its own thread in the destructor.
    server_ = new Server;
    server_->moveToThread(&thread_);
    // The QLocalServer member has no QObject parent, so moving the Server does not move it, and it
    // is moved separately.
    server_->server.moveToThread(&thread_);
    bool ok = false;
    // Blocks until listen has run on the service thread. A failure only produces a warning, and
    // isListening reports it afterwards.
    QMetaObject::invokeMethod(server_, [&] { ok = server_->listen(); }, Qt::BlockingQueuedConnection);
    if (!ok)
        qWarning("The fake USB device service could not listen");
}

FakeUsbService::~FakeUsbService()
{
    // Connections are dropped, the server closed and the Server deleted on its own thread, where
    // its sockets live, before the thread is stopped.
    QMetaObject::invokeMethod(
        server_,
        [this] {
            for (const auto &c : QList<std::shared_ptr<Server::Conn>>(server_->conns))
                server_->drop(c);
            server_->server.close();
            delete server_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    // Restores USBMUXD_SOCKET_ADDRESS to its value before the first useForThisProcess, or unsets
    // it if it was unset then.
    if (addressSet_) {
        if (hadAddress_)
            qputenv("USBMUXD_SOCKET_ADDRESS", previousAddress_);
        else
            qunsetenv("USBMUXD_SOCKET_ADDRESS");
    }
}

bool FakeUsbService::isListening() const
{
    // Like every method here that hops with a blocking queued call, this must not be called from
    // the service thread itself, where the call would wait on itself.
    bool listening = false;
    QMetaObject::invokeMethod(server_, [&] { listening = server_->server.isListening(); },
                              Qt::BlockingQueuedConnection);
    return listening;
}

QString FakeUsbService::socketAddress() const
{
    QString name;
    QMetaObject::invokeMethod(server_, [&] { name = server_->server.fullServerName(); },
                              Qt::BlockingQueuedConnection);
    // The `UNIX:` prefix plus the full socket path, the form the environment variable takes.
    return QStringLiteral("UNIX:") + name;
}

void FakeUsbService::useForThisProcess()
{
    // Only the first call records the earlier value, so repeated calls still restore what was
    // there before any of them.
    if (!addressSet_) {
        hadAddress_ = qEnvironmentVariableIsSet("USBMUXD_SOCKET_ADDRESS");
        previousAddress_ = qgetenv("USBMUXD_SOCKET_ADDRESS");
        addressSet_ = true;
    }
    qputenv("USBMUXD_SOCKET_ADDRESS", socketAddress().toLocal8Bit());
}

QString FakeUsbService::attach(const QString &folder, QString *error, bool wifi)
{
    // Returns an empty udid when the folder cannot be opened or the device is attached already;
    // error receives the reason, or an empty string on success.
    QString udid, why;
    QMetaObject::invokeMethod(server_, [&] { udid = server_->attach(folder, &why, wifi); },
                              Qt::BlockingQueuedConnection);
    if (error)
        *error = why;
    return udid;
}

void FakeUsbService::detach(const QString &udid)
{
    // Returns only once the device is gone and its connections are dropped, so the unplug is
    // finished when this call ends.
    QMetaObject::invokeMethod(server_, [&] { server_->detach(udid); }, Qt::BlockingQueuedConnection);
}

void FakeUsbService::setPairing(const QString &udid, Pairing pairing)
{
    // Changes the state without an announcement; clients notice it on their next lockdown request.
    QMetaObject::invokeMethod(server_, [&] { server_->setPairing(udid, pairing, false); },
                              Qt::BlockingQueuedConnection);
}

void FakeUsbService::announcePaired(const QString &udid)
{
    // Sets Paired and sends a Paired message to listening clients.
    QMetaObject::invokeMethod(server_, [&] { server_->setPairing(udid, Pairing::Paired, true); },
                              Qt::BlockingQueuedConnection);
}

std::shared_ptr<SimulatedDevice> FakeUsbService::simulated(const QString &udid) const
{
    std::shared_ptr<SimulatedDevice> sim;
    // value() on an unknown udid gives a default Device, so the result is null in that case.
    QMetaObject::invokeMethod(server_, [&] { sim = server_->devices.value(udid).sim; },
                              Qt::BlockingQueuedConnection);
    return sim;
}

// Read straight from the atomic counter, without hopping to the service thread.
qint64 FakeUsbService::fileRequests() const { return server_->fileRequests.load(); }

qint64 FakeUsbService::lockdownRequests() const { return server_->lockdownRequests.load(); }

void FakeUsbService::setMisbehaviour(const QString &udid, Channel channel, Misbehaviour how)
{
    // Stored by udid, so a switch can be set before the device is attached and lasts across a
    // detach and a new attach.
    QMetaObject::invokeMethod(
        server_,
        [&] {
            auto &table = channel == Channel::Lockdown ? server_->lockdownMisbehaviour : server_->fileReadMisbehaviour;
            table.insert(udid, how);
        },
        Qt::BlockingQueuedConnection);
}

void FakeUsbService::setEchoDelay(int ms)
{
    // Applies to echoes scheduled after this call.
    QMetaObject::invokeMethod(server_, [&] { server_->echoDelayMs = ms; }, Qt::BlockingQueuedConnection);
}
