/*
 * Opens a simulated device from a folder holding a device.plist and plays its connect, session and
 * service lifecycle. The plist supplies lockdown values, domains, the passcode lock, the service
 * list and link settings. Presence rests on the folder's device and inode numbers, recorded at
 * open. Each connection gets a copy of the presence check and the shared faults object, so a
 * folder that vanishes detaches the device and every connection made from it together. Calls must
 * run in order: connect, then startSession (refused while locked), then the start*Service calls.
 * mutex_ guards the connected, session and lock flags.
 */
#include "SimulatedDevice.h"

#include "ConfinedFolder.h"
#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "SimulatedHouseArrest.h"
#include "SimulatedLinkConnection.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace MobileDeviceStatus;

namespace {

// The folder's identity: the same folder while its path names it.
std::pair<dev_t, ino_t> identityOf(const QString &folder)
{
    // A path that fails stat or names something other than a folder answers {0, 0}.
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

} // namespace

std::shared_ptr<SimulatedDevice> SimulatedDevice::open(const QString &folder, QString *error)
{
    const QVariant plist = PropertyList::readFile(folder + QStringLiteral("/device.plist"));
    if (plist.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("%1 has no readable device.plist").arg(folder);
        return nullptr;
    }
    const QVariantMap root = plist.toMap();
    std::shared_ptr<SimulatedDevice> d(new SimulatedDevice);
    // The folder itself, not a link to it: what the device's services
    // resolve against, and what its presence is told by.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is kept
    // instead.
    d->folder_ = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
    d->identity_ = identityOf(d->folder_);
    d->values_ = root.value(QStringLiteral("Values")).toMap();
    d->domains_ = root.value(QStringLiteral("Domains")).toMap();
    d->locked_ = root.value(QStringLiteral("PasscodeLocked")).toBool();
    // An absent InterfaceType reads as 1.
    d->interfaceType_ = root.value(QStringLiteral("InterfaceType"), 1).toInt();
    d->services_ = root.value(QStringLiteral("Services")).toStringList();
    // With no Services list, only com.apple.afc is offered.
    if (d->services_.isEmpty())
        d->services_ = {QStringLiteral("com.apple.afc")};
    // A link value that cannot be used is logged and left out (or cut to
    // its bound); the device still opens.
    QStringList problems;
    d->link_ = std::make_shared<SimulatedLink>(SimulatedLink::parse(root.value(QStringLiteral("Link")), &problems),
                                               d->faults_);
    for (const QString &p : problems)
        qWarning("%s/device.plist: %s", qUtf8Printable(folder), qUtf8Printable(p));
    return d;
}

bool SimulatedDevice::isPresent(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/device.plist")).isFile();
}

// Comparing device and inode numbers means a folder renamed away, or replaced by another one at
// the same path, no longer counts as present.
bool SimulatedDevice::folderPresent() const { return identityOf(folder_) == identity_; }

std::function<bool()> SimulatedDevice::presenceCheck() const
{
    // The lambda captures copies rather than this, so connections that outlive the device can
    // still run it. Its first mismatch calls detachNow, and from then on it answers false at the
    // detached test without another stat.
    return [folder = folder_, identity = identity_, faults = faults_] {
        if (faults->detached.load())
            return false;
        if (identityOf(folder) == identity)
            return true;
        faults->detachNow(); // its folder has gone: the device has left
        return false;
    };
}

bool SimulatedDevice::checkPresent() { return presenceCheck()(); }

void SimulatedDevice::setPasscodeLocked(bool locked)
{
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

bool SimulatedDevice::isPasscodeLocked() const
{
    std::lock_guard lock(mutex_);
    return locked_;
}

std::uint32_t SimulatedDevice::connect()
{
    // This runs before the lock so that a vanished folder has already detached the device when
    // isDetached is read below.
    checkPresent();
    std::lock_guard lock(mutex_);
    if (isDetached())
        return kDeviceGone;
    connected_ = true;
    return kSuccess;
}

std::uint32_t SimulatedDevice::disconnect()
{
    std::lock_guard lock(mutex_);
    connected_ = false;
    // Disconnecting also ends any session, so startSession must follow a new connect.
    inSession_ = false;
    return isDetached() ? kDeviceGone : kSuccess;
}

std::uint32_t SimulatedDevice::startSession()
{
    checkPresent();
    std::lock_guard lock(mutex_);
    if (isDetached())
        return kDeviceGone;
    if (!connected_)
        return kNotConnected;
    if (locked_)
        return kPasscodeLocked;
    inSession_ = true;
    return kSuccess;
}

std::uint32_t SimulatedDevice::stopSession()
{
    std::lock_guard lock(mutex_);
    if (isDetached())
        return kDeviceGone;
    if (!inSession_)
        return kNotConnected;
    inSession_ = false;
    return kSuccess;
}

QVariant SimulatedDevice::copyValue(const QString &domain, const QString &key) const
{
    if (isDetached())
        return {};
    // An empty domain selects the top-level Values; an unknown domain gives an empty map.
    const QVariantMap values = domain.isEmpty() ? values_ : domains_.value(domain).toMap();
    if (key.isEmpty())
        return domain.isEmpty() || domains_.contains(domain) ? QVariant(values) : QVariant();
    return values.value(key);
}

std::uint32_t SimulatedDevice::startFileService(const QString &name, std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    checkPresent(); // the service root is never made again in a folder that has gone
    {
        std::lock_guard lock(mutex_);
        if (isDetached())
            return kDeviceGone;
        if (!inSession_)
            return kNotConnected;
    }
    // A name must be both listed in the plist and one of the file services below.
    if (!services_.contains(name))
        return kServiceNotFound;
    // The service's folder, made inside the device folder when missing (one
    // that is a link serves nothing: see ConfinedFolder).
    const ConfinedFolder device(folder_);
    QString sub;
    if (name == QLatin1String("com.apple.afc"))
        sub = QStringLiteral("Media");
    else if (name == QLatin1String("com.apple.afc2"))
        sub = QFileInfo::exists(folder_ + QStringLiteral("/Root")) ? QStringLiteral("Root") : QString();
    else if (name == QLatin1String("com.apple.crashreportcopymobile"))
        sub = QStringLiteral("CrashReports");
    else
        return kServiceNotFound; // not a file service
    if (!sub.isEmpty())
        device.makePath(sub);
    const QString root = sub.isEmpty() ? folder_ : folder_ + QLatin1Char('/') + sub;
    *connection =
        SimulatedLinkConnection::over(link_, std::make_shared<SimulatedAfcConnection>(root, faults_, presenceCheck()));
    return kSuccess;
}

std::uint32_t SimulatedDevice::startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *channel)
{
    channel->reset();
    checkPresent();
    {
        std::lock_guard lock(mutex_);
        if (isDetached())
            return kDeviceGone;
        if (!inSession_)
            return kNotConnected;
    }
    // house_arrest is the only channel service, and it must also be listed.
    if (!services_.contains(name) || name != QLatin1String("com.apple.mobile.house_arrest"))
        return kServiceNotFound;
    *channel = std::make_shared<SimulatedHouseArrest>(folder_, faults_, link_, presenceCheck());
    return kSuccess;
}
