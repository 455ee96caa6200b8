/*
 * Lets the user pick which of three categories to export and an output folder. Each category box
 * shows its count and is disabled when the count is zero. The folder is read from a property-list
 * file at construction, written back whenever a folder is chosen through browse(), and shown
 * elided in the middle. confirm() shows a notice if no enabled box is checked or if
 * folderProblemKey() rejects the folder. Otherwise it accepts and emits exportChosen() with the
 * folder and the three flags.
 */
#include "ExportOptionsDialog.h"

#include "AccessibleNames.h"
#include "AppFolders.h"
#include "Localization.h"
#include "LogManager.h"
#include "ProductInfo.h"
#include "PropertyList.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

const QString kOutputPathKey = QStringLiteral("OutputPath");

QCheckBox *categoryBox(const char *key, int count, QWidget *parent)
{
    // The text's %1 is filled with the count; a zero count disables the box so the category cannot
    // be chosen.
    auto *box = new QCheckBox(Localization::text(key).arg(count), parent);
    AccessibleNames::set(box, box->text(), Localization::text("Export_Access_Category_Tip"));
    box->setEnabled(count > 0);
    return box;
}

} // namespace

// The counts arrive as library, stream, camera roll, but the boxes are listed camera roll,
// library, stream.
ExportOptionsDialog::ExportOptionsDialog(int libCount, int strCount, int carCount,
                                                               QWidget *parent)
    : ChoiceDialog(parent),
      car_(categoryBox("export_option_checkbox_1", carCount, this)),
      lib_(categoryBox("export_option_checkbox_2", libCount, this)),
      str_(categoryBox("export_option_checkbox_3", strCount, this)),
      folder_(new QLabel(this)),
      browse_(new QPushButton(Localization::text("export_option_browse"), this)),
      outputPath_(savedOutputPath())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(8);
    column->addWidget(new QLabel(Localization::text("export_option"), this));
    auto *boxes = new QVBoxLayout;
    boxes->setContentsMargins(12, 0, 0, 0);
    boxes->addWidget(car_);
    boxes->addWidget(lib_);
    boxes->addWidget(str_);
    column->addLayout(boxes);
    column->addSpacing(6);
    column->addWidget(new QLabel(Localization::text("export_option_output"), this));
    auto *folderRow = new QHBoxLayout;
    folder_->setMinimumWidth(280);
    folder_->setFrameShape(QFrame::StyledPanel);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AccessibleNames::set(folder_, "export_option_output", "Export_Access_Folder_Tip");
    AccessibleNames::set(browse_, "export_option_browse", "Export_Access_Browse_Tip");
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    column->addLayout(folderRow);
    column->addSpacing(8);
    column->addWidget(makeButtons());

    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    showFolder();
}

QString ExportOptionsDialog::exportPathFile()
{
    return AppFolders::resourcePath(QStringLiteral("NVXExportPath"), QStringLiteral("plist"));
}

QString ExportOptionsDialog::savedOutputPath()
{
    const QString file = exportPathFile();
    // With no resource path there is no saved folder, and the result is an empty string.
    if (file.isEmpty())
        return {};
    return PropertyList::readFile(file).toMap().value(kOutputPathKey).toString();
}

bool ExportOptionsDialog::saveOutputPath(const QString &folder)
{
    const QString file = exportPathFile();
    // An empty file path counts as a failed save; the result is logged either way.
    bool ok = !file.isEmpty();
    if (ok) {
        // Other keys of the file are kept; a missing or broken file starts over.
        QVariantMap settings = PropertyList::readFile(file).toMap();
        settings.insert(kOutputPathKey, folder);
        ok = PropertyList::writeFile(file, settings, PropertyList::Format::Xml);
    }
    LogManager::singleton().writeInfoLog(QStringLiteral("Saving the export folder: %1")
                                                .arg(ok ? QStringLiteral("success!") : QStringLiteral("fail!")));
    return ok;
}

const char *ExportOptionsDialog::folderProblemKey(const QString &folder)
{
    if (folder.isEmpty())
        return "export_option_no_folder";
    const QFileInfo info(folder);
    // A path with an embedded NUL is reported as missing, since the system would cut the path at
    // that character.
    if (folder.contains(QChar(0)) || !info.exists() || !info.isDir())
        return "export_option_folder_missing";
    // access() asks the system with this process's rights, which also
    // covers access lists and read-only mounts that permission bits miss.
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return "export_option_folder_unwritable";
    // A null key means the folder is usable.
    return nullptr;
}

QString ExportOptionsDialog::problemWithFolder(const QString &folder)
{
    const char *key = folderProblemKey(folder);
    // Returns an empty string when the folder is usable.
    return key ? Localization::text(key) : QString();
}

void ExportOptionsDialog::setOutputPath(const QString &folder)
{
    outputPath_ = folder;
    showFolder();
    // The folder is shown before it is saved, and a failed save is only logged, so the dialog
    // still uses the new folder.
    saveOutputPath(folder);
}

void ExportOptionsDialog::showFolder()
{
    const QString shown = QDir::toNativeSeparators(outputPath_);
    folder_->setToolTip(shown);
    // The room is the label's inner width less 8, but never under 40 pixels. Before layout the
    // label may be narrow, which is why resizeEvent() elides again.
    const int room = std::max(40, folder_->contentsRect().width() - 8);
    folder_->setText(folder_->fontMetrics().elidedText(shown, Qt::ElideMiddle, room));
}

void ExportOptionsDialog::resizeEvent(QResizeEvent *event)
{
    ChoiceDialog::resizeEvent(event);
    showFolder();
}

void ExportOptionsDialog::browse()
{
    // The folder shown here, else the last export folder (or Pictures).
    using Purpose = ProductInfo::FolderPurpose;
    // The current folder is used only while it still exists as a directory.
    const QString start = !outputPath_.isEmpty() && QFileInfo(outputPath_).isDir()
                              ? outputPath_
                              : ProductInfo::singleton().startFolder(Purpose::Export);
    auto *dialog = new QFileDialog(this, Localization::text("export_option_output"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty selection is ignored. A chosen folder is remembered under the same Export purpose
    // that startFolder() is asked with above.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (!folder.isEmpty()) {
            ProductInfo::singleton().rememberFolder(ProductInfo::FolderPurpose::Export, folder);
            setOutputPath(folder);
        }
    });
    // open() returns at once; the choice arrives later through fileSelected.
    dialog->open();
}

void ExportOptionsDialog::confirm()
{
    // A disabled box counts as unchecked even if its check mark is set.
    const bool car = car_->isEnabled() && car_->isChecked();
    const bool lib = lib_->isEnabled() && lib_->isChecked();
    const bool str = str_->isEnabled() && str_->isChecked();
    if (!car && !lib && !str) {
        showNotice("MSG_Function_Name_Prompt_Export", "MSG_COM_No_Item_Selected");
        return;
    }
    // Checked now, not when the folder was chosen: it may have gone since.
    if (const char *problem = folderProblemKey(outputPath_)) {
        showNotice("MSG_Function_Name_Prompt_Export", problem);
        return;
    }
    const QString folder = outputPath_;
    // The folder is copied before accept(). The deletion requested by WA_DeleteOnClose is
    // deferred, so the emit still runs on this object.
    accept();
    emit exportChosen(folder, car, lib, str);
}
