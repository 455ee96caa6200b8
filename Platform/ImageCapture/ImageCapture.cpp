/*
 * Maps a backend device to an ICDevice: registered camera factories are asked in registration
 * order, and a device none of them claims becomes a plain device that reports its name and
 * identifier but refuses sessions and deletions with the fixed unsupported reason. The factory
 * list is a process-wide registry guarded by its own mutex.
 */
#include "ImageCapture.h"

#include <QList>
#include <QPair>

#include <mutex>

namespace {

struct Factories {
    std::mutex mutex;
    QList<QPair<int, ImageCapture::CameraFactory>> list;
    int next = 1;
};

Factories &factories()
{
    static Factories f;
    return f;
}

QString valueText(const AMDeviceRef &device, const char *key)
{
    return AMDeviceCopyValue(device, QString(), QString::fromLatin1(key)).toString();
}

// A device that is no camera here: it answers its identity and why not.
class ICPlainDevice : public ICDevice {
public:
    explicit ICPlainDevice(const AMDeviceRef &device)
        : name_(valueText(device, "DeviceName")), serial_(valueText(device, "SerialNumberForHashing"))
    {
        // Falls back to UniqueDeviceID when SerialNumberForHashing yields empty text.
        if (serial_.isEmpty())
            serial_ = valueText(device, "UniqueDeviceID");
    }
    QString name() const override { return name_; }
    QString serialNumberString() const override { return serial_; }
    unsigned type() const override { return 0; }
    QString unavailableReason() const override { return ImageCapture::unsupportedDeviceReason(); }
    bool hasOpenSession() const override { return false; }
    void requestOpenSession() override
    {
        // Opening fails through the delegate with the unavailable reason rather than staying
        // silent.
        report([this](ICCameraDeviceDelegate &d) { d.didOpenSessionWithError(*this, unavailableReason()); });
    }
    void requestCloseSession() override {}
    QList<ICCameraItem> mediaFiles() const override { return {}; }
    void requestDeleteFiles(const QList<ICCameraItem> &items) override
    {
        // One failure report per requested file; an empty list reports nothing.
        for (const ICCameraItem &item : items)
            report([this, item](ICCameraDeviceDelegate &d) { d.didFailToDeleteItem(*this, item, unavailableReason()); });
    }

private:
    QString name_, serial_;
};

} // namespace

int ImageCapture::addCameraFactory(CameraFactory factory)
{
    Factories &f = factories();
    std::lock_guard lock(f.mutex);
    const int id = f.next++;
    f.list.append({id, std::move(factory)});
    return id;
}

void ImageCapture::removeCameraFactory(int id)
{
    Factories &f = factories();
    std::lock_guard lock(f.mutex);
    f.list.removeIf([id](const auto &p) { return p.first == id; });
}

std::shared_ptr<ICDevice> ImageCapture::deviceFor(const AMDeviceRef &device)
{
    // Copied and called outside the lock, so a factory may itself register or remove factories.
    QList<CameraFactory> list;
    {
        Factories &f = factories();
        std::lock_guard lock(f.mutex);
        for (const auto &p : f.list)
            list.append(p.second);
    }
    for (const CameraFactory &factory : list)
        if (auto camera = factory(device))
            return camera;
    // Never null: a device that no factory claims still gets an ICDevice, whose type is 0.
    return std::make_shared<ICPlainDevice>(device);
}

QString ImageCapture::unsupportedDeviceReason()
{
    return QStringLiteral("Camera Roll pictures of this device cannot be deleted from this computer: "
                          "the device offers no camera service this program can use");
}
