#include "UsbAfcConnection.h"

#include "MobileDeviceStatus.h"
#include "UsbStatus.h"

using namespace MobileDeviceStatus;

namespace {

// Key-value pairs as the service sends them: key, value, key, value, … null.
void pairsFrom(char **list, QMap<QString, QString> *out)
{
    out->clear();
    for (char **p = list; p && p[0] && p[1]; p += 2)
        out->insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
}

} // namespace

UsbAfcConnection::UsbAfcConnection(idevice_t device, afc_client_t client, std::shared_ptr<std::atomic<bool>> gone,
                                   bool writable, std::shared_ptr<void> keepAlive)
    : device_(device), client_(client), gone_(std::move(gone)), writable_(writable), keepAlive_(std::move(keepAlive))
{
}

UsbAfcConnection::~UsbAfcConnection()
{
    if (client_)
        afc_client_free(client_);
    if (device_)
        idevice_free(device_);
}

#define SNAPVALE_USB_AFC_GUARD()                                                                                       \
    if (gone() || !client_)                                                                                            \
    return kAfcNotConnected
#define SNAPVALE_USB_AFC_WRITE_GUARD()                                                                                 \
    SNAPVALE_USB_AFC_GUARD();                                                                                          \
    if (!writable_)                                                                                                    \
    return kAfcPermissionDenied

std::uint32_t UsbAfcConnection::fileInfo(const QString &path, QMap<QString, QString> *info)
{
    info->clear();
    SNAPVALE_USB_AFC_GUARD();
    char **list = nullptr;
    const afc_error_t e = afc_get_file_info(client_, path.toUtf8().constData(), &list);
    if (e == AFC_E_SUCCESS)
        pairsFrom(list, info);
    if (list)
        afc_dictionary_free(list);
    return UsbStatus::fromAfc(e);
}

std::uint32_t UsbAfcConnection::deviceInfo(QMap<QString, QString> *info)
{
    info->clear();
    SNAPVALE_USB_AFC_GUARD();
    char **list = nullptr;
    const afc_error_t e = afc_get_device_info(client_, &list);
    if (e == AFC_E_SUCCESS)
        pairsFrom(list, info);
    if (list)
        afc_dictionary_free(list);
    return UsbStatus::fromAfc(e);
}

std::uint32_t UsbAfcConnection::readDirectory(const QString &path, QStringList *names)
{
    names->clear();
    SNAPVALE_USB_AFC_GUARD();
    char **list = nullptr;
    const afc_error_t e = afc_read_directory(client_, path.toUtf8().constData(), &list);
    if (e == AFC_E_SUCCESS)
        for (char **p = list; p && *p; ++p)
            names->append(QString::fromUtf8(*p));
    if (list)
        afc_dictionary_free(list);
    return UsbStatus::fromAfc(e);
}

std::uint32_t UsbAfcConnection::makeDirectory(const QString &path)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return UsbStatus::fromAfc(afc_make_directory(client_, path.toUtf8().constData()));
}

std::uint32_t UsbAfcConnection::removePath(const QString &path)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return UsbStatus::fromAfc(afc_remove_path(client_, path.toUtf8().constData()));
}

std::uint32_t UsbAfcConnection::renamePath(const QString &from, const QString &to)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return UsbStatus::fromAfc(afc_rename_path(client_, from.toUtf8().constData(), to.toUtf8().constData()));
}

std::uint32_t UsbAfcConnection::linkPath(std::uint64_t type, const QString &target, const QString &link)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    if (type != AFC_HARDLINK && type != AFC_SYMLINK)
        return kAfcInvalidArgument;
    return UsbStatus::fromAfc(afc_make_link(client_, afc_link_type_t(type), target.toUtf8().constData(),
                                            link.toUtf8().constData()));
}

std::uint32_t UsbAfcConnection::fileOpen(const QString &path, std::uint64_t mode, std::uint64_t *ref)
{
    *ref = 0;
    SNAPVALE_USB_AFC_GUARD();
    const std::uint64_t wire = UsbStatus::afcOpenModeOnWire(mode);
    if (!wire)
        return kAfcInvalidArgument;
    if (mode != ReadOnly && !writable_)
        return kAfcPermissionDenied;
    uint64_t handle = 0;
    const afc_error_t e = afc_file_open(client_, path.toUtf8().constData(), afc_file_mode_t(wire), &handle);
    if (e == AFC_E_SUCCESS)
        *ref = handle;
    return UsbStatus::fromAfc(e);
}

std::uint32_t UsbAfcConnection::fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length)
{
    const std::uint32_t wanted = *length;
    *length = 0;
    SNAPVALE_USB_AFC_GUARD();
    uint32_t got = 0;
    const afc_error_t e = afc_file_read(client_, ref, buffer, wanted, &got);
    if (e != AFC_E_SUCCESS)
        return UsbStatus::fromAfc(e);
    *length = got;
    return kSuccess;
}

std::uint32_t UsbAfcConnection::fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    // The service may take a write in parts.
    std::uint32_t done = 0;
    while (done < length) {
        uint32_t written = 0;
        const afc_error_t e = afc_file_write(client_, ref, buffer + done, length - done, &written);
        if (e != AFC_E_SUCCESS)
            return UsbStatus::fromAfc(e);
        if (written == 0)
            return kAfcIoError;
        done += written;
    }
    return kSuccess;
}

std::uint32_t UsbAfcConnection::fileClose(std::uint64_t ref)
{
    SNAPVALE_USB_AFC_GUARD();
    return UsbStatus::fromAfc(afc_file_close(client_, ref));
}

std::uint32_t UsbAfcConnection::fileSeek(std::uint64_t ref, qint64 offset, int whence)
{
    SNAPVALE_USB_AFC_GUARD();
    if (whence < 0 || whence > 2)
        return kAfcInvalidArgument;
    return UsbStatus::fromAfc(afc_file_seek(client_, ref, offset, whence));
}

std::uint32_t UsbAfcConnection::fileTell(std::uint64_t ref, std::uint64_t *position)
{
    *position = 0;
    SNAPVALE_USB_AFC_GUARD();
    uint64_t p = 0;
    const afc_error_t e = afc_file_tell(client_, ref, &p);
    if (e == AFC_E_SUCCESS)
        *position = p;
    return UsbStatus::fromAfc(e);
}

std::uint32_t UsbAfcConnection::fileSetSize(std::uint64_t ref, std::uint64_t size)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return UsbStatus::fromAfc(afc_file_truncate(client_, ref, size));
}

std::uint32_t UsbAfcConnection::fileLock(std::uint64_t ref, std::uint64_t operation)
{
    SNAPVALE_USB_AFC_GUARD();
    const std::uint64_t wire = UsbStatus::afcLockOnWire(operation);
    if (!wire)
        return kAfcInvalidArgument;
    return UsbStatus::fromAfc(afc_file_lock(client_, ref, afc_lock_op_t(wire)));
}

std::uint32_t UsbAfcConnection::setModTime(const QString &path, std::uint64_t nanoseconds)
{
    SNAPVALE_USB_AFC_WRITE_GUARD();
    return UsbStatus::fromAfc(afc_set_file_time(client_, path.toUtf8().constData(), nanoseconds));
}

#undef SNAPVALE_USB_AFC_GUARD
#undef SNAPVALE_USB_AFC_WRITE_GUARD
