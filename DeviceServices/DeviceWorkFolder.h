#pragma once

#include <QString>

#include <memory>

class DeviceRecord;
class QLockFile;

// The working folder of a device record: "Session/<serial number>" in the
// application support folder. Everything the program keeps of one device
// lives there: the working copy of its photo database, its display
// thumbnails, the sync description and scratch files, so two devices never
// share a file.
//
// A lock file beside the folder ("Session/<name>.lock") keeps a second
// process from working on the same device at the same time: the process that
// holds it has taken the device (isTaken()) and empties the folder when the
// record is made; another process gets a record that is not taken, leaves
// the folder alone and tells why (busyReason()). Records of one device in one
// process share the lock.
//
// The serial number comes from the device and is not trusted: one that is
// empty, "." or "..", holds a path separator, a NUL or other control
// characters, or is unreasonably long is not used as a name; its folder is
// "device-<hash of the serial number>" instead, so a device cannot make the
// program create or delete anything outside "Session".
class DeviceWorkFolder {
public:
    // Computes the folder, takes the lock if no other process holds it, and
    // then removes whatever is in the folder and makes it (errors ignored).
    DeviceWorkFolder(DeviceRecord *deviceRecord, const QString &serialNumber);
    ~DeviceWorkFolder();
    DeviceWorkFolder(const DeviceWorkFolder &) = delete;
    DeviceWorkFolder &operator=(const DeviceWorkFolder &) = delete;

    // The folder path (always inside sessionsRoot()).
    QString sessionFolderPath() const { return folder_; }
    DeviceRecord *deviceRecord() const { return deviceRecord_; }
    // Whether this process holds the device's lock.
    bool isTaken() const { return lock_ != nullptr; }
    // Why the device is not taken, in words a person can read; empty when
    // it is.
    QString busyReason() const { return busyReason_; }

    // Whether a device's serial number may name a folder as it is.
    static bool isUsableFolderName(const QString &serialNumber);
    // The folder name of a serial number.
    static QString folderNameFor(const QString &serialNumber);
    // The application support folder + "/Session".
    static QString sessionsRoot();

private:
    DeviceRecord *deviceRecord_;
    QString folder_;
    std::shared_ptr<QLockFile> lock_;
    QString busyReason_;
};
