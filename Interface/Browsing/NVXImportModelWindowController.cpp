#include "NVXImportModelWindowController.h"

#include "Localization.h"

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

    connect(pictures_, &QCheckBox::clicked, this, [this] { choosePictures(); });
    connect(folder_, &QCheckBox::clicked, this, [this] { chooseFolder(); });
    choosePictures();
}

void NVXImportModelWindowController::choosePictures()
{
    pictures_->setChecked(true);
    pictures_->setEnabled(false);
    folder_->setChecked(false);
    folder_->setEnabled(true);
    subfolder_->setChecked(false);
    subfolder_->setEnabled(false);
    importModel_ = kPictures;
}

void NVXImportModelWindowController::chooseFolder()
{
    folder_->setChecked(true);
    folder_->setEnabled(false);
    pictures_->setChecked(false);
    pictures_->setEnabled(true);
    // Subfolders are always included: the box shows it and cannot be changed.
    subfolder_->setChecked(true);
    subfolder_->setEnabled(false);
    importModel_ = kFolderWithSubfolders;
}

void NVXImportModelWindowController::confirm()
{
    const int model = importModel_;
    accept();
    emit importModelChosen(model);
}
