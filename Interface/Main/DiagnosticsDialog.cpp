/*
 * Builds the confirmation shown before a diagnostics package is made. A DiagnosticsPackage planner
 * built from the given options lists the items it would pack. The constructor tallies those items
 * by kind into bulleted lines and a database check box. On acceptance, the options with the box's
 * choice folded in go out through packRequested.
 */
#include "DiagnosticsDialog.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "SizeText.h"
#include "ProductInfo.h"
#include "PaletteFollower.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text keeps localized strings from being read as rich text, and word wrap lets the fixed
// width set at the end fold long lines.
QLabel *textLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(InterfaceStyle::font(12, bold));
    return label;
}

} // namespace

DiagnosticsDialog::DiagnosticsDialog(DiagnosticsPackage::Options options, QWidget *parent)
    : QDialog(parent), options_(std::move(options))
{
    setWindowTitle(Localization::text("SendLog_Title"));
    const DiagnosticsPackage planner(options_);
    int logs = 0;
    qint64 logBytes = 0, databaseBytes = 0;
    bool settings = false, sync = false;
    // Log items are counted and their sizes summed; settings and sync are only noted as present;
    // database sizes are summed. For example, two logs of 1 MB and 3 MB give logs 2 and logBytes 4
    // MB.
    for (const DiagnosticsPackage::Item &item : planner.plannedItems(true)) {
        switch (item.kind) {
        case DiagnosticsPackage::Kind::Logs:
            ++logs;
            logBytes += item.size;
            break;
        case DiagnosticsPackage::Kind::Settings:
            settings = true;
            break;
        case DiagnosticsPackage::Kind::SyncDescription:
            sync = true;
            break;
        case DiagnosticsPackage::Kind::Database:
            databaseBytes += item.size;
            break;
        }
    }
    QStringList lines;
    // The report line is always listed; the other lines appear only when the plan holds items of
    // that kind.
    lines << QStringLiteral("• ") + Localization::text("SendLog_Item_Report");
    if (logs > 0)
        lines << QStringLiteral("• ") + Localization::text("SendLog_Item_Logs").arg(logs).arg(SizeText::of(logBytes, 1));
    if (settings)
        lines << QStringLiteral("• ") + Localization::text("SendLog_Item_Settings");
    if (sync)
        lines << QStringLiteral("• ") + Localization::text("SendLog_Item_Sync");

    // contentLines splits this joined text back at the newlines, so a localized line that held a
    // newline itself would come back as two.
    contents_ = textLabel(lines.join(QLatin1Char('\n')), this);
    contents_->setContentsMargins(8, 0, 0, 0);

    database_ = new QCheckBox(this);
    database_->setFont(InterfaceStyle::font(12));
    database_->setChecked(false);
    AccessibleNames::set(database_, "SendLog_Access_Database", "SendLog_Access_Database_Tip");
    // With no database bytes planned, the box stays unticked and disabled, and includeDatabase
    // then reads false.
    if (databaseBytes > 0) {
        database_->setText(Localization::text("SendLog_Item_Database").arg(SizeText::of(databaseBytes, 1)));
    } else {
        database_->setText(Localization::text("SendLog_Item_No_Database"));
        database_->setEnabled(false);
    }
    auto *databaseNote = textLabel(Localization::text("SendLog_Database_Note"), this);
    databaseNote->setContentsMargins(24, 0, 0, 0);
    PaletteFollower::follow(databaseNote, QPalette::WindowText, &InterfaceStyle::titleColour);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Localization::text("SendLog_Create"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Localization::text("MSG_COM_Confirm_Cancel"));
    AccessibleNames::set(buttons->button(QDialogButtonBox::Ok), "SendLog_Create", "SendLog_Access_Create_Tip");
    AccessibleNames::nameButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    layout->addWidget(textLabel(Localization::text("SendLog_Intro"), this));
    layout->addWidget(contents_);
    layout->addWidget(database_);
    layout->addWidget(databaseNote);
    layout->addWidget(textLabel(Localization::text("SendLog_Identifiers_Shortened"), this));
    layout->addWidget(textLabel(Localization::text("SendLog_Where").arg(
                                    options_.destinationFolder.isEmpty() ? DiagnosticsPackage::defaultDestination()
                                                                         : options_.destinationFolder),
                                this));
    layout->addSpacing(4);
    layout->addWidget(buttons);
    // Wrapped texts at one width, the window following their height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // This runs after every label exists, so the labels made inline in the layout calls get the
    // same width; a label added later would keep its own width.
    for (QLabel *label : findChildren<QLabel *>())
        label->setFixedWidth(460);
}

bool DiagnosticsDialog::includeDatabase() const
{
    // A disabled box counts as not chosen, even if something has checked it.
    return database_->isEnabled() && database_->isChecked();
}

QStringList DiagnosticsDialog::contentLines() const
{
    // This returns the bulleted lines exactly as shown, bullets included.
    return contents_->text().split(QLatin1Char('\n'));
}

DiagnosticsPackage::Options DiagnosticsDialog::chosenOptions() const
{
    DiagnosticsPackage::Options o = options_;
    o.includeDatabase = includeDatabase();
    return o;
}

void DiagnosticsDialog::accept()
{
    // The options are read before QDialog::accept closes the dialog, and packRequested is emitted
    // only after that, once for each accept.
    const DiagnosticsPackage::Options o = chosenOptions();
    QDialog::accept();
    emit packRequested(o);
}
