#pragma once

#include <QList>
#include <QScrollArea>

class NVXSingleAlbumView;

// The grid of album cards: as many 168-point cards a row as fit (at least
// one), 40 points apart, rows 32 points apart, scrolling vertically on a
// white ground.
//
// Selection: a click on a card's tile toggles that card; a click on the
// ground outside the cards clears the selection; Ctrl+A selects every card;
// Enter opens the first selected card, and a double click the card clicked
// (cardActivated). The grid takes only those keys: every other key and
// shortcut goes on to the view and the window.
class NVXDisplayAlbumView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kLeft = 20;
    static constexpr int kTop = 30;
    static constexpr int kColumnGap = 40;
    static constexpr int kRowGap = 32;

    explicit NVXDisplayAlbumView(QWidget *parent = nullptr);

    // Takes the cards (parenting them) and lays them out at once; the cards
    // shown before are deleted.
    void setAlbumArray(const QList<NVXSingleAlbumView *> &cards);
    const QList<NVXSingleAlbumView *> &albumArray() const { return albumArray_; }
    QList<NVXSingleAlbumView *> selectedCards() const;
    void selectAll();
    void clearSelection();
    // Cards a row at the present width.
    int columns() const;

signals:
    void selectionChanged();
    void cardActivated(NVXSingleAlbumView *card);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCards();

    QWidget *document_;
    QList<NVXSingleAlbumView *> albumArray_;
};
