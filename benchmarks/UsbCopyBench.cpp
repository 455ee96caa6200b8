// Copies from a device behind the USB device service (the fake service of
// the tests, over a local socket) to the computer: the progress copy and the
// bulk copy, next to a bare loop of the library's own file-service calls
// over the same service in the same run (open, read in 1 MB blocks, write
// the local file, close). That loop is the floor for any program using the
// library; the USB link itself is not part of this (the device session's
// link model covers it). Prints figures, asserts nothing.
//
//   bench_usb_copy [--files N] [--kb N] [--runs N]

#include "AFCDirectoryAccess.h"
#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "FakeUsbService.h"
#include "MobileDevice.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <cstdio>

namespace {

// The library alone: one file-service client, each file opened, read in
// 1 MB blocks into a local file, closed.
class BareLoop {
public:
    explicit BareLoop(const QString &udid)
    {
        if (idevice_new(&device_, udid.toUtf8().constData()) != IDEVICE_E_SUCCESS)
            return;
        lockdownd_client_t lockdown = nullptr;
        lockdownd_service_descriptor_t service = nullptr;
        if (lockdownd_client_new_with_handshake(device_, &lockdown, "bench") == LOCKDOWN_E_SUCCESS &&
            lockdownd_start_service(lockdown, "com.apple.afc", &service) == LOCKDOWN_E_SUCCESS)
            afc_client_new(device_, service, &afc_);
        if (service)
            lockdownd_service_descriptor_free(service);
        if (lockdown)
            lockdownd_client_free(lockdown);
    }
    ~BareLoop()
    {
        if (afc_)
            afc_client_free(afc_);
        if (device_)
            idevice_free(device_);
    }
    bool ok() const { return afc_ != nullptr; }
    bool copy(const QString &from, const QString &to)
    {
        uint64_t handle = 0;
        if (afc_file_open(afc_, from.toUtf8().constData(), AFC_FOPEN_RDONLY, &handle) != AFC_E_SUCCESS)
            return false;
        std::FILE *out = std::fopen(QFile::encodeName(to).constData(), "wb");
        bool good = out != nullptr;
        for (;;) {
            uint32_t got = 0;
            if (afc_file_read(afc_, handle, buffer_.data(), uint32_t(buffer_.size()), &got) != AFC_E_SUCCESS) {
                good = false;
                break;
            }
            if (got == 0)
                break;
            good = good && std::fwrite(buffer_.constData(), 1, got, out) == got;
        }
        if (out)
            good = std::fclose(out) == 0 && good;
        afc_file_close(afc_, handle);
        return good;
    }

private:
    idevice_t device_ = nullptr;
    afc_client_t afc_ = nullptr;
    QByteArray buffer_ = QByteArray(1 << 20, '\0');
};

void writeRandom(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray block(int(size), '\0');
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    f.write(block);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int files = 2000, kb = 200, runs = 3;
    if (const qsizetype i = args.indexOf("--files"); i > 0 && i + 1 < args.size())
        files = args.at(i + 1).toInt();
    if (const qsizetype i = args.indexOf("--kb"); i > 0 && i + 1 < args.size())
        kb = args.at(i + 1).toInt();
    if (const qsizetype i = args.indexOf("--runs"); i > 0 && i + 1 < args.size())
        runs = args.at(i + 1).toInt();

    QTemporaryDir tmp(QDir::currentPath() + "/bench-usb-XXXXXX");
    const QString deviceFolder = tmp.filePath("device");
    const QString media = deviceFolder + "/Media";
    QDir().mkpath(media + "/DCIM/100APPLE");
    PropertyList::writeFile(deviceFolder + "/device.plist",
                            QVariantMap{{"Values", QVariantMap{{"SerialNumber", "BENCH"}, {"ProductVersion", "8.3"},
                                                               {"UniqueDeviceID", "bench0000000000000000000000000000000000"}}}},
                            PropertyList::Format::Xml);
    QStringList names;
    for (int i = 0; i < files; ++i) {
        const QString name = QString("DCIM/100APPLE/IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        writeRandom(media + "/" + name, qint64(kb) * 1024, quint32(i + 1));
        names << name;
    }

    FakeUsbService fake;
    fake.useForThisProcess();
    const QString udid = fake.attach(deviceFolder);
    // Real devices (the fake service's) beside the simulated hub, which has none.
    DeviceBackends backends(DeviceBackends::RealDevices);
    DeviceBackend &backend = *MobileDevice::backend();
    std::shared_ptr<BackendDevice> handle;
    const auto subscription = backend.subscribe([&](const std::shared_ptr<BackendDevice> &d, DeviceBackend::Message m) {
        if (m == DeviceBackend::Attached)
            handle = d;
    });
    QElapsedTimer wait;
    wait.start();
    while (!handle && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto device = handle ? AMDevice::deviceFrom(handle) : nullptr;
    auto afc = device ? AFCMediaDirectory::open(device) : nullptr;
    BareLoop bare(udid);
    if (!afc || !bare.ok()) {
        std::printf("could not reach the device behind the fake USB device service\n");
        return 1;
    }
    // A progress handler that reads every step, so the progress costs what
    // a listener makes it cost.
    qint64 seen = 0;
    afc->setCopyProgressHandler([&](const AFCDirectoryAccess::CopyProgress &p) { seen += p.stepBytes; });

    const double totalMB = double(files) * kb / 1024.0;
    std::printf("USB backend copies over the fake USB device service (loopback socket), %d runs, medians;\n"
                "%d files of %d KB (%.0f MB)\n",
                runs, files, kb, totalMB);
    std::printf("%-28s %10s %10s %12s %10s\n", "method", "ms", "MB/s", "requests/file", "x floor");
    struct Method {
        const char *name;
        std::function<bool(const QString &, const QString &)> copy;
    } methods[] = {
        {"library AFC loop (floor)", [&](const QString &from, const QString &to) { return bare.copy("/" + from, to); }},
        {"bulk copy", [&](const QString &from, const QString &to) {
             return afc->copyRemoteFile1ToLocalFile("/" + from, to);
         }},
        {"progress copy", [&](const QString &from, const QString &to) {
             return afc->copyRemoteFileToLocalFile("/" + from, to);
         }},
    };
    // One untimed pass first, so every method reads files the computer has
    // cached (the first timed method would otherwise pay for it alone).
    {
        const QString outDir = tmp.filePath("warm-up");
        QDir().mkpath(outDir);
        for (const QString &f : names)
            bare.copy("/" + f, outDir + "/" + QFileInfo(f).fileName());
        QDir(outDir).removeRecursively();
    }
    double floorMs = 0;
    for (const Method &m : methods) {
        bool ok = true;
        const qint64 requestsBefore = fake.fileRequests();
        const double ms = bench::medianMs(runs, [&] {
            const QString outDir = tmp.filePath("out");
            QDir(outDir).removeRecursively();
            QDir().mkpath(outDir);
            for (const QString &f : names)
                ok &= m.copy(f, outDir + "/" + QFileInfo(f).fileName());
        });
        const double perFile = double(fake.fileRequests() - requestsBefore) / runs / files;
        if (!ok) {
            std::printf("%s failed\n", m.name);
            return 1;
        }
        if (floorMs == 0)
            floorMs = ms;
        std::printf("%-28s %10.0f %10.1f %12.1f %10.2f\n", m.name, ms, totalMB / (ms / 1000.0), perFile, ms / floorMs);
    }
    std::printf("targets: bulk copy within 1.2x of the floor, progress copy within 1.5x\n");
    afc.reset();
    device.reset();
    backend.unsubscribe(subscription);
    return 0;
}
