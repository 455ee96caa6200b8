/*
 * Keeps the album cards as children of a document widget inside the scroll area and places them
 * with PictureGridLayout from the viewport width; every resize lays them out again. The selection
 * lives on the tiles (isDown). The grid keeps the current index, the anchor index, and base_, the
 * selection taken when the anchor was last set, which Ctrl+Shift ranges add to. Tile clicks and
 * Shift or Space keys both go through clickCard(). The event filter on the document clears the
 * selection on clicks on the ground and draws the focus ring around the current card.
 */
#include "AlbumGrid.h"

#include "Localization.h"
#include "AlbumCardTile.h"
#include "AlbumCard.h"
#include "PaletteFollower.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// How far the focus ring reaches out from a card's geometry, in points. It stays inside the gap
// between cards, which is at least kMinGap.
constexpr int kRingMargin = 6;
} // namespace

AlbumGrid::AlbumGrid(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document's size is set by layoutCards(), not by the scroll area.
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    // The albums lie on the ground of a list (white on a light theme).
    PaletteFollower::follow(this, QPalette::Window, QPalette::Base);
    viewport()->setAutoFillBackground(true);
    document_ = new QWidget;
    document_->setAutoFillBackground(true);
    // The grid watches the document for clicks on the ground and for paints; see eventFilter().
    document_->installEventFilter(this);
    setWidget(document_);
    verticalScrollBar()->setSingleStep(24);
    setAccessibleName(Localization::text("NVXBrowser_Access_Albums"));
    setAccessibleDescription(Localization::text("NVXBrowser_Access_Albums_Tip"));
}

void AlbumGrid::setAlbumArray(const QList<AlbumCard *> &cards)
{
    // Remembers the current card by album key rather than by index, because the new list may hold
    // the cards in other places.
    const int currentKey = current_ >= 0 && current_ < albumArray_.size() ? albumArray_.at(current_)->albumZpk() : 0;
    const bool hadCurrent = current_ >= 0;
    for (AlbumCard *old : std::as_const(albumArray_))
        old->deleteLater();
    albumArray_ = cards;
    // The anchor and base_ hold indexes into the old list, so both are reset.
    current_ = anchor_ = -1;
    base_.clear();
    for (AlbumCard *card : cards) {
        card->setParent(document_);
        AlbumCardTile *tile = card->albumView();
        // The index is looked up at each click rather than captured. MouseFocusReason stops
        // focusInEvent from moving the current card to 0.
        connect(tile, &AlbumCardTile::clicked, this, [this, card](Qt::KeyboardModifiers modifiers) {
            setFocus(Qt::MouseFocusReason);
            clickCard(int(albumArray_.indexOf(card)), modifiers);
        });
        connect(tile, &AlbumCardTile::activated, this, [this, card] {
            // selectionChanged() comes first, because the tile's double-click handler has just
            // marked it selected.
            emit selectionChanged();
            emit cardActivated(card);
        });
        card->show();
    }
    // If two cards share the key, the last one becomes current and the anchor.
    if (hadCurrent)
        for (int i = 0; i < albumArray_.size(); ++i)
            if (albumArray_.at(i)->albumZpk() == currentKey)
                current_ = anchor_ = i;
    // Lays the cards out before the signal, so listeners see them in place.
    layoutCards();
    emit selectionChanged();
}

QList<AlbumCard *> AlbumGrid::selectedCards() const
{
    QList<AlbumCard *> out;
    for (AlbumCard *card : albumArray_)
        if (card->albumView()->isDown())
            out.append(card);
    return out;
}

void AlbumGrid::selectAll()
{
    for (AlbumCard *card : std::as_const(albumArray_))
        card->albumView()->setDown(true);
    emit selectionChanged();
}

void AlbumGrid::clearSelection()
{
    for (AlbumCard *card : std::as_const(albumArray_))
        card->albumView()->setDown(false);
    emit selectionChanged();
}

