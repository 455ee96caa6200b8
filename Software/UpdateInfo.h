#pragma once

#include "ReleaseNote.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

// The newest release as the maker's release description announces it: a
// property list whose root dictionary holds "software" with "name",
// "updatedatetime" ("yyyy-MM-dd HH:mm:ss") and "update" with "version",
// "mustupdate", "release_date" ("yyyy-MM-dd"), "uri" and "release_log" (an
// array of dictionaries with "language", "type", "display", "content").
// Dates are read in the computer's time zone; other keys are ignored.
//
// The description arrives over the network and is untrusted: it is parsed
// in memory by the bounded property-list reader, a value of the wrong type
// leaves its field empty, a "uri" that is not an https address is dropped,
// and the number of notes and the length of each text are bounded.
//
// "mustupdate" is read for completeness only. The program never forces an
// update: nothing persists it and nothing quits or blocks because of it.
class UpdateInfo {
public:
    // Bounds on what a description may hand to the windows.
    static constexpr int kMaxNotes = 64;
    static constexpr int kMaxTextLength = 4096;

    QString softwareName;
    QString softwareVersion;
    QDateTime softwareUpdateTime;
    bool mustUpdate = false;
    QDateTime releaseDateTime;
    // The download page: always an https address, or empty.
    QUrl updateURL;
    QList<ReleaseNote> updateLogArray;

    // releaseDateTime as "yyyyMMdd"; a null string without a date.
    QString releaseDateString() const;

    // The notes a window shows for `language`: the first three whose
    // language is `language`, or, when there is none, the first three "en"
    // notes. The "display" and "type" values are not consulted.
    QList<ReleaseNote> notesFor(const QString &language) const;

    // Parses a release description held in memory. Data that is not a
    // property list with a dictionary root gives an empty information (no
    // version, so nothing counts as newer) with `*error` set; the fields of
    // a readable description that are missing or of the wrong type stay
    // empty, each noted in `*problems`.
    static std::shared_ptr<UpdateInfo> parsePlistContent(const QByteArray &data, QString *error = nullptr,
                                                             QStringList *problems = nullptr);

    // Whether `url` may be opened in a browser: a valid https address with a
    // host.
    static bool isOpenableAddress(const QUrl &url);
};

using UpdateInfoPtr = std::shared_ptr<const UpdateInfo>;
