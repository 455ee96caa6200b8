/*
 * Runs the main window's edits on the connected device: exports of pictures, albums or categories,
 * Camera Roll deletion, imports, deletion of pictures or albums, new and renamed albums, and
 * adding pictures to albums. Each flow checks canStart or the feedback state, then asks through
 * one of the std::function hooks set in installDefaultHooks. Each hook opens a dialog that answers
 * through a callback, and the callback re-checks the captured session with isCurrent before it
 * does anything. Device work runs in one feedback window at a time, held in feedback_, while
 * question_ tracks the latest dialog so that closeQuestion can dismiss it. After a device edit,
 * afterEdit waits for the job's worker, reports the outcome and rereads the device.
 */
#include "PictureEditFlows.h"

#include "AccessibleNames.h"
#include "OperationEvents.h"
#include "DeviceSession.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "DeviceRecord.h"
#include "CameraRollDeletionWindow.h"
#include "PhotoBrowser.h"
#include "ExportOptionsDialog.h"
#include "ExportRequest.h"
#include "LogManager.h"
#include "MainWindow.h"
#include "TransferProgressWindow.h"
#include "ProductInfo.h"
#include "TransferResultDetailWindow.h"
#include "TransferResultWindow.h"
#include "TransferResult.h"
#include "TransferRecordSource.h"
#include "EditWaitWindow.h"
#include "AddToAlbumDialog.h"
#include "ImportPicker.h"
#include "ImportOptionsDialog.h"
#include "AlbumNameDialog.h"
#include "JobFeedback.h"
#include "LibraryEdits.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace {

using Purpose = ProductInfo::FolderPurpose;

// How long at most a finished window's operation is given for its worker
// to end before the device is read again.
constexpr int kWorkerWaitMs = 60000;

} // namespace

// The flows are owned by the main window through the QObject parent. The hooks are installed at
// once, so every flow can call them from the start.
PictureEditFlows::PictureEditFlows(MainWindow *window) : QObject(window), window_(window)
{
    installDefaultHooks();
}

PictureEditFlows::~PictureEditFlows() = default;

void PictureEditFlows::installDefaultHooks()
{
    chooseFolder_ = [this](QWidget *parent, std::function<void(const QString &)> chosen) {
        // The dialog opens without a nested loop and deletes itself on close. Only fileSelected
        // calls back, so a cancelled dialog calls nothing.
        auto *dialog = new QFileDialog(parent, Localization::text("MSG_Function_Name_Prompt_Export"),
                                       ProductInfo::singleton().startFolder(Purpose::Export));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString &folder) {
            // The folder is remembered before the callback runs, so the next export starts there
            // even if the export itself is refused.
            ProductInfo::singleton().rememberFolder(Purpose::Export, folder);
            chosen(folder);
        });
        question_ = dialog;
        dialog->open();
    };
    confirm_ = [this](QWidget *parent, const QString &question, std::function<void()> yes) {
        auto *box = new QMessageBox(QMessageBox::Question, ProductInfo::singleton().getProductTitle(), question,
                                    QMessageBox::Ok | QMessageBox::Cancel, parent);
        box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
        box->button(QMessageBox::Cancel)->setText(Localization::text("MSG_COM_Confirm_Cancel"));
        AccessibleNames::nameButtons(box);
        // With Cancel as the default, Enter alone does not confirm. yes runs only for Ok; closing
        // the box any other way runs nothing.
        box->setDefaultButton(QMessageBox::Cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [yes](int result) {
            if (result == QMessageBox::Ok)
                yes();
        });
        question_ = box;
        box->open();
    };
    installDialogHooks();
}

FeedbackWindow *PictureEditFlows::feedbackWindow() const
{
    return feedback_;
}

void PictureEditFlows::closeQuestion()
{
    // Closes only the latest dialog held in question_.
    if (question_)
        question_->close();
}


bool PictureEditFlows::isCurrent(const QPointer<DeviceSession> &session) const
{
    // A flow that captured an older session, or one whose device has left, stops here when its
    // answer comes in.
    return session && session == window_->session() && !session->hasLeft();
}

bool PictureEditFlows::canStart() const
{
    // One edit at a time, on a loaded device whose lists are not changing.
    // (The Import of the overview may come while no browser is shown.)
    const PhotoBrowser *b = browser();
    // A browser update blocks new edits only when a browser exists.
    return isCurrent(window_->session()) && !feedback_ && (!b || !b->isUpdating());
}

PhotoBrowser *PictureEditFlows::browser() const
{
    return window_->browser();
}

ReleaseFamily PictureEditFlows::family() const
{
    const DeviceSession *s = window_->session();
    // Without a session the family is asked for a null record.
    return LibraryEdits::familyOf(s ? s->record() : nullptr);
}