void AlbumGrid::selectOnly(const QList<int> &indexes, bool keepBase)
{
    for (int i = 0; i < albumArray_.size(); ++i)
        albumArray_.at(i)->albumView()->setDown(indexes.contains(i) || (keepBase && base_.value(i)));
    emit selectionChanged();
}

void AlbumGrid::setAnchor(int index)
{
    anchor_ = index;
    base_.clear();
    // Takes a copy of the selection, which a later Ctrl+Shift range is added to.
    for (AlbumCard *card : std::as_const(albumArray_))
        base_.append(card->albumView()->isDown());
}

void AlbumGrid::clickCard(int index, Qt::KeyboardModifiers modifiers)
{
    if (index < 0 || index >= albumArray_.size())
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (modifiers & Qt::ShiftModifier) {
        // Without a valid anchor, the range starts at the clicked card itself. With anchor 2, a
        // Shift+click on 5 selects 2–5; a Shift+click on 0 after that selects 0–2.
        const int from = anchor_ >= 0 && anchor_ < albumArray_.size() ? anchor_ : index;
        QList<int> range;
        for (int i = qMin(from, index); i <= qMax(from, index); ++i)
            range.append(i);
        // The anchor is set only when there is none. A Shift range never moves it, so repeated
        // Shift clicks all pivot on the same card.
        if (anchor_ < 0)
            setAnchor(index);
        // Ctrl+Shift keeps base_ and adds the range to it; plain Shift replaces the whole
        // selection with the range.
        selectOnly(range, ctrl);
        setCurrentCard(index);
        return;
    }
    if (ctrl) {
        AlbumCardTile *tile = albumArray_.at(index)->albumView();
        tile->setDown(!tile->isDown());
        emit selectionChanged();
    } else {
        // A plain click selects this card alone and clears all the others.
        selectOnly({index}, false);
    }
    setCurrentCard(index);
    // Plain and Ctrl clicks both move the anchor here, and the copy is taken after the change.
    setAnchor(index);
}

int AlbumGrid::columns() const
{
    return gridLayout().columns();
}

PictureGridLayout AlbumGrid::gridLayout() const
{
    // Worked out again from the viewport width on each call, so columns() and the layout follow
    // resizes.
    return PictureGridLayout(viewport()->width(), QSize(AlbumCard::kWidth, AlbumCard::kHeight),
                             kMinGap, kRowGap);
}

void AlbumGrid::layoutCards()
{
    const PictureGridLayout grid = gridLayout();
    for (int i = 0; i < albumArray_.size(); ++i)
        albumArray_[i]->move(grid.tileRect(i).topLeft());
    // The document is at least as tall as the viewport, so the ground fills the view and clicks
    // below the last row still reach the filter.
    document_->resize(viewport()->width(),
                      qMax(viewport()->height(), grid.documentHeight(int(albumArray_.size()))));
    document_->update();
}

QRect AlbumGrid::ringRect(int index) const
{
    if (index < 0 || index >= albumArray_.size())
        return {};
    // The card's geometry grown by kRingMargin on each side. An index out of range gives an empty
    // rect, so callers may pass -1.
    return albumArray_.at(index)->geometry().adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin);
}

void AlbumGrid::setCurrentCard(int index)
{
    // -1 is allowed and clears the current card; any other index out of range is ignored.
    if (index < -1 || index >= albumArray_.size())
        return;
    // Repaints the old ring's area before moving, so the old ring is erased.
    document_->update(ringRect(current_));
    current_ = index;
    if (current_ >= 0) {
        document_->update(ringRect(current_));
        // Scrolls so that both the card and its ring margin are visible.
        ensureWidgetVisible(albumArray_.at(current_), kRingMargin, kRingMargin);
    }
}

void AlbumGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutCards();
}

void AlbumGrid::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // The keyboard starts on the first card.
    if (current_ < 0 && !albumArray_.isEmpty() && event->reason() != Qt::MouseFocusReason)
        setCurrentCard(0);
    // Repaints the ring's area; the paint filter draws the ring only while the grid has the focus.
    document_->update(ringRect(current_));
}

