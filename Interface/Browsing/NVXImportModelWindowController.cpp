/*
 * Builds the import-options dialog: a wrapped label, the pictures and folder boxes, the subfolder
 * box indented under them, and the base dialog's buttons. The two main boxes form an exclusive
 * button group. When either is toggled on, its handler sets the subfolder box and importModel_ (1
 * or 3), and confirm accepts the dialog and emits that answer.
 */
#include "NVXImportModelWindowController.h"

#include "Localization.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

NVXImportModelWindowController::NVXImportModelWindowController(QWidget *parent)
    : NVXChoiceDialog(parent),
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
    column->addWidget(pictures_);
    column->addWidget(folder_);
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(22, 0, 0, 0);
    indent->addWidget(subfolder_);
    column->addLayout(indent);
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
    // Initial state: pictures chosen, answer 1, subfolder box unticked and disabled.
    choosePictures();
}

void NVXImportModelWindowController::choosePictures()
{
    // setChecked on a box that is already checked emits nothing, so a call from the toggled
    // handler does not recurse.
    pictures_->setChecked(true);
    subfolder_->setChecked(false);
    subfolder_->setEnabled(false);
    importModel_ = kPictures;
}

void NVXImportModelWindowController::chooseFolder()
{
    folder_->setChecked(true);
    // Subfolders are always included: the box shows it and cannot be changed.
    subfolder_->setChecked(true);
    subfolder_->setEnabled(false);
    importModel_ = kFolderWithSubfolders;
}

void NVXImportModelWindowController::confirm()
{
    // The answer is read first, and accept() runs before importModelChosen is emitted.
    const int model = importModel_;
    accept();
    emit importModelChosen(model);
}
