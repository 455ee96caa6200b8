#pragma once

#include <QString>

// How the sync session asks a person something while it runs on a worker
// thread: the session calls showAlert() and waits until it returns, which is
// when the alert was dismissed. The application shows it on the UI thread
// (UiThreadSyncPrompt); headless callers pass one that answers at once
// (ImmediateSyncPrompt).
class SyncPrompt {
public:
    // Message ids of the localization table: the prompt that shows the
    // alert words them in the person's language.
    struct Alert {
        QString title;
        QString message;
        QString button;
    };
    virtual ~SyncPrompt() = default;
    virtual void showAlert(const Alert &alert) = 0;
};
