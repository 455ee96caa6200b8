/*
 * Turns property-list bytes into an UpdateInfo while tolerating missing or mistyped fields. Each
 * helper reads one typed value, notes a wrong type in `problems` and returns an empty value.
 * parsePlistContent walks root, "software", "update" and "release_log" in that order and returns
 * what it has filled as soon as a required dictionary is missing. Only a root that is unreadable
 * or not a dictionary sets `error`. notesFor and releaseDateString present the parsed fields to
 * the windows.
 */
#include "UpdateInfo.h"

#include "PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Exact type ids are compared without conversion, so a version given as the integer 2 is rejected
// rather than read as "2".
bool isString(const QVariant &v) { return v.typeId() == QMetaType::QString; }
bool isBoolean(const QVariant &v) { return v.typeId() == QMetaType::Bool; }
bool isDictionary(const QVariant &v) { return v.typeId() == QMetaType::QVariantMap; }

// A string value of `map`, cut to the text bound; null when absent or of
// another type (noted when present).
QString stringValue(const QVariantMap &map, const QString &key, QStringList *problems)
{
    const QVariant v = map.value(key);
    // An absent key is not a problem: it just yields a null string.
    if (!v.isValid())
        return QString();
    if (!isString(v)) {
        if (problems)
            *problems << QStringLiteral("\"%1\" is not a string").arg(key);
        return QString();
    }
    // Texts are cut to the bound, so a 5000-character note keeps its first 4096 characters.
    return v.toString().left(UpdateInfo::kMaxTextLength);
}

bool booleanValue(const QVariantMap &map, const QString &key, QStringList *problems)
{
    const QVariant v = map.value(key);
    // An absent key converts to false without a note, so a description without "mustupdate" reads
    // false.
    if (v.isValid() && !isBoolean(v)) {
        if (problems)
            *problems << QStringLiteral("\"%1\" is not a boolean").arg(key);
        return false;
    }
    return v.toBool();
}

QDateTime dateValue(const QVariantMap &map, const QString &key, const QString &format, QStringList *problems)
{
    const QString text = stringValue(map, key, problems);
    // An absent or mistyped value has already been handled, so no second note is added for it.
    if (text.isNull())
        return QDateTime();
    // Text not matching the format gives an invalid QDateTime, which is kept and noted; Qt reads
    // it in local time.
    QDateTime date = QDateTime::fromString(text, format);
    if (!date.isValid() && problems)
        *problems << QStringLiteral("\"%1\" is not a date of the form %2").arg(key, format);
    return date;
}

} // namespace

QString UpdateInfo::releaseDateString() const
{
    return releaseDateTime.isValid() ? releaseDateTime.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QList<ReleaseNote> UpdateInfo::notesFor(const QString &language) const
{
    // The requested language is tried first, then "en". For "en" itself the second pass repeats
    // the first.
    for (const QString &wanted : {language, QStringLiteral("en")}) {
        QList<ReleaseNote> notes;
        for (const ReleaseNote &note : updateLogArray) {
            if (note.language == wanted)
                notes << note;
            // The count is checked after each entry, so at most three notes are collected.
            if (notes.size() == 3)
                break;
        }
        if (!notes.isEmpty())
            return notes;
    }
    return {};
}

bool UpdateInfo::isOpenableAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::shared_ptr<UpdateInfo> UpdateInfo::parsePlistContent(const QByteArray &data, QString *error,
                                                                QStringList *problems)
{
    // The object is created first so that every early return hands back a non-null result.
    auto info = std::make_shared<UpdateInfo>();
    const QVariant root = PropertyList::fromData(data);
    // An invalid QVariant means the bytes were not readable at all; a valid one of another type
    // means a readable list whose root is not a dictionary.
    if (!isDictionary(root)) {
        if (error)
            *error = root.isValid() ? QStringLiteral("the release description is not a dictionary")
                                    : QStringLiteral("the release description is not a readable property list");
        return info;
    }
    const QVariant softwareValue = root.toMap().value(QStringLiteral("software"));
    // A missing "software" is only a problem: the empty result has no version and so counts as up
    // to date.
    if (!isDictionary(softwareValue)) {
        if (problems)
            *problems << QStringLiteral("no \"software\" dictionary");
        return info;
    }
    const QVariantMap software = softwareValue.toMap();
    info->softwareName = stringValue(software, QStringLiteral("name"), problems);
    info->softwareUpdateTime =
        dateValue(software, QStringLiteral("updatedatetime"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), problems);

    const QVariant updateValue = software.value(QStringLiteral("update"));
    if (!isDictionary(updateValue)) {
        if (problems)
            *problems << QStringLiteral("no \"update\" dictionary");
        return info;
    }
    const QVariantMap update = updateValue.toMap();
    info->softwareVersion = stringValue(update, QStringLiteral("version"), problems);
    info->mustUpdate = booleanValue(update, QStringLiteral("mustupdate"), problems);
    info->releaseDateTime = dateValue(update, QStringLiteral("release_date"), QStringLiteral("yyyy-MM-dd"), problems);

    const QString uri = stringValue(update, QStringLiteral("uri"), problems);
    // A null string means "uri" was absent or mistyped. A non-https value is dropped, so updateURL
    // stays empty and downloadPage falls back to the localized page.
    if (!uri.isNull()) {
        const QUrl url(uri, QUrl::StrictMode);
        if (isOpenableAddress(url))
            info->updateURL = url;
        else if (problems)
            *problems << QStringLiteral("\"uri\" is not an https address, dropped");
    }

    const QVariant logValue = update.value(QStringLiteral("release_log"));
    // An absent "release_log" yields an empty list and no notes. A non-array value ends parsing
    // but keeps the fields already read.
    if (logValue.isValid() && logValue.typeId() != QMetaType::QVariantList) {
        if (problems)
            *problems << QStringLiteral("\"release_log\" is not an array");
        return info;
    }
    const QVariantList entries = logValue.toList();
    for (const QVariant &entry : entries) {
        // The cap is checked before appending. With 70 dictionary entries, 64 are kept and a
        // single note is added.
        if (info->updateLogArray.size() == kMaxNotes) {
            if (problems)
                *problems << QStringLiteral("more than %1 release notes, the rest ignored").arg(kMaxNotes);
            break;
        }
        if (!isDictionary(entry)) {
            if (problems)
                *problems << QStringLiteral("a release note is not a dictionary, skipped");
            continue;
        }
        const QVariantMap note = entry.toMap();
        // Each mistyped field inside a note leaves that field empty, or false for "display",
        // without dropping the note.
        info->updateLogArray << ReleaseNote(stringValue(note, QStringLiteral("language"), problems),
                                                   stringValue(note, QStringLiteral("type"), problems),
                                                   booleanValue(note, QStringLiteral("display"), problems),
                                                   stringValue(note, QStringLiteral("content"), problems));
    }
    return info;
}
