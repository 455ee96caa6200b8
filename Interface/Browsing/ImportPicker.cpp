/*
 * Lists pictures for import in a checkable table while a worker on a lane shared by all pickers
 * prepares their records. startLoading hands the paths or the folder to the worker, which posts
 * throttled progress to loadProgressed and the finished list to loadEnded. The only state both
 * sides touch is the closed flag, which is set when the dialog finishes or is destroyed. Once
 * loading ends, check changes update the count text and the header's box, and confirm() answers
 * with the checked records.
 */
#include "ImportPicker.h"

#include "AccessibleNames.h"
#include "Localization.h"
#include "ListTableHeader.h"
#include "PickerRecordLoader.h"
#include "PickerRecordModel.h"
#include "WorkerLane.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <atomic>

// What the worker shares with the window: whether it was closed (the worker
// stops at its next file, and nothing more reaches the window).
struct ImportPicker::LoadState {
    // Set on the window's thread and read on the worker, hence atomic; held through shared_ptr so
    // the worker's copy outlives the picker.
    std::atomic_bool closed{false};
};

namespace {

// The pickers' worker threads (at most three pickers prepare at once). The
// lane ends with the application object, waiting for the work still running.
WorkerLane &pickerLane()
{
    // A QObject child of the application, so the lane is destroyed when the application object
    // deletes its children.
    struct Holder : QObject {
        using QObject::QObject;
        WorkerLane lane{3};
    };
    // Made once on first use; qApp must already exist by then.
    static Holder *holder = new Holder(qApp);
    return holder->lane;
}

// Least time between two progress updates of the count text.
constexpr qint64 kProgressIntervalMs = 50;

} // namespace

ImportPicker::ImportPicker(const QStringList &paths, QWidget *parent)
    : ImportPicker(paths, QString(), false, parent)
{
}

ImportPicker *ImportPicker::forFolder(const QString &folder, QWidget *parent)
{
    // Uses the private constructor with fromFolder true; the folder is listed on the worker.
    return new ImportPicker(QStringList(), folder, true, parent);
}

ImportPicker::ImportPicker(const QStringList &paths, const QString &folder,
                                                                 bool fromFolder, QWidget *parent)
    : ChoiceDialog(parent), state_(std::make_shared<LoadState>()), model_(new PickerRecordModel(this)),
      table_(new QTableView(this)), header_(new ListTableHeader(table_)), count_(new QLabel(this)),
      progress_(new QProgressBar(this))
{
    resize(640, 480);

    table_->setHorizontalHeader(header_);
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::StrongFocus);
    AccessibleNames::set(table_, "Picker_Access_List", "Picker_Access_List_Tip");
    // Row height and image column width derive from the preview side, with 6 pixels of row padding
    // and 30 of column padding.
    table_->setIconSize(QSize(PickerRecordLoader::kPreviewSide, PickerRecordLoader::kPreviewSide));
    table_->verticalHeader()->setDefaultSectionSize(PickerRecordLoader::kPreviewSide + 6);
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setSectionResizeMode(PickerRecordModel::NameColumn, QHeaderView::Stretch);
    table_->setColumnWidth(PickerRecordModel::CheckColumn, 44);
    table_->setColumnWidth(PickerRecordModel::ImageColumn, PickerRecordLoader::kPreviewSide + 30);
    table_->setColumnWidth(PickerRecordModel::ResolutionColumn, 110);
    table_->setColumnWidth(PickerRecordModel::SizeColumn, 90);
    header_->changeAllCheckBoxStatus(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(8);
    column->addWidget(table_, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(160);
    // A range of 0 to 0 shows a busy bar until the first progress call sets a real range.
    progress_->setRange(0, 0);
    bottom->addWidget(progress_);
    bottom->addWidget(makeButtons());
    column->addLayout(bottom);
    okButton()->setEnabled(false);

    // Ctrl+A ticks every row, like the header's box.
    auto *selectAll = new QShortcut(QKeySequence::SelectAll, this);
    connect(selectAll, &QShortcut::activated, this, [this] {
        // Ignored while loading; the model only gets rows in loadEnded.
        if (!loading_)
            model_->setAllChecked(true);
    });
    connect(header_, &ListTableHeader::checkAll, this, [this] { model_->setAllChecked(true); });
    connect(header_, &ListTableHeader::unCheckAll, this, [this] { model_->setAllChecked(false); });
    connect(model_, &PickerRecordModel::checksChanged, this, [this] {
        // After loading, the header box is ticked only when every row is checked, and is unticked
        // for an empty table.
        if (loading_)
            return;
        updateCountText();
        header_->changeAllCheckBoxStatus(model_->rowCount() > 0 && model_->checkedCount() == model_->rowCount());
    });
    // Closing in any way stops the worker at its next file.
    connect(this, &QDialog::finished, this, [this] { state_->closed = true; });

    count_->setText(fromFolder ? Localization::text("Picker_Listing_Folder")
                               : Localization::text("MSG_COM_Preparing_Data").arg(0).arg(paths.size()));
    startLoading(paths, folder, fromFolder);
}

ImportPicker::~ImportPicker()
{
    // Covers deletion without the dialog finishing, so the worker still stops at its next file.
    state_->closed = true;
}

QString ImportPicker::fileDialogFilter()
{
    // File dialogs match names case-sensitively on Linux: each letter of an
    // extension is a choice of both cases ("*.[jJ][pP][gG]"), so ".Jpg"
    // shows as well as ".jpg" and ".JPG".
    QStringList patterns;
    for (const QString &extension : PickerRecordLoader::pictureExtensions()) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        patterns << pattern;
    }
    // Qt separates filters with ";;": the pictures filter comes first, then all files.
    return Localization::text("Picker_Filter_Pictures") + QStringLiteral(" (") + patterns.join(u' ')
           + QStringLiteral(");;") + Localization::text("Picker_Filter_All") + QStringLiteral(" (*)");
}

