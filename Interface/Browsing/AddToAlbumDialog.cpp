/*
 * Lets the user pick one or more of the device's synced albums. The constructor lays out one
 * checkbox per album that has a usable UUID, in a two-column scrolling grid, and keeps each box's
 * UUID at the same index as the box. confirm() collects the UUIDs of the checked boxes, shows a
 * notice when none is checked, and otherwise accepts the dialog and emits them.
 */
#include "AddToAlbumDialog.h"

#include "AccessibleNames.h"
#include "Localization.h"
#include "UuidText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Rows shown before the list scrolls.
constexpr int kVisibleRows = 8;

} // namespace

AddToAlbumDialog::AddToAlbumDialog(const PhotoList &albums,
                                                             const ReleaseFamily &family, QWidget *parent)
    : ChoiceDialog(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(8);
    column->addWidget(new QLabel(Localization::text("addToAlubm_option"), this));

    auto *scroll = new QScrollArea(this);
    AccessibleNames::set(scroll, "AddToAlbum_Access_Albums", "AddToAlbum_Access_Albums_Tip");
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *grid = new QGridLayout(list);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    if (albums) {
        for (const PhotoRecordPtr &album : std::as_const(*albums)) {
            if (!album || !album->isSyncedAlbum())
                continue;
            const QString uuid =
                UuidText::ofRecord(album->albumUUID, album->albumUUIDString, family.storesUuidAsText());
            if (uuid.isEmpty())
                continue; // an album that cannot be named to the device cannot be chosen
            const QString title = QStringLiteral("%1 (%2)").arg(album->albumTitle).arg(album->photoCounts);
            auto *box = new QCheckBox(list);
            // Titles come from the device: shown as plain text, elided when long.
            // ("&" would otherwise mark a shortcut letter).
            box->setText(box->fontMetrics().elidedText(title, Qt::ElideMiddle, 220).replace(u'&', QStringLiteral("&&")));
            box->setToolTip(title);
            AccessibleNames::set(box, title, Localization::text("AddToAlbum_Access_Album_Tip"));
            const int index = int(boxes_.size());
            // Boxes fill the grid row by row, two per row: the fifth box (index 4) goes to row 2,
            // column 0.
            grid->addWidget(box, index / 2, index % 2);
            boxes_.append(box);
            uuids_.append(uuid);
        }
    }
    // A stretch on the row after the last used one keeps the boxes packed at the top; with 5
    // boxes, rows 0–2 hold boxes and row 3 stretches.
    grid->setRowStretch(int(boxes_.size() + 1) / 2, 1);
    scroll->setWidget(list);
    // The visible height is between 1 and 8 rows: 5 boxes give 3 rows, and 20 boxes give 10,
    // capped at 8, after which the list scrolls.
    const int rows = std::min<int>(kVisibleRows, std::max<int>(1, int(boxes_.size() + 1) / 2));
    // Each row takes a box's height plus the grid's 10-pixel vertical spacing; 24 is used when
    // there are no boxes, whose scroll area is hidden anyway.
    const int rowHeight = boxes_.isEmpty() ? 24 : boxes_.first()->sizeHint().height() + 10;
    scroll->setMinimumSize(340, rows * rowHeight + 14);
    scroll->setVisible(!boxes_.isEmpty());
    column->addWidget(scroll, 1);
    column->addSpacing(6);
    column->addWidget(makeButtons());
}

void AddToAlbumDialog::confirm()
{
    QStringList chosen;
    for (int i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked())
            chosen.append(uuids_[i]);
    if (chosen.isEmpty()) {
        showNotice("MSG_Function_Name_Prompt_AddToAlbum", "MSG_COM_No_Item_Selected");
        return;
    }
    accept();
    emit albumsChosen(chosen);
}
