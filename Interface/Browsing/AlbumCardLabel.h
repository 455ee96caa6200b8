#pragma once

#include <QLabel>

// A centred, plain-text label of an album card (the album's name or its
// picture count) in the album colour's neutral grey. Device album names are
// shown as text, never as markup, and elided when they do not fit.
class AlbumCardLabel : public QLabel {
    Q_OBJECT
public:
    // `designSize` is the font size of the interface's design.
    explicit AlbumCardLabel(const QString &title = QString(), qreal designSize = 13, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The whole text, before eliding.
    QString title() const { return title_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString title_;
};
