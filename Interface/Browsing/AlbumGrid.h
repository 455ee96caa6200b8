#pragma once

#include "PictureGridLayout.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

class AlbumCard;

// The grid of album cards: as many 168 × 204 cards a row as fit with at
// least 24 points between them and at the sides, the spare width spread
// evenly (PictureGridLayout), rows 32 points apart, scrolling vertically on
// a white ground.
//
// Selection as in the picture grid: a click on a card's tile selects that
// card alone, Ctrl+click toggles it, Shift+click selects the cards from the
// anchor to it, Ctrl+Shift+click adds them; a click on the ground outside
// the cards clears the selection; Ctrl+A selects every card, Escape clears.
// The keyboard has a current card (a ring in the palette's highlight colour
// while the grid has the focus): the arrows move it (Shift adds the cards
// from the anchor), Space toggles it, Enter opens it (or the first selected card
// when there is none), and a double click opens the card clicked
// (cardActivated). The grid takes only those keys: every other key and
// shortcut goes on to the view and the window; Tab leaves the grid.
class AlbumGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMinGap = 24;
    static constexpr int kRowGap = 32;

    explicit AlbumGrid(QWidget *parent = nullptr);

    // Takes the cards (parenting them) and lays them out at once; the cards
    // shown before are deleted. The current card stays by its album key.
    void setAlbumArray(const QList<AlbumCard *> &cards);
    const QList<AlbumCard *> &albumArray() const { return albumArray_; }
    QList<AlbumCard *> selectedCards() const;
    void selectAll();
    void clearSelection();
    // Cards a row at the present width.
    int columns() const;
    PictureGridLayout gridLayout() const;
    // The index of the current card; -1 when none.
    int currentCard() const { return current_; }
    void setCurrentCard(int index);

signals:
    void selectionChanged();
    void cardActivated(AlbumCard *card);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCards();
    void clickCard(int index, Qt::KeyboardModifiers modifiers);
    void selectOnly(const QList<int> &indexes, bool keepBase);
    void setAnchor(int index);
    QRect ringRect(int index) const;

    QWidget *document_;
    QList<AlbumCard *> albumArray_;
    int current_ = -1;
    int anchor_ = -1;
    // The cards a Ctrl+Shift range adds to.
    QList<bool> base_;
};
