#pragma once

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QUrl>

#include <functional>

class QLabel;

// The about window: the program's icon and title, its version, a notice
// text and two lines with links (support and home page). The link texts
// and addresses are localized values; they are escaped into the labels'
// markup, and a link is opened in the desktop's browser only when it is an
// https address. Escape closes the window.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    // Opens `address` when it is an https address; answers whether it did.
    bool openLink(const QString &address);
    // How a page is opened (the desktop's browser by default).
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { openUrl_ = std::move(opener); }

    QLabel *versionText() const { return versionText_; }
    QLabel *supportLine() const { return supportURLTextView_; }
    QLabel *homeLine() const { return homeURLTextView_; }
    QLabel *noticeText() const { return norvixText_; }

    // A line of the leading text and a link, as label markup; the link in
    // opaque red, or in `colour` when one is given.
    static QString linkLine(const QString &leading, const QString &linkText, const QString &address,
                            const QColor &colour = QColor());
    // The links' red for `palette`: opaque red, lighter on a dark theme.
    static QColor linkRed(const QPalette &palette);

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *linkLabel(const char *leadingKey, const char *textKey, const char *urlKey);
    void writeLinkLines();

    std::function<bool(const QUrl &)> openUrl_;
    QLabel *versionText_ = nullptr;
    QLabel *supportURLTextView_ = nullptr;
    QLabel *homeURLTextView_ = nullptr;
    QLabel *norvixText_ = nullptr;
};
