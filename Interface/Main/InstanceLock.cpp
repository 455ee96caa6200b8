#include "InstanceLock.h"

InstanceLock::InstanceLock(const QString &path) : lock_(path)
{
    // Never stale by age: only a lock of a dead process is taken over.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    return lock_.tryLock(0);
}

QString InstanceLock::holder() const
{
    qint64 pid = 0;
    QString host, application;
    if (!lock_.getLockInfo(&pid, &host, &application) || pid <= 0)
        return {};
    return QStringLiteral("process %1").arg(pid);
}
