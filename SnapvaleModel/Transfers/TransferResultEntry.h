#pragma once

#include <QString>

#include <memory>

// The outcome of one picture of a transfer, as the result window lists it.
//
// Codes: 1 transferred; 2 not transferred (cancelled, skipped, missing on
// the device or failed: the message key tells which); 3 to 7 are known codes
// no procedure of this program records (error, ignored, already present, not
// present, transfer not supported).
class TransferResultEntry {
public:
    static constexpr int kSuccess = 1;
    static constexpr int kFailed = 2;

    // Message keys the procedures record.
    static const QString kMessageSuccess;   // "MSG_TranResult_Success"
    static const QString kMessageCancelled; // "MSG_TranResult_Cancelled"
    static const QString kMessageFailed;    // "MSG_COM_Transfer_Failed"

    TransferResultEntry() = default;
    TransferResultEntry(QString itemName, int resultState, QString messageID, QString detail = QString(),
                        QString savedPath = QString());

    QString itemName() const { return _itemName; }
    void setItemName(const QString &name) { _itemName = name; }
    int resultState() const { return _resultState; }
    void setResultState(int state) { _resultState = state; }
    // The message id of the outcome ("MSG_COM_Transfer_Failed", ...): a
    // window or the command line words it in the person's language.
    QString messageID() const { return _messageID; }
    void setMessageID(const QString &id) { _messageID = id; }
    // What went wrong, in the procedure's own words ("the device has left");
    // empty when there is nothing more to say than the message.
    QString detail() const { return _detail; }
    // Where an exported picture was saved (the whole path); empty for
    // anything else.
    QString savedPath() const { return _savedPath; }
    // The file name it was saved under when that is not its own name (the
    // name was taken, or could not be a file name as it was); empty when it
    // kept its name or was not saved.
    QString savedUnderOtherName() const;

    // The message id of a code's state text ("TransResDetail_State_…"); null
    // outside 1 to 7.
    static QString stateKey(int code);

    bool succeeded() const { return _resultState == kSuccess; }
    // Not transferred because the copy or the device failed, as opposed to
    // cancelled or skipped: a window must not present it as skipped.
    bool failed() const { return !succeeded() && _messageID == kMessageFailed; }

private:
    QString _itemName;
    int _resultState = 0;
    QString _detail;
    QString _messageID;
    QString _savedPath;
};

using TransferResultEntryPtr = std::shared_ptr<TransferResultEntry>;
