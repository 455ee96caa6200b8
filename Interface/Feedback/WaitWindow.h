#pragma once

#include "FeedbackWindow.h"
#include "WaitSpinner.h"

class QLabel;

// A small window that waits for an operation reporting through its
// announcements (FeedbackOperation::events): a status shows in the prompt,
// the end closes the window after the pause (Finished), a failure shows the
// failure and closes after the pause (Failed). An operation that announces
// nothing (a refresh) is ended by its owner with complete(). Whichever of
// completion and departure comes first closes the window; the other does
// nothing. The indicator turns while the operation runs and shows a tick
// (done) or an exclamation mark (failed) with the final text. The operation
// cannot be cancelled, so Escape and the close
// button do nothing; a window given a time limit ends with TimedOut (the
// failure shown) when the operation has not ended by then.
class WaitWindow : public FeedbackWindow {
    Q_OBJECT
public:
    explicit WaitWindow(FeedbackOperation operation, QWidget *parent = nullptr);

    QString promptText() const;
    bool isSpinning() const;
    // Waiting while the operation runs; Done or Failed once the window shows
    // how it ended.
    WaitSpinner::State indicatorState() const;
    // 0 (the default): no limit.
    void setTimeLimit(int milliseconds) { timeLimitMs_ = milliseconds; }
    int timeLimit() const { return timeLimitMs_; }

    // The operation ended: shows `text` (when given), stops the spinner and
    // closes after the pause (Finished). Does nothing once closing.
    void complete(const QString &text = QString());

protected:
    void started() override;
    void fail(const QString &text, int code);
    FeedbackOperation &operation() { return operation_; }
    QLabel *prompt() const { return prompt_; }

private:
    FeedbackOperation operation_;
    WaitSpinner *spinner_;
    QLabel *prompt_;
    int timeLimitMs_ = 0;
};