QString ImportPicker::countText() const
{
    return count_->text();
}

const ImportPicker::Records &ImportPicker::records() const
{
    return model_->records();
}

void ImportPicker::startLoading(const QStringList &paths, const QString &folder,
                                                   bool fromFolder)
{
    // The worker captures copies of the state pointer, the paths and the folder, never a member;
    // the window pointer is used only inside posted calls.
    const std::shared_ptr<LoadState> state = state_;
    // Previews as sharp as the screen the picker opens on.
    const qreal pixelRatio = devicePixelRatioF();
    // The window is used only in the calls posted back, which run on its
    // thread and only while it lives and is open.
    ImportPicker *const window = this;
    // The last function reports whether the work is still wanted: true until the picker is closed.
    pickerLane().runLinked(
        this,
        [state, window, paths, folder, fromFolder, pixelRatio](const WorkerLane::OwnerLink &back) {
            QStringList files = paths;
            bool exceeded = false;
            if (fromFolder) {
                // The closed flag lets a long listing stop early, and a listing cut short counts
                // as exceeded.
                const PickerRecordLoader::Listing listing = PickerRecordLoader::listFolder(folder, &state->closed);
                files = listing.files;
                exceeded = listing.truncated;
            }
            const int total = int(files.size());
            Records records;
            QElapsedTimer sinceUpdate;
            sinceUpdate.start();
            for (int i = 0; i < total; ++i) {
                // Returns without posting anything, so a closed picker gets no more calls.
                if (state->closed.load())
                    return;
                // Checked before each file: with kMaxRecords records prepared and files still
                // left, loading stops and reports exceeded; exactly kMaxRecords files end
                // normally.
                if (records.size() >= PickerRecordLoader::kMaxRecords) {
                    exceeded = true;
                    break;
                }
                // Files for which prepareRecord gives no record are skipped, so prepared can end
                // below total.
                if (auto record = PickerRecordLoader::prepareRecord(files[i], pixelRatio))
                    records.append(std::move(record));
                // At most one progress call per 50 milliseconds, about twenty a second on a fast
                // load, rather than one per file.
                if (sinceUpdate.elapsed() >= kProgressIntervalMs) {
                    sinceUpdate.restart();
                    const int prepared = int(records.size());
                    back.post([window, prepared, total] { window->loadProgressed(prepared, total); });
                }
            }
            back.post([window, records, exceeded] { window->loadEnded(records, exceeded); });
        },
        [state] { return !state->closed.load(); });
}

void ImportPicker::loadProgressed(int prepared, int total)
{
    // Progress arriving after loadEnded is ignored, so it cannot overwrite the final count text.
    if (!loading_)
        return;
    // The first update turns the busy bar into a real one: 12 of 40 prepared fills 30 percent.
    progress_->setRange(0, total);
    progress_->setValue(prepared);
    count_->setText(Localization::text("MSG_COM_Preparing_Data").arg(prepared).arg(total));
}

void ImportPicker::loadEnded(const Records &records, bool exceeded)
{
    // Cleared before the model is filled, so the checksChanged handler and Ctrl+A act from here
    // on.
    loading_ = false;
    exceeded_ = exceeded;
    progress_->hide();
    model_->setRecords(records);
    header_->changeAllCheckBoxStatus(!records.isEmpty());
    okButton()->setEnabled(!records.isEmpty());
    updateCountText();
    emit loadFinished(int(records.size()));
    // loadFinished has already reported 0 by the time the picker is rejected, and rejecting
    // finishes the dialog, which sets the closed flag.
    if (records.isEmpty()) {
        // The notice outlives the picker: it belongs to the picker's parent.
        showNotice("MSG_Function_Name_Prompt_Import", "AlbumNameView_Importalbum_notFound", true);
        reject();
        return;
    }
    if (exceeded)
        showNotice("MSG_Function_Name_Prompt_Import", "MSG_COM_Transfer_Info");
}

void ImportPicker::updateCountText()
{
    const int checked = model_->checkedCount();
    count_->setText(checked > 0 ? Localization::text("MSG_COM_Prepared_Data").arg(checked)
                                : Localization::text("MSG_COM_Prepared_Zore_Data"));
}

void ImportPicker::confirm()
{
    // The OK button is disabled while loading, and confirm() checks again for itself.
    if (loading_)
        return;
    const Records chosen = model_->checkedRecords();
    // With no row checked, the picker stays open after the notice.
    if (chosen.isEmpty()) {
        showNotice("MSG_Function_Name_Prompt_Import", "MSG_COM_No_Item_Selected");
        return;
    }
    accept();
    emit picturesChosen(chosen);
}
