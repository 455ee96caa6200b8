#pragma once

#include "ChoiceDialog.h"
#include "PhotoRow.h"

#include <QList>
#include <QStringList>

#include <memory>

class ListTableHeader;
class PickerRecordModel;
class QLabel;
class QProgressBar;
class QTableView;

// The import picker: the pictures a person chose (or those of a folder and
// its subfolders), each with a 54-pixel preview, name, resolution and size
// and a check mark; OK answers with the checked ones.
//
// The records are prepared on a worker (PickerRecordLoader: size from the
// header, preview decoded scaled, folder listed without following links) and
// reach the window only through queued calls on its thread; the worker
// shares nothing with the window but a closed flag, so the window may close
// (and be deleted) at any moment: the worker stops at its next file and its
// results are dropped. At most PickerRecordLoader::kMaxRecords pictures are
// offered, with a notice when more were chosen. When nothing readable was
// chosen, a notice says so and the picker closes without an answer.
class ImportPicker : public ChoiceDialog {
    Q_OBJECT
public:
    using Records = QList<std::shared_ptr<PhotoRow>>;

    // The files a person chose in a file dialog.
    ImportPicker(const QStringList &paths, QWidget *parent = nullptr);
    ~ImportPicker() override;
    // A folder: its pictures and those of its subfolders.
    static ImportPicker *forFolder(const QString &folder, QWidget *parent = nullptr);

    // The name filter for the file dialog that chooses the pictures: the
    // picture extensions in lower and upper case, then all files (the
    // picker itself tells pictures by their content).
    static QString fileDialogFilter();

    bool isLoading() const { return loading_; }
    // More pictures were chosen than one import takes.
    bool isExceeded() const { return exceeded_; }
    QString countText() const;
    const Records &records() const;
    PickerRecordModel *recordModel() const { return model_; }
    QTableView *tableView() const { return table_; }
    ListTableHeader *tableHeader() const { return header_; }

signals:
    void picturesChosen(const QList<std::shared_ptr<PhotoRow>> &records);
    // Loading ended with this many records offered (0: the picker closes).
    void loadFinished(int recordCount);

protected:
    void confirm() override;

private:
    struct LoadState;
    ImportPicker(const QStringList &paths, const QString &folder, bool fromFolder,
                                    QWidget *parent);
    void startLoading(const QStringList &paths, const QString &folder, bool fromFolder);
    void loadProgressed(int prepared, int total);
    void loadEnded(const Records &records, bool exceeded);
    void updateCountText();

    std::shared_ptr<LoadState> state_;
    PickerRecordModel *model_;
    QTableView *table_;
    ListTableHeader *header_;
    QLabel *count_;
    QProgressBar *progress_;
    bool loading_ = true;
    bool exceeded_ = false;
};
