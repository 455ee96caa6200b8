/*
 * Turns a transfer result's message id, detail and state code into text in the person's language.
 */
#include "TransferWording.h"

#include "Localization.h"

QString TransferWording::reasonOf(const TransferResultEntry &entry)
{
    const QString message = Localization::text(entry.messageID());
    const QString detail = entry.detail();
    if (detail.isEmpty())
        return message;
    return message.isEmpty() ? detail : message + QStringLiteral(" (") + detail + QLatin1Char(')');
}

QString TransferWording::stateTextOf(int code)
{
    const QString key = TransferResultEntry::stateKey(code);
    // A null key, as for a code outside the table, gives a null QString rather than an empty one.
    return key.isNull() ? QString() : Localization::text(key);
}
