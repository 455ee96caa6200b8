#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// One picture on its way into an export folder. The bytes go to a hidden
// file of its own beside the final place (".<name>.partial-XXXXXX", made
// new, never through an existing name or link), and only a complete file is
// moved into place by commit(): under the wanted name, or its first free
// alternative ("IMG_0001(1).JPG") when that is taken. The name is chosen at
// the rename itself, atomically, so a file that appears meanwhile is never
// overwritten. Anything that does not reach commit() (a failed write, a
// cancel, a departure, an exception) is removed with the object, so no
// truncated file ever stands under a picture's name.
class TemporaryExportFile {
public:
    // Opens the device the bytes are written through, on the temporary
    // file's path (tests hand in a file that fails after N bytes). Empty:
    // the temporary file itself is written.
    using Opener = std::function<std::unique_ptr<QFile>(const QString &temporaryPath)>;

    // Makes the temporary file for `name` in `folder` (which must exist).
    TemporaryExportFile(const QString &folder, const QString &name, const Opener &opener = {});
    ~TemporaryExportFile();
    TemporaryExportFile(const TemporaryExportFile &) = delete;
    TemporaryExportFile &operator=(const TemporaryExportFile &) = delete;

    // Whether the temporary file was made and is open for writing; error()
    // says why not.
    bool isOpen() const;
    QString error() const { return error_; }
    QString temporaryPath() const { return temporaryPath_; }

    // Writes every byte; false (error() set) when the file does not take
    // them all.
    bool write(const char *data, qint64 size);

    // Closes the file, gives it `modified` as its modification time (when
    // valid) and moves it to `folder/name` or its first free alternative.
    // The path it now has, or empty with error() set (the temporary file is
    // then gone as well).
    QString commit(const QDateTime &modified);
    // Removes the temporary file now (also done by the destructor).
    void discard();

    // Moves `from` to `wanted`, or to its first free alternative, without
    // replacing anything that is there; the path taken, or empty with `why`
    // set. `from` and the target lie in the same folder.
    static QString placeWithoutReplacing(const QString &from, const QString &wanted, QString *why);

private:
    QString folder_;
    QString name_;
    QString temporaryPath_;
    std::unique_ptr<QFile> file_;
    QString error_;
    bool committed_ = false;
};
