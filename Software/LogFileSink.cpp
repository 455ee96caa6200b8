/*
 * Formats spdlog messages as time-stamped lines with control characters escaped, and writes them
 * into rolling files named "log-XXXXXX.txt" in one folder. The sink runs under spdlog's base_sink
 * mutex, which its own public methods also take. Every new file goes through openNewFile, which
 * creates the file exclusively, resets the size, age and failure state, and then deletes the
 * oldest closed files beyond the configured count. The closed_ queue starts with the matching
 * files found at construction, and closeCurrent appends each file this sink finishes.
 */
#include "LogFileSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A file name stem drawn this many times without finding a free name means
// the name source is broken (random stems collide once in millions).
constexpr int kMaxNameAttempts = 1000;
// Lines are fully buffered in 64 KiB. Error lines and flush_ push them out earlier.
constexpr size_t kFileBufferBytes = 64 * 1024;

const QRegularExpression &logFileName()
{
    // Only names exactly like the ones openNewFile makes, with upper-case hex, join the closed
    // files and may ever be deleted.
    static const QRegularExpression re(QStringLiteral("^log-[0-9A-F]{6}\\.txt$"));
    return re;
}

bool validStem(const QString &stem)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{6}$"));
    // A stem that does not fit is never used and still uses up one of the naming attempts.
    return re.match(stem).hasMatch();
}

} // namespace

// ---- LogLineFormatter ---------------------------------------------------

LogLineFormatter::LogLineFormatter()
    : stamp_("%Y/%m/%d %H:%M:%S:%e  ", spdlog::pattern_time_type::local, std::string())
{
}

void LogLineFormatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest)
{
    // The pattern formatter writes only the time stamp. The message itself is escaped by hand
    // below.
    stamp_.format(msg, dest);
    // Messages carry text from devices and files (names, titles): control
    // characters other than line feed and tab are written as \xHH (C1
    // controls, UTF-8 C2 80 to C2 9F, as \u00HH), so no message can move
    // the cursor, colour or clear a terminal showing the log, or hide text
    // behind a carriage return. Everything else is copied byte for byte.
    static const char hex[] = "0123456789ABCDEF";
    const char *data = msg.payload.data();
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const size_t n = msg.payload.size();
    // Clean stretches are copied in one append, starting at `run`, before each escaped byte.
    size_t run = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const bool control = (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
        // Only the two-byte C1 sequences are caught. Any other byte above 0x7F passes through as
        // part of UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x9F;
        if (!control && !c1)
            continue;
        dest.append(data + run, data + i);
        if (control) {
            // Example: the byte 0x1B is written as the four characters \x1B.
            const char esc[] = {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
            dest.append(esc, esc + 4);
        } else {
            const unsigned char d = p[++i];
            const char esc[] = {'\\', 'u', '0', '0', hex[d >> 4], hex[d & 0xF]};
            dest.append(esc, esc + 6);
        }
        run = i + 1;
    }
    dest.append(data + run, data + n);
    // An empty message still ends its line.
    if (n == 0 || p[n - 1] != '\n')
        dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> LogLineFormatter::clone() const
{
    // A new formatter with its own time-stamp formatter, since no state needs to be copied.
    return std::make_unique<LogLineFormatter>();
}

// ---- LogFileSink --------------------------------------------------------

LogFileSink::LogFileSink(const QString &folder, Clock clock, Rules rules, NameSource names)
    : spdlog::sinks::base_sink<std::mutex>(std::make_unique<LogLineFormatter>()),
      folder_(folder),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      rules_(rules),
      names_(names ? std::move(names) : NameSource(&LogFileSink::randomNameStem))
{
    // A folder that cannot be created makes openNewFile fail later, and that failure is reported.
    QDir().mkpath(folder_);

    // The log files of earlier runs are closed files, oldest first.
    QFileInfoList earlier;
    const QFileInfoList entries = QDir(folder_).entryInfoList({QStringLiteral("log-*.txt")}, QDir::Files);
    for (const QFileInfo &info : entries) {
        if (logFileName().match(info.fileName()).hasMatch())
            earlier << info;
    }
    std::stable_sort(earlier.begin(), earlier.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const qint64 ta = a.lastModified().toMSecsSinceEpoch();
        const qint64 tb = b.lastModified().toMSecsSinceEpoch();
        // Equal modification times are ordered by file name, so the order is stable across runs.
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    for (const QFileInfo &info : earlier)
        closed_.push_back(info.filePath());

    std::lock_guard lock(mutex_);
    // Takes the lock that spdlog would hold around sink_it_, because openNewFile changes the
    // guarded state and may already delete old files through retention.
    openNewFile();
}

LogFileSink::~LogFileSink()
{
    std::lock_guard lock(mutex_);
    // fclose writes out any lines still in the buffer.
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

QString LogFileSink::currentFilePath()
{
    std::lock_guard lock(mutex_);
    return path_;
}

void LogFileSink::rollIfExpired()
{
    // Called from outside spdlog, for example by a timer, so it takes the same mutex that
    // base_sink holds around sink_it_.
    std::lock_guard lock(mutex_);
    if (file_ && expired())
        roll();
}

QString LogFileSink::randomNameStem()
{
    // The first six characters of a UUID string are hex digits, for example "3F2A9C".
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper();
}

void LogFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    if (file_ && expired())
        roll();
    // After an earlier failure no file is open, so every line tries to create one again. A line
    // that fails is dropped.
    if (!file_ && !openNewFile())
        return;

    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const size_t written = std::fwrite(line.data(), 1, line.size(), file_);
    // Counts the bytes actually written, even when the write falls short.
    size_ += qint64(written);
    if (written != line.size())
        reportOnce(QStringLiteral("could not write to the log file %1: %2")
                       .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    // An error line must be in the file when its writer goes on.
    if (msg.level >= spdlog::level::err)
        std::fflush(file_);
    // The check comes after the write, so a file can end up larger than the limit by up to one
    // line.
    if (size_ >= rules_.maxFileSize)
        roll();
}

void LogFileSink::flush_()
{
    if (file_)
        std::fflush(file_);
}

bool LogFileSink::expired() const
{
    const QDateTime now = clock_();
    // An invalid open time or clock reading never counts as expired.
    return openedAt_.isValid() && now.isValid() && openedAt_.msecsTo(now) >= rules_.maxAgeSeconds * 1000;
}

void LogFileSink::roll()
{
    closeCurrent();
    openNewFile();
}

void LogFileSink::closeCurrent()
{
    if (!file_)
        return;
    std::fclose(file_);
    file_ = nullptr;
    // The finished file becomes the newest closed file, so retention counts it.
    closed_.push_back(path_);
    path_.clear();
}

bool LogFileSink::openNewFile()
{
    if (folder_.isEmpty()) {
        reportOnce(QStringLiteral("no logs folder: lines go to the console only"));
        return false;
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const QString stem = names_();
        if (!validStem(stem))
            continue;
        const QString path = folder_ + QStringLiteral("/log-") + stem + QStringLiteral(".txt");
        // O_EXCL makes creation fail if the name exists, so an existing file is never opened or
        // truncated.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // name taken: draw another one
            reportOnce(QStringLiteral("could not create a log file in %1: %2")
                           .arg(folder_, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        std::FILE *file = ::fdopen(fd, "w");
        if (!file) {
            ::close(fd);
            // The empty file just created is removed, so it does not stay in the folder as a
            // closed file.
            QFile::remove(path);
            reportOnce(QStringLiteral("could not open the log file %1").arg(path));
            return false;
        }
        std::setvbuf(file, nullptr, _IOFBF, kFileBufferBytes);
        file_ = file;
        path_ = path;
        size_ = 0;
        openedAt_ = clock_();
        // Clearing the flag after a success means the next failure is reported again.
        failureReported_ = false;
        // Retention runs only when a file has been made, so a folder that cannot be written keeps
        // all its old files.
        applyRetention();
        return true;
    }
    reportOnce(QStringLiteral("no free log file name found in %1").arg(folder_));
    return false;
}

void LogFileSink::applyRetention()
{
    // A negative count keeps nothing.
    const size_t keep = size_t(std::max(0, rules_.keptClosedFiles));
    while (closed_.size() > keep) {
        QFile::remove(closed_.front()); // already gone is fine
        closed_.pop_front();
    }
}

void LogFileSink::reportOnce(const QString &what)
{
    if (failureReported_)
        return;
    failureReported_ = true;
    const QByteArray line = what.toUtf8() + '\n';
    // Written directly to standard error, not through spdlog or this sink.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}
