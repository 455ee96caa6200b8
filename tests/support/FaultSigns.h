#pragma once

#include <QString>
#include <QStringList>

// What Qt prints when a widget is mapped across hierarchies, painted outside
// its paint event or recursively, or parented wrongly, and what the address
// and undefined-behaviour sanitizers print: a line with one of these is a
// fault, whatever else the program did.
inline bool isFaultMessage(const QString &line)
{
    static const char *const signs[] = {
        "parent must be in parent hierarchy",
        "QPainter::begin",
        "Recursive repaint",
        "QWidget::setParent",
        "QWidget::repaint",
        "QObject::setParent",
        "Cannot create children for a parent that is in a different thread",
        "QBackingStore",
        "paint device can only be painted by one painter",
        "ERROR: AddressSanitizer",
        "ERROR: LeakSanitizer",
        "runtime error:",
    };
    for (const char *sign : signs)
        if (line.contains(QLatin1String(sign)))
            return true;
    return false;
}

// The lines of `text` that are faults.
inline QStringList faultLines(const QString &text)
{
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (isFaultMessage(line))
            found << line;
    return found;
}
