/*
 * Builds the modal table dialog that lists one group of a transfer's outcomes. The constructor
 * fills a two- or three-column table from the items, sizes it, and adds a count line beside a
 * Close button that rejects the dialog. itemCountText picks the singular key only for exactly one,
 * so zero and many both take the plural text. countText reads the label's text back.
 */
#include "TransferResultDetailWindow.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "ProductInfo.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

QString TransferResultDetailWindow::itemCountText(int count)
{
    // Only a count of exactly 1 takes the singular key; 0 and 2 both take the plural one, and the
    // count is filled in through arg.
    return Localization::text(count == 1 ? "NVXTransResult_Item" : "NVXTransResult_Items").arg(count);
}

// The table starts with one row per item and two columns; a third column is added below only when
// it is needed.
TransferResultDetailWindow::TransferResultDetailWindow(const QList<TransferResultItem> &items,
                                                                     QWidget *parent)
    : QDialog(parent), table_(new QTableWidget(int(items.size()), 2, this)), count_(new QLabel(this))
{
    setWindowTitle(ProductInfo::singleton().getProductTitle());
    setModal(true);
    resize(460, 340);
    // A third column when some picture was saved under another name.
    const bool renamed = std::any_of(items.cbegin(), items.cend(),
                                     [](const TransferResultItem &i) { return !i.savedAs.isEmpty(); });
    QStringList headers{Localization::text("TransResDetail_Column_Name"),
                        Localization::text("TransResDetail_Column_Status")};
    // When any item carries a savedAs name, every row gets a third cell and the dialog widens from
    // 460 to 560 pixels so the extra column fits.
    if (renamed) {
        table_->setColumnCount(3);
        headers << Localization::text("TransResDetail_Column_Saved_As");
        resize(560, 340);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    // Rows follow the list order. When the third column exists, a row whose savedAs is empty still
    // gets an empty third cell.
    for (int row = 0; row < items.size(); ++row) {
        table_->setItem(row, 0, new QTableWidgetItem(items[row].itemName));
        table_->setItem(row, 1, new QTableWidgetItem(items[row].reason));
        if (renamed)
            table_->setItem(row, 2, new QTableWidgetItem(items[row].savedAs));
    }
    // The status column is sized to its longest text and then given 24 extra pixels; column 0
    // stretches to take the width that remains.
    table_->resizeColumnToContents(1);
    table_->setColumnWidth(1, table_->columnWidth(1) + 24);
    // For example, 3 items give the plural count text. The label has stretch factor 1 in the
    // bottom row, which keeps the buttons at the right.
    count_->setText(itemCountText(int(items.size())));
    count_->setFont(InterfaceStyle::font(12));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(Localization::text("MSG_COM_Close"));
    AccessibleNames::nameButtons(buttons);
    AccessibleNames::set(table_, "Result_Access_Items", "Result_Access_Items_Tip");
    // Close emits rejected, so the button ends the dialog through reject, the same path Escape
    // takes.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
}

QString TransferResultDetailWindow::countText() const
{
    return count_->text();
}
