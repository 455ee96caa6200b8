#pragma once

#include <QFile>

// A file that takes `limit` bytes in all and then fails every write, like a
// disk that fills up while an archive is written.
class FailAfterFile : public QFile {
public:
    FailAfterFile(const QString &path, qint64 limit) : QFile(path), limit_(limit) {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 room = limit_ - written_;
        if (room <= 0) {
            setErrorString("no space left (test)");
            return -1;
        }
        const qint64 n = QFile::writeData(data, std::min(room, size));
        if (n > 0)
            written_ += n;
        if (size > room) // after QFile, which clears the error first
            setErrorString("no space left (test)");
        return n;
    }

private:
    qint64 limit_;
    qint64 written_ = 0;
};
