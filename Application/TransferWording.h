#pragma once

#include "TransferResultEntry.h"

#include <QString>

// The words of a transfer's results in the person's language, for the result
// window and the command line: the model records message ids and its own
// details, and this is where they become text.
class TransferWording {
public:
    TransferWording() = delete;

    // Why a picture ended as it did: the message's text, followed by the
    // detail in brackets when there is one ("Transfer failed (the device has
    // left)"); the detail alone when the message has no text.
    static QString reasonOf(const TransferResultEntry &entry);
    // The state text of a result code ("TransResDetail_State_…"); null
    // outside 1 to 7.
    static QString stateTextOf(int code);
};
