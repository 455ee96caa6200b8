#pragma once

#include "ChoiceDialog.h"

class QCheckBox;

// Import options: the chosen pictures (answer 1) or a folder with its
// subfolders (answer 3). The two main boxes act as a choice: the checked one
// cannot be unchecked directly, only replaced by the other; the subfolder box
// is checked and fixed while the folder option is chosen.
//
// Made with `withAlbumsOption`, the folder option offers a second way under
// it: the folder's pictures as albums (answer 4), a choice with the
// subfolder box. Without it (every caller today) that box is not shown.
class ImportOptionsDialog : public ChoiceDialog {
    Q_OBJECT
public:
    static constexpr int kPictures = 1;
    static constexpr int kFolderWithSubfolders = 3;
    static constexpr int kFolderAsAlbums = 4;

    explicit ImportOptionsDialog(QWidget *parent = nullptr, bool withAlbumsOption = false);

    int importModel() const { return importModel_; }
    QCheckBox *picturesBox() const { return pictures_; }
    QCheckBox *folderBox() const { return folder_; }
    QCheckBox *subfolderBox() const { return subfolder_; }
    // Null unless made with the albums option.
    QCheckBox *albumsBox() const { return albums_; }

signals:
    void importModelChosen(int importModel);

protected:
    void confirm() override;

private:
    void choosePictures();
    void chooseFolder();
    void chooseSubfolders();
    void chooseAlbums();

    QCheckBox *pictures_;
    QCheckBox *folder_;
    QCheckBox *subfolder_;
    QCheckBox *albums_ = nullptr;
    int importModel_ = kPictures;
};