void AlbumGrid::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    // Repaints so the ring disappears now that hasFocus() is false.
    document_->update(ringRect(current_));
}

void AlbumGrid::keyPressEvent(QKeyEvent *event)
{
    // Keys on the keypad count as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const int count = int(albumArray_.size());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            AlbumCard *card = current_ >= 0 ? albumArray_.at(current_) : nullptr;
            if (!card && !selectedCards().isEmpty())
                card = selectedCards().first();
            if (card) {
                emit cardActivated(card);
                return;
            }
        }
        break;
    case Qt::Key_Space:
        // Space and Ctrl+Space both act as a Ctrl click on the current card: they toggle it and
        // move the anchor there.
        if ((mods & ~Qt::ControlModifier) == Qt::NoModifier && current_ >= 0) {
            clickCard(current_, Qt::ControlModifier);
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape with nothing selected is left to the parent.
        if (mods == Qt::NoModifier && !selectedCards().isEmpty()) {
            clearSelection();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Alt or Meta combinations, and any key in an empty grid, go on to the parent.
        if (mods & (Qt::AltModifier | Qt::MetaModifier) || count == 0)
            break;
        const int perRow = columns();
        // Rows per page, at least 1: a 500-point viewport with a row pitch of 236 gives 2.
        const int pageRows = qMax(1, viewport()->height() / gridLayout().rowPitch());
        // Without a current card, any navigation key lands on the first card instead of moving.
        int next = current_ < 0 ? 0 : current_;
        if (current_ >= 0) {
            switch (event->key()) {
            case Qt::Key_Left: next -= 1; break;
            case Qt::Key_Right: next += 1; break;
            case Qt::Key_Up: next -= perRow; break;
            case Qt::Key_Down: next += perRow; break;
            case Qt::Key_PageUp: next -= perRow * pageRows; break;
            case Qt::Key_PageDown: next += perRow * pageRows; break;
            case Qt::Key_Home: next = 0; break;
            // Only Key_End reaches the default, which jumps to the last card.
            default: next = count - 1; break;
            }
        }
        // Clamped, not wrapped: Down on the last row or PageUp near the top stops at the last or
        // the first card.
        next = qBound(0, next, count - 1);
        if (mods & Qt::ShiftModifier) {
            // Adds the cards from the anchor to the marks made before, as in
            // the picture grid.
            if (anchor_ < 0)
                setAnchor(current_ >= 0 ? current_ : next);
            // Ctrl is added so the range joins base_ instead of replacing the selection.
            clickCard(next, mods | Qt::ControlModifier);
        } else {
            // Plain navigation moves the current card and the anchor but leaves the selection
            // alone.
            setCurrentCard(next);
            setAnchor(next);
        }
        return;
    }
    default:
        break;
    }
    // Keys not taken here are ignored so they travel on to the view and the window.
    event->ignore();
}

bool AlbumGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == document_ && event->type() == QEvent::MouseButtonPress) {
        // A click on the ground between and around the cards clears the
        // selection (clicks on a card reach its tile, not the document).
        const auto *mouse = static_cast<QMouseEvent *>(event);
        setFocus(Qt::MouseFocusReason);
        // childAt() finds a card under the point, and no card means the ground. Ctrl or Shift
        // clicks on the ground keep the selection.
        if (!document_->childAt(mouse->position().toPoint()) &&
            !(mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            clearSelection();
    } else if (watched == document_ && event->type() == QEvent::Paint && hasFocus() && current_ >= 0) {
        // The current card's ring, in the gap around the card.
        QPainter painter(document_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 2 so the 2-point pen stays inside the rect that ringRect() gives for repaints.
        painter.drawRoundedRect(QRectF(ringRect(current_)).adjusted(2, 2, -2, -2), 8, 8);
    }
    // The event is never consumed here.
    return QScrollArea::eventFilter(watched, event);
}