bool PictureEditFlows::refusesChanges(const char *titleKey)
{
    // A device this program may only read (a real one): the change is
    // refused before any question, not after the person chose what to change.
    const DeviceSession *session = window_->session();
    const DeviceRecordPtr record = session ? session->record() : nullptr;
    // No session, no record or no device handle does not refuse the change; only a handle that
    // rejects writes does.
    if (!record || !record->deviceHandle() || record->deviceHandle()->acceptsWrites())
        return false;
    alert(titleKey, Localization::text("NVXEdit_Read_Only_Device"));
    return true;
}

void PictureEditFlows::alert(const char *messageKey, const QString &informative)
{
    window_->showAlert(Localization::text(messageKey), informative);
}

void PictureEditFlows::openFeedback(FeedbackWindow *window)
{
    // Not run in a nested event loop: a departure closes the window (it
    // listens for that itself) while nothing waits for it on the stack.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // feedback_ is set before open, so canStart refuses a second edit while this window exists.
    feedback_ = window;
    emit feedbackBusy(true);
    // A window that follows this one (a result window) keeps it busy.
    connect(window, &QDialog::finished, this, [this] {
        // Deferred by one event-loop turn, so a window opened from a finished handler (a result
        // window) is already in feedback_ when busy is worked out again.
        QTimer::singleShot(0, this, [this] { emit feedbackBusy(feedback_ && !feedback_->hasEnded()); });
    });
    window->open();
}

void PictureEditFlows::showTransferResult(const TransferJob &job)
{
    // No result window is shown while another feedback window is still held.
    if (feedback_)
        return;
    const TransferRecordSource source(*job.result());
    openFeedback(new TransferResultWindow(source, window_));
}

// ---- Export -------------------------------------------------------------------

void PictureEditFlows::exportPhotos(const QList<PhotoRecordPtr> &photos)
{
    // Unlike the edits this does not use canStart: only a running feedback window, a stale session
    // or an empty selection stops it, so a browser update does not block an export.
    if (photos.isEmpty() || !isCurrent(window_->session()) || feedback_)
        return;
    runExport(ExportRequest::library(PhotoArray(photos)));
}

void PictureEditFlows::exportAlbums(const QList<int> &albumKeys)
{
    if (!canStart() || !browser())
        return;
    if (albumKeys.isEmpty()) {
        alert("MSG_Function_Name_Prompt_Export", Localization::text("MSG_COM_No_Item_Selected"));
        return;
    }
    // One folder per album, in the order of the cards: the request keeps
    // the order and makes each title one safe folder name of its own, so
    // equal titles or titles such as "Flag" never mix albums.
    ExportRequest request = ExportRequest::albums();
    for (int key : albumKeys) {
        const PhotoRecordPtr album = browser()->albumRecord(key);
        const PhotoList photos = browser()->albumPhotos(key);
        // Unknown albums and albums with no pictures are skipped. For example, keys {12, 40} where
        // 40 is empty export only album 12.
        if (!album || !photos || photos->isEmpty())
            continue;
        request.addAlbum(album->albumTitle, *photos);
    }
    // Only empty albums: nothing to copy, nothing to say.
    if (request.photoCount() == 0)
        return;
    runExport(request);
}

void PictureEditFlows::runExport(const ExportRequest &request)
{
    const QPointer<DeviceSession> session = window_->session();
    // The session is captured now, so a folder chosen after the device changed is refused in
    // startExport.
    chooseFolder_(window_, [this, session, request](const QString &folder) {
        startExport(session, request, folder);
    });
}

void PictureEditFlows::startExport(const QPointer<DeviceSession> &session, const ExportRequest &request,
                                   const QString &folder)
{
    // An empty folder, a stale session or a feedback window opened meanwhile ends the export
    // without any message.
    if (!isCurrent(session) || folder.isEmpty() || feedback_)
        return;
    const DeviceRecordPtr record = session->record();
    auto operation = ExportJob::make(request, folder, record);
    auto *window = new TransferProgressWindow(JobFeedback::of(operation, session),
                                                   DeviceRecord::pictureKind(record), 5, window_);
    // The window runs once, whatever code it ends with.
    connect(window, &QDialog::finished, this, [this, session, operation](int code) {
        // The result window follows an export that ended, not one the
        // person cancelled or whose device left.
        if (code == FeedbackWindow::Finished)
            QTimer::singleShot(0, this, [this, session, operation] {
                if (isCurrent(session))
                    showTransferResult(*operation);
            });
    });
    openFeedback(window);
}

