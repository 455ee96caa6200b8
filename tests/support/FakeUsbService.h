#pragma once

#include "SimulatedDevice.h"

#include <QString>
#include <QThread>

#include <memory>

class QObject;

// A stand-in for the USB device service and the devices behind it, for
// tests without hardware. It listens on a local socket of its own and
// speaks what libusbmuxd and libimobiledevice expect from a real system:
//   - the device service's property-list protocol (list, listen with
//     attached / detached / paired events, connect to a device port,
//     system identifier, pair records);
//   - lockdownd on port 62078, without session encryption: type query,
//     values by domain, pair validation, sessions, service starts;
//   - the file service (AFC) for "com.apple.afc", "com.apple.afc2" and
//     "com.apple.crashreportcopymobile", and the application-container
//     service, served from simulated device folders through the simulated
//     backend's connections (so its path confinement and fault switches
//     apply unchanged).
// Every device folder is opened as a SimulatedDevice of its own (not
// attached to the simulated hub). All the work happens on one thread of the
// service; the calls below may come from any thread.
class FakeUsbService {
public:
    // How the device answers pairing. Paired: this computer has a pair
    // record the device accepts. The three next have no pair record yet, so
    // the client asks to pair and the device refuses: locked with a
    // passcode, "trust this computer?" not answered yet, or answered "Don't
    // Trust". HostUnknown: a pair record the device has forgotten (it
    // refuses the host in validation and sessions, and pairing again).
    enum class Pairing { Paired, PasscodeLocked, TrustPending, TrustRefused, HostUnknown };
    // How a device's answers go wrong, for a client that must not wait on
    // them without end. The connection stays open in every case. Silent:
    // the answer never comes. HugeLength: the answer announces 2 GiB and
    // sends a few bytes of it. CutShort: the answer stops in the middle.
    enum class Misbehaviour { None, Silent, HugeLength, CutShort };
    // Which answers misbehave: every lockdown answer, or the answers to
    // file reads (the file service's other answers stay correct).
    enum class Channel { Lockdown, FileReads };

    FakeUsbService();
    ~FakeUsbService();
    FakeUsbService(const FakeUsbService &) = delete;
    FakeUsbService &operator=(const FakeUsbService &) = delete;

    bool isListening() const;
    // The value for USBMUXD_SOCKET_ADDRESS ("UNIX:<path>").
    QString socketAddress() const;
    // Points this process's USB device clients at the service (restored
    // when the service is destroyed).
    void useForThisProcess();

    // Attaches a simulated device folder and announces it; its device
    // identifier ("UniqueDeviceID" of its values, or one made from the
    // folder), or empty (with a reason) when the folder is no device. A
    // folder marked "PasscodeLocked" starts as passcode-locked; `wifi`
    // announces the device as reached over the network.
    QString attach(const QString &folder, QString *error = nullptr, bool wifi = false);
    // The device leaves: listeners hear of it, its connections close.
    void detach(const QString &udid);
    // What the device answers to pairing, validation and sessions from now
    // on. Paired keeps a pair record made meanwhile; the refusing states
    // drop it (the device forgot the host).
    void setPairing(const QString &udid, Pairing pairing);
    // The person trusted the computer: paired from now on, and listeners
    // hear a "paired" event.
    void announcePaired(const QString &udid);
    // Makes the device's answers on the channel misbehave from now on. May
    // be called before the device is attached (it applies to the device
    // with this identifier once it is).
    void setMisbehaviour(const QString &udid, Channel channel, Misbehaviour how);
    // The device object serving the folder (its faults, its link).
    std::shared_ptr<SimulatedDevice> simulated(const QString &udid) const;
    // Requests the file service has answered so far (every device).
    qint64 fileRequests() const;
    // Lockdown requests received so far (every device), answered or not.
    qint64 lockdownRequests() const;
    // Any other service a device folder lists in "Services" is a plain byte
    // stream that sends back what it receives, this long afterwards (a slow
    // device).
    void setEchoDelay(int ms);

private:
    class Server;
    QThread thread_;
    Server *server_ = nullptr;
    QByteArray previousAddress_;
    bool hadAddress_ = false;
    bool addressSet_ = false;
};
