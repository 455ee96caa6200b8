/*
 * Holds the outcome of one transferred picture: its name, a result code, a message key, optional
 * detail and the path it was saved to. The three message keys are shared constants, so callers
 * compare against them rather than retyping the strings.
 */
#include "TransferResultEntry.h"

const QString TransferResultEntry::kMessageSuccess = QStringLiteral("MSG_TranResult_Success");
const QString TransferResultEntry::kMessageCancelled = QStringLiteral("MSG_TranResult_Cancelled");
const QString TransferResultEntry::kMessageFailed = QStringLiteral("MSG_COM_Transfer_Failed");

TransferResultEntry::TransferResultEntry(QString itemName, int resultState, QString messageID, QString detail,
                                         QString savedPath)
    : _itemName(std::move(itemName)), _resultState(resultState), _detail(std::move(detail)),
      _messageID(std::move(messageID)), _savedPath(std::move(savedPath))
{
}

// Compares the last path section with the item name. For example, a saved path of "/out/IMG_0001
// (1).JPG" for item "IMG_0001.JPG" answers "IMG_0001 (1).JPG", while "/out/IMG_0001.JPG" answers
// null.
QString TransferResultEntry::savedUnderOtherName() const
{
    if (_savedPath.isEmpty())
        return QString();
    const QString saved = _savedPath.section(QLatin1Char('/'), -1);
    return saved == _itemName ? QString() : saved;
}

QString TransferResultEntry::stateKey(int code)
{
    static const char *const keys[] = {"TransResDetail_State_Success",  "TransResDetail_State_Failed",
                                       "TransResDetail_State_Error",    "TransResDetail_State_Ignore",
                                       "TransResDetail_State_Exist",    "TransResDetail_State_NotExist",
                                       "TransResDetail_State_TransNotSupport"};
    // Codes are 1-based over the seven keys, so code 3 reads keys[2],
    // "TransResDetail_State_Error". Any code outside 1 to 7 gets a null string instead of an
    // out-of-range read.
    if (code < 1 || code > 7)
        return QString();
    return QString::fromLatin1(keys[code - 1]);
}