ExportRequest PictureEditFlows::categoryExport(const DeviceLists &lists, bool cameraRoll, bool photoLibrary,
                                                  bool photoStream)
{
    // The folder names are the categories' own; an empty category makes no
    // folder.
    ExportRequest request = ExportRequest::albums();
    // The folders follow this fixed order whatever the dialog's order of choices. For example, a
    // chosen but empty Camera Roll and a chosen Photo Library with 40 pictures give one folder,
    // Photo Library, and a photoCount of 40.
    const std::tuple<bool, PhotoList, const char *> categories[] = {
        {cameraRoll, lists.cameraRoll, "Camera Roll"},
        {photoLibrary, lists.photoLibrary, "Photo Library"},
        {photoStream, lists.photoStream, "Photo Stream"},
    };
    for (const auto &[chosen, list, folder] : categories)
        if (chosen && list && !list->isEmpty())
            request.addAlbum(QString::fromLatin1(folder), *list);
    return request;
}

void PictureEditFlows::exportCategories()
{
    // Refused while any other question dialog is open.
    if (!canStart() || question_)
        return;
    const DeviceLists &lists = window_->session()->lists();
    auto count = [](const PhotoList &list) { return list ? int(list->size()) : 0; };
    // The counts go to the dialog in the order library, stream, camera roll.
    auto *dialog = new ExportOptionsDialog(count(lists.photoLibrary), count(lists.photoStream),
                                                      count(lists.cameraRoll), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<DeviceSession> session = window_->session();
    connect(dialog, &ExportOptionsDialog::exportChosen, this,
            [this, session](const QString &folder, bool car, bool lib, bool str) {
                // The choice is logged before the session check, so a refused export is logged
                // too.
                LogManager::singleton().writeInfoLog(
                    QStringLiteral("Export of categories: Camera Roll %1, Photo Library %2, Photo Stream %3")
                        .arg(int(car))
                        .arg(int(lib))
                        .arg(int(str)));
                // The lists of now: the device may have changed (or left)
                // while the dialog was open.
                if (!isCurrent(session))
                    return;
                const ExportRequest request = categoryExport(session->lists(), car, lib, str);
                if (request.photoCount() == 0)
                    return;
                startExport(session, request, folder);
            });
    question_ = dialog;
    dialog->open();
}

// ---- Camera Roll deletion ------------------------------------------------------

void PictureEditFlows::deleteCameraRollPhotos(const QList<PhotoRecordPtr> &photos)
{
    // Like exportPhotos, this is stopped only by an empty selection, a stale session or an open
    // feedback window.
    if (photos.isEmpty() || !isCurrent(window_->session()) || feedback_)
        return;
    // One picture gets the singular question; more get the plural one with the count inserted.
    const QString question = photos.size() == 1
                                 ? Localization::text("MSG_COM_Confirm_Remove_Item_Single")
                                 : Localization::text("MSG_COM_Confirm_Remove_Item").arg(photos.size());
    const QPointer<DeviceSession> session = window_->session();
    confirm_(window_, question, [this, session, photos] {
        // Checked again, because the device may have left, or another window opened, while the
        // question was open.
        if (!isCurrent(session) || feedback_)
            return;
        // Each picture by its folder and name: names repeat across the
        // device's camera folders.
        QStringList paths;
        for (const PhotoRecordPtr &p : photos)
            paths.append(p->photoPath + QLatin1Char('/') + p->photoName);
        auto deleter = CameraRollDeleter::initWithArray(paths, session->record());
        auto *window = new CameraRollDeletionWindow(JobFeedback::of(deleter), window_);
        connect(window, &QDialog::finished, this, [this, session, deleter, photos] {
            if (!isCurrent(session))
                return;
            // Only the pictures the deleter reports as deleted leave the model. For example, five
            // asked and three deleted give three in gone; none deleted, or no browser, leaves the
            // model unchanged.
            const QStringList deletedPaths = deleter->deletedItems();
            const QSet<QString> deleted(deletedPaths.cbegin(), deletedPaths.cend());
            PhotoList gone = makePhotoList();
            for (const PhotoRecordPtr &p : photos)
                if (deleted.contains(p->photoPath + QLatin1Char('/') + p->photoName))
                    gone->append(p);
            if (gone->isEmpty() || !browser())
                return;
            browser()->applyUpdate(
                [gone](PhotoLibrary &service) {
                    service.deleteChangePhotoData(gone, -1, {}, QStringLiteral("photoLibOrCameraDelete"));
                },
                DeviceSession::Change::CameraRoll);
        });
        openFeedback(window);
    });
}

// ---- Running an edit -------------------------------------------------------------

void PictureEditFlows::runImport(ImportRequest request)
{
    const QPointer<DeviceSession> session = window_->session();
    if (!session)
        return;
    // The job is built for the session's device record at this moment.
    const TransferJob::Ptr operation = ImportJob::make(std::move(request), session->record());
    auto *window = new TransferProgressWindow(JobFeedback::of(operation, session), 5,
                                                   DeviceRecord::pictureKind(operation->deviceRecord()), window_);
    connect(window, &QDialog::finished, this,
            [this, session, operation](int code) { afterEdit(session, operation, code, true); });
    openFeedback(window);
}

void PictureEditFlows::runEdit(LibraryEdit edit)
{
    const QPointer<DeviceSession> session = window_->session();
    if (!session)
        return;
    const TransferJob::Ptr operation = LibraryEditJob::make(std::move(edit), session->record());
    auto *window = new EditWaitWindow(JobFeedback::of(operation, session), window_);
    connect(window, &QDialog::finished, this,
            [this, session, operation](int code) { afterEdit(session, operation, code, false); });
    openFeedback(window);
}

void PictureEditFlows::afterEdit(const QPointer<DeviceSession> &session, const TransferJob::Ptr &operation, int code,
                                 bool transfer)
{
    // A departure: nothing is shown and nothing is read for that device.
    if (code == FeedbackWindow::DeviceLeft || !isCurrent(session))
        return;
    // The window may end before the worker (a second cancel ends the sync
    // at once): the outcome and the device's state are known when the
    // worker has ended. Its announcement concludes the edit, at the latest
    // after kWorkerWaitMs; nothing waits here.
    struct Wait {
        QMetaObject::Connection ended;
        QPointer<QTimer> limit;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    auto conclude = [this, wait, session, operation, code, transfer] {
        // workerEnded, the time limit and the direct call below can each reach conclude. done
        // makes the first of them the only one that runs.
        if (wait->done)
            return;
        wait->done = true;
        // Drops the connection and the timer, and with them their hold on
        // the operation.
        QObject::disconnect(wait->ended);
        // The timer is deleted later rather than at once, because conclude may be running from
        // that timer's own timeout.
        if (wait->limit)
            wait->limit->deleteLater();
        if (!isCurrent(session))
            return;
        const TransferJob::Outcome outcome = operation->outcome();
        // A transfer the window reports as cancelled gets no result window, though its failure
        // alert and reload still follow.
        if (transfer && code != FeedbackWindow::Cancelled)
            showTransferResult(*operation);
        if (outcome != TransferJob::Outcome::Applied) {
            QString why = operation->outcomeReason();
            // A cancel reported by the job or by the window shows the cancelled text; any other
            // failure with an empty reason shows the unknown-failure text. For example, a window
            // Finished with outcome Failed and no reason alerts NVXEdit_Failed_Unknown.
            if (outcome == TransferJob::Outcome::Cancelled || code == FeedbackWindow::Cancelled)
                why = Localization::text("NVXEdit_Cancelled");
            else if (why.isEmpty())
                why = Localization::text("NVXEdit_Failed_Unknown");
            alert("NVXEdit_Failed", why);
        }
        // Whatever the outcome, show what the device holds now.
        reloadFromDevice(session);
        emit editEnded();
    };
    // Queued, so conclude runs in this object's thread even when the worker announces from its own
    // thread.
    wait->ended = connect(operation->events(), &OperationEvents::workerEnded, this, conclude, Qt::QueuedConnection);
    wait->limit = new QTimer(this);
    wait->limit->setSingleShot(true);
    connect(wait->limit, &QTimer::timeout, this, conclude);
    // At most kWorkerWaitMs, 60 seconds, before the edit is concluded without the worker's
    // announcement.
    wait->limit->start(kWorkerWaitMs);
    // The worker may have ended already (its announcement then comes too
    // and finds the edit concluded). Later, not here: the window that just
    // ended is still the open feedback window.
    if (!operation->isRunning())
        QMetaObject::invokeMethod(this, conclude, Qt::QueuedConnection);
}

void PictureEditFlows::reloadFromDevice(const QPointer<DeviceSession> &session)
{
    if (!isCurrent(session))
        return;
    // A full reread of every category with album key 0.
    auto reread = [](PhotoLibrary &service) { service.refresh(PhotoLibrary::RefreshKind::Everything, 0); };
    // Through the browser, so it is disabled until the new lists arrive. With no browser shown,
    // the session is updated directly.
    if (browser())
        browser()->applyUpdate(reread, DeviceSession::Change::Everything);
    else
        session->update(reread, DeviceSession::Change::Everything);
}

void PictureEditFlows::applyModelChange(std::function<void(PhotoLibrary &)> change)
{
    // A model-only change: without a browser, or for a stale session, nothing happens.
    if (browser() && isCurrent(window_->session()))
        browser()->applyUpdate(std::move(change), DeviceSession::Change::Albums);
}

// ---- Imports -------------------------------------------------------------------------

void PictureEditFlows::importPictures(const PhotoRecordPtr &album)
{
    if (!canStart())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Import"))
        return;
    // A null album means the Photo Library. Pseudo albums and albums that are not synced refuse
    // quietly, with no alert.
    if (album && (album->albumZpk == PhotoLibrary::kVideosKey || album->albumZpk == PhotoLibrary::kPanoramasKey || !album->isSyncedAlbum()))
        return;
    const QPointer<DeviceSession> session = window_->session();
    // The folder argument is ignored here; the import always goes into the given album, or into
    // the library when album is null.
    choosePictures_(window_, [this, session, album](const QList<DisplayPhoto> &records, const QString &) {
        // canStart is checked again, because an edit may have begun while the dialogs were open.
        if (!isCurrent(session) || !canStart() || records.isEmpty())
            return;
        runImport(ImportRequest::intoAlbum(album, records));
    });
}

void PictureEditFlows::importIntoDevice()
{
    if (!canStart())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Import"))
        return;
    const QPointer<DeviceSession> session = window_->session();
    choosePictures_(window_, [this, session](const QList<DisplayPhoto> &records, const QString &folder) {
        if (!isCurrent(session) || !canStart() || records.isEmpty())
            return;
        // An empty folder (the pictures mode of choosePictures_) imports into the library; a
        // folder from the folder mode imports as a new album.
        runImport(folder.isEmpty() ? ImportRequest::intoLibrary(records) : ImportRequest::asNewAlbum(folder, records));
    });
}

void PictureEditFlows::importFolderAsAlbum()
{
    if (!canStart())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Import"))
        return;
    const QPointer<DeviceSession> session = window_->session();
    chooseFolderPictures_(window_, [this, session](const QString &folder, const QList<DisplayPhoto> &records) {
        // An empty folder or no chosen pictures ends the flow quietly.
        if (!isCurrent(session) || !canStart() || folder.isEmpty() || records.isEmpty())
            return;
        runImport(ImportRequest::asNewAlbum(folder, records));
    });
}

// ---- Deletions ---------------------------------------------------------------------------

void PictureEditFlows::deletePictures(const PhotoRecordPtr &album, const QList<PhotoRecordPtr> &photos)
{
    if (!canStart() || !browser())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Delete"))
        return;
    if (photos.isEmpty()) {
        alert("MSG_Function_Name_Prompt_Delete", Localization::text("MSG_COM_No_Item_Selected"));
        return;
    }
    // A model-only album has nothing on the device to delete from.
    if (album && album->albumZpk == PhotoLibrary::kNewAlbumKey)
        return;
    // The device deletes a synced picture from its library and from every
    // album that holds it: the question says so, also in an album.
    const bool one = photos.size() == 1;
    const QString question =
        album ? (one ? Localization::text("NVXEdit_Confirm_Remove_Album_Item_Single").arg(album->albumTitle)
                     : Localization::text("NVXEdit_Confirm_Remove_Album_Item").arg(photos.size()).arg(album->albumTitle))
              : (one ? Localization::text("NVXEdit_Confirm_Remove_Library_Item_Single")
                     : Localization::text("NVXEdit_Confirm_Remove_Library_Item").arg(photos.size()));
    // The edit is built from the selection before the question is asked, so the confirmed edit
    // deletes exactly what was selected then.
    const LibraryEdit edit = LibraryEdits::deletePictures(photos);
    const QPointer<DeviceSession> session = window_->session();
    confirm_(window_, question, [this, session, edit] {
        if (!isCurrent(session) || !canStart())
            return;
        runEdit(edit);
    });
}

void PictureEditFlows::deleteAlbums(const QList<int> &albumKeys)
{
    if (!canStart() || !browser())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Delete"))
        return;
    if (albumKeys.isEmpty()) {
        alert("MSG_Function_Name_Prompt_Delete", Localization::text("MSG_COM_No_Item_Selected"));
        return;
    }
    // Only albums from a computer (kind 1550) can be deleted; albums made
    // on the device and the Video and Panoramas cards cannot.
    QList<int> albums;
    QStringList titles;
    bool synced = false, deviceMade = false, pending = false;
    for (int key : albumKeys) {
        // A pseudo album anywhere in the selection stops the whole deletion with an alert; nothing
        // is deleted.
        if (key == PhotoLibrary::kVideosKey || key == PhotoLibrary::kPanoramasKey) {
            alert("MSG_Function_Name_Prompt_Delete",
                  Localization::text(synced ? "MSG_COM_No_Item_Selected_Albums" : "MSG_COM_No_Item_Selected_Album_Single"));
            return;
        }
        const PhotoRecordPtr album = browser()->albumRecord(key);
        // Keys without a record are skipped.
        if (!album)
            continue;
        if (!album->isSyncedAlbum()) {
            deviceMade = true;
            continue;
        }
        synced = true;
        titles.append(album->albumTitle);
        // A model-only album counts toward the question's titles but gets no key in albums.
        if (key == PhotoLibrary::kNewAlbumKey) {
            pending = true; // not on the device yet: only the model holds it
            continue;
        }
        albums.append(key);
    }
    // Any device-made album in the selection refuses the whole deletion, even when synced albums
    // were chosen with it.
    if (deviceMade) {
        alert("MSG_Function_Name_Prompt_Delete",
              Localization::text(synced ? "MSG_COM_No_Item_Selected_Albums" : "MSG_COM_No_Item_Selected_Album_Single"));
        return;
    }
    // Nothing deletable was found, for example when every key was unknown, so no question is
    // asked.
    if (!synced)
        return;
    // The question counts titles, so a pending album is included. For example, keys {12, new} ask
    // about two albums.
    const QString question = titles.size() == 1
                                 ? Localization::text("MSG_COM_Confirm_Remove_Album_Single").arg(titles.first())
                                 : Localization::text("MSG_COM_Confirm_Remove_Album").arg(titles.size());
    const QPointer<DeviceSession> session = window_->session();
    const LibraryEdit edit = LibraryEdits::deleteAlbums(albums, [this](int key) {
        const PhotoList members = browser()->albumPhotos(key);
        return members ? QList<PhotoRecordPtr>(*members) : QList<PhotoRecordPtr>();
    });
    // pending and albums are copied, so the answer acts on the selection as it was when the
    // question was asked.
    confirm_(window_, question, [this, session, albums, edit, pending] {
        if (!isCurrent(session) || !canStart())
            return;
        if (albums.isEmpty()) {
            // Only the new album that no import has made yet.
            if (pending)
                reloadFromDevice(session);
            return;
        }
        runEdit(edit);
    });
}

// ---- Album names ---------------------------------------------------------------------------

void PictureEditFlows::newAlbum()
{
    if (!canStart() || !browser())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_NewAlbum"))
        return;
    // Only one model-only album may exist; its title is named in the alert.
    if (const PhotoRecordPtr waiting = browser()->albumRecord(PhotoLibrary::kNewAlbumKey)) {
        // One new album at a time: the device makes it with its first import.
        alert("MSG_Function_Name_Prompt_NewAlbum", Localization::text("NVXEdit_New_Album_Pending").arg(waiting->albumTitle));
        return;
    }
    const QPointer<DeviceSession> session = window_->session();
    // The taken titles are read now; the dialog gets them through takenNames_, and the answer is
    // checked against the same list.
    const QStringList taken = albumTitles();
    takenNames_ = taken;
    askName_(window_, Localization::text("NVXEdit_New_Album_Name"), [this, session, taken](const QString &name) {
        if (!isCurrent(session) || !canStart())
            return;
        const QString why = problemWithAlbumName(name, taken);
        if (!why.isEmpty()) {
            alert("MSG_Function_Name_Prompt_NewAlbum", why);
            return;
        }
        // No device work: the album lives in the model until the first
        // import into it makes it on the device.
        applyModelChange([name](PhotoLibrary &service) { service.newAlbumChangePhotoData(name); });
    });
}

void PictureEditFlows::renameAlbum(const QList<int> &albumKeys)
{
    if (!canStart() || !browser())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_Rename"))
        return;
    // Zero or several selected albums are both refused.
    if (albumKeys.size() != 1) {
        alert("MSG_Function_Name_Prompt_Rename", Localization::text("MSG_COM_No_Item_Selected_Album_Only"));
        return;
    }
    const int key = albumKeys.first();
    // Pseudo keys skip the lookup, so they fall into the alert below together with device-made
    // albums.
    const PhotoRecordPtr album = key == PhotoLibrary::kVideosKey || key == PhotoLibrary::kPanoramasKey ? nullptr : browser()->albumRecord(key);
    if (!album || !album->isSyncedAlbum()) {
        alert("MSG_Function_Name_Prompt_Rename", Localization::text("MSG_COM_No_Item_Selected_Album_Single"));
        return;
    }
    const QPointer<DeviceSession> session = window_->session();
    const QString oldTitle = album->albumTitle;
    // The album's own title is left out of the taken list, so keeping its name does not count as a
    // clash.
    const QStringList taken = albumTitles(key);
    takenNames_ = taken;
    askName_(window_, oldTitle, [this, session, key, oldTitle, album, taken](const QString &name) {
        // An unchanged name ends the flow without any edit.
        if (!isCurrent(session) || !canStart() || name == oldTitle)
            return;
        const QString why = problemWithAlbumName(name, taken);
        if (!why.isEmpty()) {
            alert("MSG_Function_Name_Prompt_Rename", why);
            return;
        }
        // A model-only album is renamed in the model; any other album goes through a device edit
        // for its release family.
        if (key == PhotoLibrary::kNewAlbumKey) {
            applyModelChange([name](PhotoLibrary &service) { service.renameChangeAlbumData(name, PhotoLibrary::kNewAlbumKey); });
            return;
        }
        runEdit(LibraryEdits::renameAlbum(*album, name, family()));
    });
}

// ---- Add to album ------------------------------------------------------------------------------

void PictureEditFlows::addToAlbum(const QList<PhotoRecordPtr> &photos)
{
    if (!canStart() || !browser())
        return;
    if (refusesChanges("MSG_Function_Name_Prompt_AddToAlbum"))
        return;
    if (photos.isEmpty()) {
        alert("MSG_Function_Name_Prompt_AddToAlbum", Localization::text("MSG_COM_No_Item_Selected"));
        return;
    }
    const ReleaseFamily release = family();
    // The picture identifiers depend on the device's release family, which is also passed to the
    // album dialog.
    const QStringList photoUuids = LibraryEdits::pictureUuids(photos, release);
    // The albums that take pictures: from a computer, on the device already,
    // with pictures in them.
    PhotoList albums = makePhotoList();
    for (const PhotoRecordPtr &a : browser()->lists().albums ? *browser()->lists().albums : PhotoArray()) {
        const PhotoList members = browser()->albumPhotos(a->albumZpk);
        // Only synced albums with a positive key and at least one picture are offered.
        if (a->isSyncedAlbum() && a->albumZpk > 0 && members && !members->isEmpty())
            albums->append(a);
    }
    // No eligible album, or no picture identifiers, gives an information alert instead of the
    // dialog.
    if (albums->isEmpty() || photoUuids.isEmpty()) {
        window_->showAlert(Localization::text("NVXNoconnect_Warning"), Localization::text("Add_To_Album_Info"));
        return;
    }
    const QPointer<DeviceSession> session = window_->session();
    chooseAlbums_(window_, albums, release, [this, session, photoUuids](const QStringList &albumUuids) {
        if (!isCurrent(session) || !canStart() || albumUuids.isEmpty())
            return;
        runEdit(LibraryEdit::addToAlbums(albumUuids, photoUuids));
    });
}

void PictureEditFlows::albumsAction(AlbumsView::Action action, const QList<int> &albumKeys)
{
    using A = AlbumsView::Action;
    switch (action) {
    // Refresh is handled by the browser itself, so nothing happens here.
    case A::Refresh: break; // the browser's own
    case A::NewAlbum: newAlbum(); break;
    case A::Rename: renameAlbum(albumKeys); break;
    case A::Import: importFolderAsAlbum(); break;
    case A::Export: exportAlbums(albumKeys); break;
    case A::Delete: deleteAlbums(albumKeys); break;
    }
}

// ---- The dialogs ---------------------------------------------------------------------------------

QString PictureEditFlows::problemWithAlbumName(const QString &name, const QStringList &taken)
{
    // An empty answer means the name is acceptable; the callers alert with any other text.
    return AlbumNameDialog::problemWithName(name, taken);
}

QStringList PictureEditFlows::albumTitles(int except) const
{
    QStringList titles;
    const PhotoList albums = browser() ? browser()->lists().albums : PhotoList();
    // Null entries are skipped. Only synced and device-made albums count, so pseudo albums never
    // block a name.
    for (const PhotoRecordPtr &a : albums ? *albums : PhotoArray())
        if (a && a->albumZpk != except && (a->isSyncedAlbum() || a->isDeviceMadeAlbum()))
            titles.append(a->albumTitle);
    return titles;
}

void PictureEditFlows::installDialogHooks()
{
    // Every dialog deletes itself when it closes (answered, cancelled, or
    // closed by the device leaving) and answers through its signal only.
    askName_ = [this](QWidget *parent, const QString &name, std::function<void(const QString &)> chosen) {
        // takenNames_ is read when the dialog opens, so the flow must set it before calling
        // askName_.
        auto *dialog = new AlbumNameDialog(name, parent);
        dialog->setTakenNames(takenNames_);
        // No callback runs when the dialog is cancelled.
        connect(dialog, &AlbumNameDialog::nameChosen, this, [chosen](const QString &n) { chosen(n); });
        question_ = dialog;
        dialog->open();
    };
    // The import options, then the file dialog of the mode, then the picker.
    choosePictures_ = [this](QWidget *parent,
                             std::function<void(const QList<DisplayPhoto> &, const QString &)> chosen) {
        auto *options = new ImportOptionsDialog(parent);
        connect(options, &ImportOptionsDialog::importModelChosen, this,
                [this, parent = QPointer<QWidget>(parent), chosen](int mode) {
                    // A parent window closed while the options were open ends the flow.
                    if (!parent)
                        return;
                    auto pick = [this, chosen](ImportPicker *picker, const QString &folder) {
                        connect(picker, &ImportPicker::picturesChosen, this,
                                [chosen, folder](const QList<DisplayPhoto> &records) { chosen(records, folder); });
                        question_ = picker;
                        picker->open();
                    };
                    // The mode decides the folder argument: folder mode passes the chosen folder
                    // on to chosen, and pictures mode passes an empty string.
                    const bool folderMode = mode == ImportOptionsDialog::kFolderWithSubfolders;
                    auto *files = new QFileDialog(parent, Localization::text("MSG_Function_Name_Prompt_Import"),
                                                  ProductInfo::singleton().startFolder(
                                                      folderMode ? Purpose::ImportFolder : Purpose::ImportPictures));
                    files->setAttribute(Qt::WA_DeleteOnClose);
                    if (folderMode) {
                        files->setFileMode(QFileDialog::Directory);
                        files->setOption(QFileDialog::ShowDirsOnly);
                        connect(files, &QFileDialog::fileSelected, this, [parent, pick](const QString &folder) {
                            if (!folder.isEmpty())
                                ProductInfo::singleton().rememberFolder(Purpose::ImportFolder, folder);
                            if (parent && !folder.isEmpty())
                                pick(ImportPicker::forFolder(folder, parent), folder);
                        });
                    } else if (mode == ImportOptionsDialog::kPictures) {
                        files->setFileMode(QFileDialog::ExistingFiles);
                        files->setNameFilter(ImportPicker::fileDialogFilter());
                        connect(files, &QFileDialog::filesSelected, this, [parent, pick](const QStringList &paths) {
                            if (!paths.isEmpty())
                                ProductInfo::singleton().rememberFolder(Purpose::ImportPictures,
                                                                            QFileInfo(paths.first()).path());
                            if (parent && !paths.isEmpty())
                                pick(new ImportPicker(paths, parent), QString());
                        });
                    } else {
                        // Any other mode discards the file dialog and calls nothing.
                        files->deleteLater();
                        return;
                    }
                    question_ = files;
                    files->open();
                });
        question_ = options;
        options->open();
    };
    // A folder, then the picker over its pictures (listed on a worker, no
    // symbolic links followed, bounded).
    chooseFolderPictures_ = [this](QWidget *parent,
                                   std::function<void(const QString &, const QList<DisplayPhoto> &)> chosen) {
        auto *folders = new QFileDialog(parent, Localization::text("MSG_Function_Name_Prompt_Import"),
                                        ProductInfo::singleton().startFolder(Purpose::ImportFolder));
        folders->setAttribute(Qt::WA_DeleteOnClose);
        folders->setFileMode(QFileDialog::Directory);
        folders->setOption(QFileDialog::ShowDirsOnly);
        connect(folders, &QFileDialog::fileSelected, this,
                [this, parent = QPointer<QWidget>(parent), chosen](const QString &folder) {
                    if (!folder.isEmpty())
                        ProductInfo::singleton().rememberFolder(Purpose::ImportFolder, folder);
                    // An empty folder, or a parent closed in the meantime, ends the flow after the
                    // folder is remembered.
                    if (!parent || folder.isEmpty())
                        return;
                    auto *picker = ImportPicker::forFolder(folder, parent);
                    connect(picker, &ImportPicker::picturesChosen, this,
                            [chosen, folder](const QList<DisplayPhoto> &records) { chosen(folder, records); });
                    question_ = picker;
                    picker->open();
                });
        question_ = folders;
        folders->open();
    };
    chooseAlbums_ = [this](QWidget *parent, const PhotoList &albums, const ReleaseFamily &release,
                           std::function<void(const QStringList &)> chosen) {
        auto *dialog = new AddToAlbumDialog(albums, release, parent);
        // A dialog with no albums to offer is discarded, and the same information alert as in
        // addToAlbum is shown.
        if (!dialog->hasAlbums()) {
            dialog->deleteLater();
            window_->showAlert(Localization::text("NVXNoconnect_Warning"), Localization::text("Add_To_Album_Info"));
            return;
        }
        connect(dialog, &AddToAlbumDialog::albumsChosen, this,
                [chosen](const QStringList &uuids) { chosen(uuids); });
        question_ = dialog;
        dialog->open();
    };
}
