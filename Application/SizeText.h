#pragma once

#include <QString>

// Sizes as the person reads them.
class SizeText {
public:
    // Size text shown to the user, the number in the locale's own form and
    // the unit from the text table: "1 byte", "512 bytes", "1.00 KB",
    // "3.25 MB", "1.50 GB" (English). `reserved` decimals (1, 3 or 4; 2
    // otherwise) for KB and MB; gigabytes always show two. The unit changes
    // only above 1024 of the smaller one.
    static QString of(qint64 size, int reserved);
};
