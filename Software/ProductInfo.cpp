/*
 * Reads product settings from a property-list dictionary once, at construction, after seeding the
 * file, and keeps them in atomics or mutex-guarded members so any thread can read them. A value of
 * the wrong type or out of range is skipped, leaving the default. save and rememberFolder read the
 * file from disk again and insert only their own keys before writing the whole dictionary back, so
 * other keys survive; neither writes when the file on disk is not a dictionary. startFolder falls
 * back from the remembered folder to Pictures, then home, and languageCode reduces a preference
 * list to a two- or three-letter code or "en".
 */
#include "ProductInfo.h"

#include "AppFolders.h"
#include "PropertyList.h"
#include "VersionCompare.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QVariantMap>

#include <optional>

namespace {

// There is no scripting bridge to ask the installed iTunes application; the
// air-traffic sync expects this version then.
const char *const kFallbackITunesVersion = "11.3";

// The settings dictionary, or nothing when the file is missing, is not a
// property list or has another root.
std::optional<QVariantMap> readSettings(const QString &path)
{
    // Only a QVariantMap root is accepted; a root of any other type gives nothing, so callers
    // handle one failure case.
    const QVariant root = PropertyList::readFile(path);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

// An exact type check: a string "true" or an integer 1 is not a boolean here, so such a value
// leaves the default.
bool isBoolean(const QVariant &v) { return v.typeId() == QMetaType::Bool; }

const QString kLastFolders = QStringLiteral("LastFolders");
bool isString(const QVariant &v) { return v.typeId() == QMetaType::QString; }
// Accepts signed and unsigned 32- and 64-bit integers; a floating value such as 128.0 does not
// count.
bool isInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ||
           v.typeId() == QMetaType::ULongLong;
}

} // namespace

// The seed is a Qt resource, and the version comes from the SNAPVALE_VERSION build macro.
ProductInfo &ProductInfo::singleton()
{
    // Function-local static: creation is serialised by the language.
    static ProductInfo info(defaultSettingsPath(), QStringLiteral(":/seed/NVXSoftware-Info.plist"),
                                QStringLiteral(SNAPVALE_VERSION));
    return info;
}

QString ProductInfo::defaultSettingsPath()
{
    return AppFolders::supportPath() + QStringLiteral("/NVXSoftware-Info.plist");
}

ProductInfo::ProductInfo(const QString &settingsPath, const QString &seedPath, const QString &version)
    : settingsPath_(settingsPath), version_(version), iTunesVersion_(QString::fromLatin1(kFallbackITunesVersion))
{
    // When no file is reported present, nothing is read and the defaults set in the class stay.
    const bool present = AppFolders::seedFile(settingsPath_, seedPath);
    qInfo().noquote() << "settings file:" << settingsPath_;
    const std::optional<QVariantMap> settings = present ? readSettings(settingsPath_) : std::nullopt;
    // A missing file stays silent; only a file that is present but unusable gets the warning.
    if (!settings) {
        if (present)
            qWarning().noquote() << "settings file is not a property-list dictionary, defaults used:" << settingsPath_;
        return;
    }
    const QVariant name = settings->value(QStringLiteral("ProductName"));
    if (isString(name))
        productName_ = name.toString();
    const QVariant must = settings->value(QStringLiteral("MustUpdate"));
    if (isBoolean(must))
        mustUpdate_.store(must.toBool());
    const QVariant background = settings->value(QStringLiteral("CheckUpdatesInBackground"));
    if (isBoolean(background))
        checkUpdatesInBackground_.store(background.toBool());
    const QVariant thumbnails = settings->value(QStringLiteral("ThumbnailSize"));
    // The range check comes before toInt, so the narrowing cannot overflow; for example 5000, 0 or
    // -1 leaves the tile size at 0.
    if (isInteger(thumbnails) && thumbnails.toLongLong() > 0 && thumbnails.toLongLong() <= 4096)
        thumbnailSize_.store(thumbnails.toInt());
    const QVariant newVersion = settings->value(QStringLiteral("NewVersion"));
    if (isString(newVersion))
        newversion_ = newVersion.toString();
    // The map is taken as it is; each entry is checked for being a string only when startFolder
    // reads it.
    const QVariant folders = settings->value(kLastFolders);
    if (folders.typeId() == QMetaType::QVariantMap)
        lastFolders_ = folders.toMap();
}

