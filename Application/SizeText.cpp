#include "SizeText.h"

#include "Localization.h"

#include <QLocale>
#include <cmath>

QString SizeText::of(qint64 size, int reserved)
{
    // The number in the person's locale (its digits and decimal sign; no
    // grouping, the numbers stay below 10,000), the unit from the text table.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (size < 1024 && size > -1024) {
        const QString number = locale.toString(size);
        return Localization::text(size == 1 || size == -1 ? "MSG_Size_Byte" : "MSG_Size_Bytes").arg(number);
    }
    const double s = static_cast<double>(size);
    const int decimals = (reserved == 1 || reserved == 3 || reserved == 4) ? reserved : 2;
    // Gigabytes always show two decimals, whatever the caller asked for.
    if (s / 1048576.0 > 1024.0)
        return Localization::text("MSG_Size_GB").arg(locale.toString(s / 1073741824.0, 'f', 2));
    if (s / 1024.0 > 1024.0)
        return Localization::text("MSG_Size_MB").arg(locale.toString(s / 1048576.0, 'f', decimals));
    return Localization::text("MSG_Size_KB").arg(locale.toString(s / 1024.0, 'f', decimals));
}
