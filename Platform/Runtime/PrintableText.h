#pragma once

#include <QString>

// Device names, picture names and album titles come from the device and may
// hold line breaks, tabs or terminal escape sequences. Written as they are
// into line-based text, they could forge lines or rewrite what a terminal
// shows; escaped, they show what the device holds and stay on their line.
class PrintableText {
public:
    PrintableText() = delete;

    // The text with every control character escaped: \n, \r, \t as such,
    // other C0 and C1 controls and DEL as \xHH, the line and paragraph
    // separators and the bidirectional controls as \uHHHH, and the
    // backslash as \\ so that an escape can be told from the same
    // characters in the name. Other text is kept as it is.
    static QString escaped(const QString &text);
};