QString ProductInfo::newversion() const
{
    std::lock_guard lock(mutex_);
    return newversion_;
}

void ProductInfo::setNewversion(const QString &version)
{
    std::lock_guard lock(mutex_);
    newversion_ = version;
}

QString ProductInfo::iTunesVersion() const
{
    std::lock_guard lock(mutex_);
    return iTunesVersion_;
}

void ProductInfo::setITunesVersion(const QString &version)
{
    std::lock_guard lock(mutex_);
    iTunesVersion_ = version;
}

// Example: version "1.0.9", newest "1.0.10" and MustUpdate true give compare < 0, so true; an
// empty newest gives false whatever the flag says.
bool ProductInfo::checkMustUpdate() const
{
    const QString newest = newversion();
    return mustUpdate() && !newest.isEmpty() && VersionCompare::compare(version_, newest) < 0;
}

bool ProductInfo::save()
{
    // The dictionary comes from disk, not from memory, so keys this class never loaded are kept;
    // "LastFolders" is left as the file has it, because rememberFolder writes it itself.
    std::optional<QVariantMap> settings = readSettings(settingsPath_);
    bool ok = false;
    if (settings) {
        settings->insert(QStringLiteral("MustUpdate"), mustUpdate());
        settings->insert(QStringLiteral("CheckUpdatesInBackground"), checkUpdatesInBackground());
        const QString newest = newversion();
        // isNull, not isEmpty: a version that was never set leaves the file's key alone, while an
        // empty string that was set is written.
        if (!newest.isNull())
            settings->insert(QStringLiteral("NewVersion"), newest);
        if (thumbnailSize() > 0)
            settings->insert(QStringLiteral("ThumbnailSize"), thumbnailSize());
        ok = PropertyList::writeFile(settingsPath_, *settings, PropertyList::Format::Xml);
    }
    if (!ok)
        qWarning().noquote() << "the settings could not be written to" << settingsPath_;
    return ok;
}

QString ProductInfo::purposeKey(FolderPurpose purpose)
{
    switch (purpose) {
    case FolderPurpose::Export: return QStringLiteral("Export");
    case FolderPurpose::ImportPictures: return QStringLiteral("ImportPictures");
    case FolderPurpose::ImportFolder: return QStringLiteral("ImportFolder");
    }
    // Reached only for a value outside the enum; it gives an empty key.
    return QString();
}

QString ProductInfo::startFolder(FolderPurpose purpose) const
{
    // The stored path is copied under the lock, and the disk is checked after the lock is
    // released; a value that is not a string counts as none.
    QString last;
    {
        std::lock_guard lock(mutex_);
        const QVariant v = lastFolders_.value(purposeKey(purpose));
        if (isString(v))
            last = v.toString();
    }
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

bool ProductInfo::rememberFolder(FolderPurpose purpose, const QString &folder)
{
    QVariantMap folders;
    {
        std::lock_guard lock(mutex_);
        // Memory is updated before the file is touched, so the folder is remembered even when the
        // write fails.
        lastFolders_.insert(purposeKey(purpose), folder);
        folders = lastFolders_;
    }
    std::optional<QVariantMap> settings = readSettings(settingsPath_);
    if (!settings)
        return false;
    // The whole in-memory map replaces the file's "LastFolders", so entries for other purposes are
    // written as well.
    settings->insert(kLastFolders, folders);
    return PropertyList::writeFile(settingsPath_, *settings, PropertyList::Format::Xml);
}

QString ProductInfo::defaultLanguage() { return languageCode(QLocale::system().uiLanguages()); }

QString ProductInfo::languageCode(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return QStringLiteral("en");
    // "de-DE", "zh-Hant-TW", "pt_BR": the language is the part before the
    // first separator. Anything that is not two or three letters (the "C"
    // locale, an empty entry) has no language.
    const QString code = preferredLanguages.first().section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0).toLower();
    // Compiled once. Example: "zh-Hant-TW" becomes "zh" and matches; "C" becomes "c", which is too
    // short, so the result is "en".
    static const QRegularExpression letters(QStringLiteral("^[a-z]{2,3}$"));
    return letters.match(code).hasMatch() ? code : QStringLiteral("en");
}
