/*
 * Places album cards on a document widget inside a scroll area in a fixed-pitch grid and
 * recomputes the columns from the viewport width on every resize. Each card's tile holds the
 * card's selected state in its down flag: clicks toggle it, selectAll and clearSelection set it on
 * every card, and selectedCards reads it back in card order. An event filter on the document
 * catches clicks on the bare ground, and keys the grid does not take are ignored so that they
 * travel up.
 */
#include "NVXDisplayAlbumView.h"

#include "NVXAlbumView.h"
#include "NVXSingleAlbumView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

NVXDisplayAlbumView::NVXDisplayAlbumView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document's size is set by layoutCards, not by the scroll area, so its height can exceed
    // the viewport and scroll.
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    // The area, the viewport and the document all get the white palette, so the ground is white
    // wherever the document does not reach.
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(p);
    document_ = new QWidget;
    document_->setAutoFillBackground(true);
    document_->setPalette(p);
    document_->installEventFilter(this);
    setWidget(document_);
    verticalScrollBar()->setSingleStep(24);
}

void NVXDisplayAlbumView::setAlbumArray(const QList<NVXSingleAlbumView *> &cards)
{
    // Deletion of the old cards waits for the event loop, so each old card stays alive until
    // control returns there.
    for (NVXSingleAlbumView *old : std::as_const(albumArray_))
        old->deleteLater();
    albumArray_ = cards;
    for (NVXSingleAlbumView *card : cards) {
        card->setParent(document_);
        NVXAlbumView *tile = card->albumView();
        // The tile's down state is the selection. Taking the focus lets Ctrl+A and Enter reach
        // this grid afterwards.
        connect(tile, &NVXAlbumView::clicked, this, [this, tile](Qt::KeyboardModifiers) {
            tile->setDown(!tile->isDown());
            setFocus(Qt::MouseFocusReason);
            emit selectionChanged();
        });
        // Activation reports a selection change as well as the card, since the tile's state may
        // have changed with it.
        connect(tile, &NVXAlbumView::activated, this, [this, card] {
            emit selectionChanged();
            emit cardActivated(card);
        });
        card->show();
    }
    layoutCards();
    emit selectionChanged();
}

QList<NVXSingleAlbumView *> NVXDisplayAlbumView::selectedCards() const
{
    QList<NVXSingleAlbumView *> out;
    for (NVXSingleAlbumView *card : albumArray_)
        if (card->albumView()->isDown())
            out.append(card);
    return out;
}

void NVXDisplayAlbumView::selectAll()
{
    for (NVXSingleAlbumView *card : std::as_const(albumArray_))
        card->albumView()->setDown(true);
    emit selectionChanged();
}

void NVXDisplayAlbumView::clearSelection()
{
    for (NVXSingleAlbumView *card : std::as_const(albumArray_))
        card->albumView()->setDown(false);
    emit selectionChanged();
}

int NVXDisplayAlbumView::columns() const
{
    const int width = viewport()->width() - kLeft;
    // n cards need n card widths plus n−1 gaps, so adding one gap to the width and dividing by
    // card width plus gap counts exactly how many fit. It is at least 1 even when the viewport is
    // narrower than one card.
    return qMax(1, (width + kColumnGap) / (NVXSingleAlbumView::kWidth + kColumnGap));
}

void NVXDisplayAlbumView::layoutCards()
{
    const int perRow = columns();
    int bottom = kTop;
    for (int i = 0; i < albumArray_.size(); ++i) {
        const int x = kLeft + (i % perRow) * (NVXSingleAlbumView::kWidth + kColumnGap);
        // Card i goes to column i % perRow and row i / perRow; bottom ends at the lower edge of
        // the last card.
        const int y = kTop + (i / perRow) * (NVXSingleAlbumView::kHeight + kRowGap);
        albumArray_[i]->move(x, y);
        bottom = y + NVXSingleAlbumView::kHeight;
    }
    // The document spans the viewport width and at least its height, with 34 points (64 − 30)
    // below the last row. With no cards, bottom stays kTop and the document just fills the
    // viewport.
    document_->resize(viewport()->width(), qMax(viewport()->height(), bottom + 64 - 30));
}

void NVXDisplayAlbumView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutCards();
}

void NVXDisplayAlbumView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Enter opens only the first selected card in card order. With nothing selected it falls
    // through and the key is ignored.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        const QList<NVXSingleAlbumView *> chosen = selectedCards();
        if (!chosen.isEmpty()) {
            emit cardActivated(chosen.first());
            return;
        }
    }
    // Scrolling keys are the scroll area's; everything else goes on.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // A scrolling key pressed with a modifier is not taken.
        if (event->modifiers() == Qt::NoModifier) {
            QScrollArea::keyPressEvent(event);
            return;
        }
        break;
    default: break;
    }
    // Ignored keys go to the parent view and the window.
    event->ignore();
}

bool NVXDisplayAlbumView::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the ground between and around the cards clears the
    // selection (clicks on a card reach its tile, not the document).
    if (watched == document_ && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        setFocus(Qt::MouseFocusReason);
        // The focus is taken on every press on the document, but the selection is cleared only
        // where no child lies under the point. The event is then passed on, not consumed.
        if (!document_->childAt(mouse->position().toPoint()))
            clearSelection();
    }
    return QScrollArea::eventFilter(watched, event);
}
