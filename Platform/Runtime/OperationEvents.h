#pragma once

#include <QObject>
#include <QString>

// What a running transfer, library edit or Camera Roll deletion tells the
// window that shows it. The operation emits these on its worker thread; a
// window connects with itself as the context, so each announcement is handled
// on the UI thread and dropped once the window is gone.
//
// The operations announce steps and closing words as message ids of the
// localization table ("MSG_COM_Loading"); the window (or the command line)
// shows the table's text for an id in the person's language, and any other
// text as it is.
//
// Every run ends with exactly one finished(); a failure announces failed()
// with its reason first.
class OperationEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The step the operation is at ("MSG_COM_Loading", "MSG_COM_Sync_SendMessage", ...).
    void statusChanged(const QString &text);
    // The item `index` of `total` begins; `fileName` may be empty.
    void itemStarted(int index, int total, const QString &fileName);
    // The whole operation's progress, 0 to 100.
    void progressChanged(double percent);
    void failed(const QString &reason);
    // `text`: the closing words, may be empty.
    void finished(const QString &text);
    // The operation's worker has ended (after finished): nothing more is
    // announced and its outcome is final. Transfers and edits announce it.
    void workerEnded();
};
