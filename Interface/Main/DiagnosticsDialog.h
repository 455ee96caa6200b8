#pragma once

#include "DiagnosticsPackage.h"

#include <QDialog>

class QCheckBox;
class QLabel;

// Asks before a diagnostics package is made and says what goes into it:
// the log files, the settings file and each device's last sync
// description, plus (only when the person ticks the box, unticked at first)
// the photo-database working copies, which hold names, dates and places.
// A line says that device identifiers are shortened. Accepting emits
// packRequested with the options to pack; the dialog does no work itself.
class DiagnosticsDialog : public QDialog {
    Q_OBJECT
public:
    DiagnosticsDialog(DiagnosticsPackage::Options options, QWidget *parent = nullptr);

    QCheckBox *databaseCheckBox() const { return database_; }
    bool includeDatabase() const;
    // The lines listing what will be packed, as shown.
    QStringList contentLines() const;
    // The options with the person's choice.
    DiagnosticsPackage::Options chosenOptions() const;

    void accept() override;

signals:
    void packRequested(const DiagnosticsPackage::Options &options);

private:
    DiagnosticsPackage::Options options_;
    QLabel *contents_;
    QCheckBox *database_;
};
