#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QLockFile;

// The temporary folder the demo device is generated into
// ("<temp>/snapvale-demo-XXXXXX"), removed with the object. A lock file in
// it ("owner.lock") names the process that made it, so a folder left by a
// process that ended without removing it (a crash, a kill) is known for
// what it is: removeLeftovers() at the next start deletes it.
class DemoFolder {
public:
    explicit DemoFolder(const QString &tempRoot = QDir::tempPath());
    ~DemoFolder();
    DemoFolder(const DemoFolder &) = delete;
    DemoFolder &operator=(const DemoFolder &) = delete;

    // False when the folder or its lock could not be made.
    bool isValid() const { return owner_ != nullptr; }
    QString path() const { return dir_.path(); }

    // Removes the demo folders under `tempRoot` whose owner lock is stale:
    // its process has ended. A folder whose owner still runs, one without
    // an owner lock (made by an older build that may still be running, or
    // being made this instant), a symbolic link and anything that is not a
    // folder of this user are left alone. Returns the removed folders.
    static QStringList removeLeftovers(const QString &tempRoot = QDir::tempPath());

    static constexpr const char *kNamePrefix = "snapvale-demo-";
    static constexpr const char *kOwnerFile = "owner.lock";

private:
    // Declared first so it is removed last, after the lock is released.
    QTemporaryDir dir_;
    std::unique_ptr<QLockFile> owner_;
};
