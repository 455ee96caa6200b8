#pragma once

#include "FeedbackWindow.h"
#include "TransferResultSource.h"

#include <QPointer>

class NVXTransResDetailWindowController;
class QTextBrowser;
class QUrl;

// The result window after an export or import: a heading and a summary in
// a framed panel saying how many pictures succeeded and, when some did
// not, how many were skipped. Both counts are links ("succeed", "skipped")
// that open the detail window of their group. Close, Escape and the close
// button end it with Finished; the device leaving closes an open detail
// window, posts "Trans_Result_Device_Disconnect" and ends with DeviceLeft.
class NVXTranResultWindowController : public FeedbackWindow {
    Q_OBJECT
public:
    explicit NVXTranResultWindowController(const TransferResultSource &result, QWidget *parent = nullptr);

    QString summaryText() const;
    QString summaryHtml() const;
    // Follows a summary link; false for an address it does not handle.
    bool openLink(const QUrl &link);
    NVXTransResDetailWindowController *detailWindow() const { return detail_; }

protected:
    void deviceLeft() override;
    void closeRequested() override { finish(Finished); }

private:
    void showDetail(const QList<TransferResultItem> &items);

    QList<TransferResultItem> succeeded_;
    QList<TransferResultItem> skipped_;
    QTextBrowser *summary_;
    QPointer<NVXTransResDetailWindowController> detail_;
};
