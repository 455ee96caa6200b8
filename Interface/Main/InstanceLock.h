#pragma once

#include <QLockFile>
#include <QString>

// One Snapvale at a time: the lock file beside the application's folders.
// A second instance would share the temporary folder and delete it at quit
// under the first. A lock left by a process that no longer runs is taken
// over.
class InstanceLock {
public:
    explicit InstanceLock(const QString &path);

    // True when this instance holds the lock.
    bool acquire();
    // Who holds it, in words for a person ("process 1234"); empty when
    // unknown.
    QString holder() const;
    void release() { lock_.unlock(); }

private:
    QLockFile lock_;
};
