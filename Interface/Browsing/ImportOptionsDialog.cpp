/*
 * Builds the import choice from check boxes that act like radio buttons and keeps importModel_ in
 * step with them. Each box that is ticked calls its choose method. That method sets the boxes that
 * depend on it and records the answer, and confirm() then closes the dialog and signals that
 * answer. Choosing pictures clears and disables the folder's ways, and choosing the folder enables
 * them and starts from subfolders.
 */
#include "ImportOptionsDialog.h"

#include "AccessibleNames.h"
#include "Localization.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ImportOptionsDialog::ImportOptionsDialog(QWidget *parent, bool withAlbumsOption)
    : ChoiceDialog(parent),
      pictures_(new QCheckBox(Localization::text("import_option_checkbox_1"), this)),
      folder_(new QCheckBox(Localization::text("import_option_checkbox_2"), this)),
      subfolder_(new QCheckBox(Localization::text("import_option_checkbox_3"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(8);
    auto *text = new QLabel(Localization::text("import_option"), this);
    text->setWordWrap(true);
    column->addWidget(text);
    AccessibleNames::set(pictures_, "import_option_checkbox_1", "Import_Access_Pictures_Tip");
    AccessibleNames::set(folder_, "import_option_checkbox_2", "Import_Access_Folder_Tip");
    AccessibleNames::set(subfolder_, "import_option_checkbox_3", "Import_Access_Subfolders_Tip");
    column->addWidget(pictures_);
    column->addWidget(folder_);
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(22, 0, 0, 0);
    indent->addWidget(subfolder_);
    column->addLayout(indent);
    // The albums box and its group exist only here: every later use of albums_ either checks it
    // for null or is reached only through the connections made in this block.
    if (withAlbumsOption) {
        albums_ = new QCheckBox(Localization::text("import_option_checkbox_4"), this);
        AccessibleNames::set(albums_, "import_option_checkbox_4", "Import_Access_Albums_Tip");
        auto *albumsIndent = new QHBoxLayout;
        albumsIndent->setContentsMargins(22, 0, 0, 0);
        albumsIndent->addWidget(albums_);
        column->addLayout(albumsIndent);
        // Under the folder option: subfolders or albums, one of the two.
        auto *ways = new QButtonGroup(this);
        ways->setExclusive(true);
        ways->addButton(subfolder_);
        ways->addButton(albums_);
        // Only a box turning on acts; the box the group turns off needs nothing of its own.
        connect(subfolder_, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                chooseSubfolders();
        });
        connect(albums_, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                chooseAlbums();
        });
    }
    column->addSpacing(8);
    column->addWidget(makeButtons());

    // An exclusive group: the chosen option cannot be unticked, only
    // replaced by choosing the other one.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(pictures_);
    group->addButton(folder_);
    connect(pictures_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            choosePictures();
    });
    connect(folder_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chooseFolder();
    });
    // Ticking pictures_ here emits toggled, so the lambda calls choosePictures once more from
    // inside; it repeats the same settings, so nothing changes.
    choosePictures();
}

void ImportOptionsDialog::choosePictures()
{
    pictures_->setChecked(true);
    // The folder's ways mean nothing for chosen pictures: shown unticked.
    for (QCheckBox *box : {subfolder_, albums_}) {
        if (!box)
            continue;
        // The group is made non-exclusive for a moment because an exclusive group refuses to
        // untick its checked box; exclusivity returns right after.
        if (QButtonGroup *group = box->group())
            group->setExclusive(false);
        box->setChecked(false);
        box->setEnabled(false);
        if (QButtonGroup *group = box->group())
            group->setExclusive(true);
    }
    importModel_ = kPictures;
}

void ImportOptionsDialog::chooseFolder()
{
    // Already ticked when reached from the user's click, and the exclusive group has unticked
    // pictures_ by then.
    folder_->setChecked(true);
    if (albums_)
        albums_->setEnabled(true);
    chooseSubfolders();
}

void ImportOptionsDialog::chooseSubfolders()
{
    // Subfolders are always included in the folder option: without the
    // albums option the box shows it and cannot be changed.
    subfolder_->setChecked(true);
    // Enabled only when albums_ exists, so the user can switch from albums back to subfolders.
    subfolder_->setEnabled(albums_ != nullptr);
    importModel_ = kFolderWithSubfolders;
}

void ImportOptionsDialog::chooseAlbums()
{
    // Albums only count under the folder option; ticking the box in any other state records
    // nothing.
    if (!folder_->isChecked())
        return;
    albums_->setChecked(true);
    importModel_ = kFolderAsAlbums;
}

void ImportOptionsDialog::confirm()
{
    // The answer is read before accept() closes the dialog and is signalled after it.
    const int model = importModel_;
    accept();
    emit importModelChosen(model);
}
