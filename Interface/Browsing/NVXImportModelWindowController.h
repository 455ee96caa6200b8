#pragma once

#include "NVXChoiceDialog.h"

class QCheckBox;

// Import options: the chosen pictures (answer 1) or a folder with its
// subfolders (answer 3). The two main boxes act as a choice: the checked one
// cannot be unchecked directly, only replaced by the other; the subfolder box
// is checked and fixed while the folder option is chosen.
class NVXImportModelWindowController : public NVXChoiceDialog {
    Q_OBJECT
public:
    static constexpr int kPictures = 1;
    static constexpr int kFolderWithSubfolders = 3;

    explicit NVXImportModelWindowController(QWidget *parent = nullptr);

    int importModel() const { return importModel_; }
    QCheckBox *picturesBox() const { return pictures_; }
    QCheckBox *folderBox() const { return folder_; }
    QCheckBox *subfolderBox() const { return subfolder_; }

signals:
    void importModelChosen(int importModel);

protected:
    void confirm() override;

private:
    void choosePictures();
    void chooseFolder();

    QCheckBox *pictures_;
    QCheckBox *folder_;
    QCheckBox *subfolder_;
    int importModel_ = kPictures;
};
