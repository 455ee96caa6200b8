#pragma once

#include "UpdateInfo.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

// The update window. Made for a user-started check it opens at once with
// the waiting text and shows the checker's answer when UpdaterStatus() is
// called; made with a background result it shows that result (a newer
// version) at once.
//
//    1  the new version and its release date, the advice text, up to three
//       release notes in the person's language (else the "en" notes) and the
//       button that opens the download page;
//    0  the up-to-date message;
//   -1  the failure message and the button (the page may still help).
//
// The download page is UpdateChecker::downloadPage(): the release
// description's https "uri", else the localized "Download_Url"; nothing else
// is ever opened. The texts of the description are shown as plain text. A
// mandatory release ("mustupdate") only changes the advice text: the window
// stores nothing and never quits the program. Escape closes the window.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    // For a user-started check: shows the waiting text until UpdaterStatus().
    explicit UpdateWindow(QWidget *parent = nullptr);
    // For a background result: shows status 1 with `info` at once.
    explicit UpdateWindow(UpdateInfoPtr info, QWidget *parent = nullptr);

    // The checker's answer (status 1, 0 or -1, see above).
    void UpdaterStatus(int status, UpdateInfoPtr info);

    // Opens the download page and closes the window; does nothing (the
    // window stays) when there is no page that may be opened.
    void updateNow();

    // The language whose release notes are preferred (the person's first
    // preferred language by default); applies to the next result.
    void setLanguage(const QString &language) { language_ = language; }
    QString language() const { return language_; }
    // How a page is opened (the desktop's browser by default).
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { openUrl_ = std::move(opener); }

    // What the window shows, for tests and the gallery: a text of a hidden
    // field is reported as empty.
    int status() const { return status_; }
    bool isWaiting() const { return status_ == kWaiting; }
    QString versionText() const;
    QString messageText() const;
    QString adviceText() const;
    QString newVersionText() const;
    QStringList noteTexts() const;
    bool isUpdateButtonShown() const;
    QPushButton *updateButton() const { return updateBtn_; }
    // The page the update button opens (empty when none may be opened).
    QUrl downloadPage() const;

private:
    static constexpr int kWaiting = -2;
    void build();
    static QString shownText(const QLabel *label);

    UpdateInfoPtr info_;
    int status_ = kWaiting;
    QString language_;
    std::function<bool(const QUrl &)> openUrl_;

    QLabel *versionText_ = nullptr;
    QLabel *updateMsgTextField_ = nullptr;
    QLabel *newVersionDetectedText_ = nullptr;
    QLabel *updateTipsTextField_ = nullptr;
    QLabel *newVersionMsgText_ = nullptr;
    QList<QLabel *> updateLogs_;
    QPushButton *updateBtn_ = nullptr;
};
