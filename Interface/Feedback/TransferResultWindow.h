#pragma once

#include "FeedbackWindow.h"
#include "FileReveal.h"
#include "TransferResultSource.h"

#include <QPointer>

class TransferResultDetailWindow;
class QPushButton;
class QTextBrowser;
class QUrl;

// The result window after an export or import: a heading and a summary in
// a framed panel saying how many pictures succeeded and, when some did
// not, how many were skipped. Both counts are links ("succeed", "skipped")
// that open the detail window of their group. After an export it names the
// folder the pictures went to, with an Open Folder button, and the pictures
// saved under another name because theirs was taken. When nothing was
// transferred it says so, and why (nothing to copy, cancelled, or the first
// failure). Close, Escape and the close button end it with Finished; the
// device leaving closes an open detail window and ends with DeviceLeft.
class TransferResultWindow : public FeedbackWindow {
    Q_OBJECT
public:
    explicit TransferResultWindow(const TransferResultSource &result, QWidget *parent = nullptr);

    QString summaryText() const;
    QString summaryHtml() const;
    // Follows a summary link; false for an address it does not handle.
    bool openLink(const QUrl &link);
    TransferResultDetailWindow *detailWindow() const { return detail_; }
    // The Open Folder button; nullptr when there is no folder to open.
    QPushButton *openFolderButton() const { return openFolder_; }
    // Opens the export's folder in the file manager; false when there is
    // none or it could not be opened.
    bool openFolder();
    // How folders are opened (tests record the calls).
    void setRevealBackend(const FileReveal::Backend &backend);
    // Renamed pictures named in the summary; the rest are counted.
    static constexpr int kRenamedShown = 5;

protected:
    void deviceLeft() override;
    void closeRequested() override { finish(Finished); }
    // The summary carries its colours in its markup: written again when the
    // palette changes.
    void changeEvent(QEvent *event) override;

private:
    void showDetail(const QList<TransferResultItem> &items);
    QString makeSummary() const;

    QList<TransferResultItem> succeeded_;
    QList<TransferResultItem> skipped_;
    QString folder_;
    QTextBrowser *summary_;
    QPushButton *openFolder_ = nullptr;
    FileReveal::Backend reveal_;
    QPointer<TransferResultDetailWindow> detail_;
};
