#pragma once

#include "ChoiceDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Export options of the device overview: which categories (Camera Roll,
// Photo Library, Photo Stream, each with its picture count; an empty one
// cannot be chosen) and which folder. The folder chosen last is kept in the
// property list "NVXExportPath.plist" of the application's support folder
// (key "OutputPath") and offered again. Only an existing folder this user
// can write into is accepted.
class ExportOptionsDialog : public ChoiceDialog {
    Q_OBJECT
public:
    ExportOptionsDialog(int libCount, int strCount, int carCount, QWidget *parent = nullptr);

    // The settings file and its key.
    static QString exportPathFile();
    static QString savedOutputPath();
    // Writes the folder into the settings file atomically; false on failure.
    static bool saveOutputPath(const QString &folder);
    // The reason `folder` cannot take an export (localized); empty when it can.
    static QString problemWithFolder(const QString &folder);

    QString outputPath() const { return outputPath_; }
    // Shows and keeps `folder` as the export folder and saves it (what the
    // browse button does with the chosen folder).
    void setOutputPath(const QString &folder);

    QCheckBox *carBox() const { return car_; }
    QCheckBox *libBox() const { return lib_; }
    QCheckBox *strBox() const { return str_; }
    QPushButton *browseButton() const { return browse_; }
    QLabel *folderLabel() const { return folder_; }

signals:
    void exportChosen(const QString &outputPath, bool carExport, bool libExport, bool strExport);

protected:
    void confirm() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static const char *folderProblemKey(const QString &folder);
    void browse();
    void showFolder();

    QCheckBox *car_;
    QCheckBox *lib_;
    QCheckBox *str_;
    QLabel *folder_;
    QPushButton *browse_;
    QString outputPath_;
};
