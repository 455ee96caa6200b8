#pragma once

#include <QString>

// One release note of the release description: its language code, its kind,
// whether the maker marked it for display, and its text. The text comes from
// the network and is shown as plain text only, never as markup.
class ReleaseNote {
public:
    ReleaseNote() = default;
    ReleaseNote(QString language, QString type, bool display, QString content);

    QString language;
    QString type;
    bool display = false;
    QString content;

    bool operator==(const ReleaseNote &) const = default;
};
