#pragma once

#include "DeviceSession.h"
#include "ExportJob.h"
#include "ImportJob.h"
#include "LibraryEditJob.h"
#include "ExportRequest.h"
#include "AlbumsView.h"
#include "PhotoRecord.h"
#include "ReleaseFamily.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DeviceSession;
class FeedbackWindow;
class PhotoBrowser;
class MainWindow;
class QDialog;
class QWidget;

// Every action of the browser that changes the device or copies from it:
// export of pictures and albums, Camera Roll deletion, and the edits of the
// synced library (import into the Photo Library or an album, a folder as a
// new album, deletion of pictures and albums, a new album, rename, add to
// album).
//
// Each flow asks its questions with dialogs opened with open() and goes on
// in their answers (never a nested event loop), re-checking at every step
// that the device session it began with is still the device in use. The
// operation runs under one progress or wait window; when that window has
// ended, the flow shows the result window (transfers), says so when the
// device did not take the change (failed or cancelled, with the reason),
// and re-reads the device, so what the browser shows is what the device
// holds. A departure ends the flow silently.
//
// Dialogs are reached through hooks, which tests replace with answers given
// at once; a hook calls its continuation only when the person confirmed.
class PictureEditFlows : public QObject {
    Q_OBJECT
public:
    using DisplayPhoto = ImportRequest::Picture;

    // The export folder.
    using FolderChooser = std::function<void(QWidget *parent, std::function<void(const QString &)> chosen)>;
    // A yes/no question; `yes` when confirmed.
    using Confirmer = std::function<void(QWidget *parent, const QString &question, std::function<void()> yes)>;
    // The name of a new or renamed album, starting from `name`.
    using NameAsker =
        std::function<void(QWidget *parent, const QString &name, std::function<void(const QString &)> chosen)>;
    // The pictures to import (import options, file dialog, picker), and the
    // folder they were chosen from when the folder option was taken (empty
    // for chosen files).
    using PictureChooser = std::function<void(
        QWidget *parent, std::function<void(const QList<DisplayPhoto> &, const QString &folder)> chosen)>;
    // A folder to import as a new album and its chosen pictures.
    using FolderPictureChooser = std::function<void(
        QWidget *parent, std::function<void(const QString &folder, const QList<DisplayPhoto> &)> chosen)>;
    // The albums (their UUID texts) to add pictures to, among `albums`.
    using AlbumChooser = std::function<void(QWidget *parent, const PhotoList &albums, const ReleaseFamily &family,
                                            std::function<void(const QStringList &)> chosen)>;

    explicit PictureEditFlows(MainWindow *window);
    ~PictureEditFlows() override;

    void setFolderChooser(FolderChooser f) { chooseFolder_ = std::move(f); }
    void setConfirmer(Confirmer f) { confirm_ = std::move(f); }
    void setNameAsker(NameAsker f) { askName_ = std::move(f); }
    void setPictureChooser(PictureChooser f) { choosePictures_ = std::move(f); }
    void setFolderPictureChooser(FolderPictureChooser f) { chooseFolderPictures_ = std::move(f); }
    void setAlbumChooser(AlbumChooser f) { chooseAlbums_ = std::move(f); }

    // Export of pictures into one folder; of albums, one folder each.
    void exportPhotos(const QList<PhotoRecordPtr> &photos);
    void exportAlbums(const QList<int> &albumKeys);
    // The overview's Export: the export options dialog, then one folder per
    // chosen category that holds pictures, in the order Camera Roll, Photo
    // Library, Photo Stream. Nothing starts when no chosen one holds any.
    void exportCategories();
    // The chosen categories of `lists` as an export request.
    static ExportRequest categoryExport(const DeviceLists &lists, bool cameraRoll, bool photoLibrary,
                                           bool photoStream);
    // Camera Roll deletion through the image-capture service.
    void deleteCameraRollPhotos(const QList<PhotoRecordPtr> &photos);
    // Imports chosen pictures into `album`, or into the Photo Library when
    // it is null (the Import of the Photo Library and album views; a folder's
    // pictures go where the files would).
    void importPictures(const PhotoRecordPtr &album);
    // The overview's Import: chosen files go into the Photo Library, a
    // folder's pictures into the library as a new album named after it.
    void importIntoDevice();
    // Imports a chosen folder's pictures as a new album named after it.
    void importFolderAsAlbum();
    // Deletes pictures of the Photo Library (album null) or of an album:
    // either way the device removes them from its library and every album.
    void deletePictures(const PhotoRecordPtr &album, const QList<PhotoRecordPtr> &photos);
    void deleteAlbums(const QList<int> &albumKeys);
    void addToAlbum(const QList<PhotoRecordPtr> &photos);
    void newAlbum();
    void renameAlbum(const QList<int> &albumKeys);
    // A function of My Albums with the chosen album keys.
    void albumsAction(AlbumsView::Action action, const QList<int> &albumKeys);

    // The progress, wait or result window open now; nullptr when none.
    FeedbackWindow *feedbackWindow() const;
    // The device left: the question open now closes.
    void closeQuestion();
    // The folder chooser, question or option dialog open now.
    QDialog *questionDialog() const { return question_; }
    // Why an album name cannot be used (empty when it can); `taken`: the
    // titles of the device's other albums, which a new name must not repeat.
    static QString problemWithAlbumName(const QString &name, const QStringList &taken = {});
    // The titles of the albums the device holds (from a computer and made on
    // it), leaving out the album `except`.
    QStringList albumTitles(int except = 0) const;

    // Opens a progress, wait or result window (the one at a time of this
    // window): not run in a nested event loop, deleted when it closes.
    void openFeedback(FeedbackWindow *window);

signals:
    // True while a feedback window runs (a background update result waits).
    void feedbackBusy(bool busy);
    // An edit's flow has ended (its window closed, a failure told) and the
    // device is being read again.
    void editEnded();

private:
    bool isCurrent(const QPointer<DeviceSession> &session) const;
    bool canStart() const;
    PhotoBrowser *browser() const;
    void alert(const char *messageKey, const QString &informative);
    // True (and the person told why) when the device takes no changes.
    bool refusesChanges(const char *titleKey);
    // The result window of `job`, unless another feedback window is open.
    void showTransferResult(const TransferJob &job);
    void runExport(const ExportRequest &request);
    // The export itself into `folder`: the progress window, run once, then
    // the result window after it finished.
    void startExport(const QPointer<DeviceSession> &session, const ExportRequest &request, const QString &folder);
    // Runs an import under the progress window, or a library edit under
    // the wait window, then reports and re-reads the device.
    void runImport(ImportRequest request);
    void runEdit(LibraryEdit edit);
    // After the window of `job` ended with `code`: tells a failure, and
    // re-reads the device once the job's worker has ended.
    void afterEdit(const QPointer<DeviceSession> &session, const TransferJob::Ptr &job, int code, bool transfer);
    void reloadFromDevice(const QPointer<DeviceSession> &session);
    void applyModelChange(std::function<void(PhotoLibrary &)> change);
    ReleaseFamily family() const;
    void installDefaultHooks();
    void installDialogHooks();

    MainWindow *window_;
    QPointer<QDialog> question_;
    // The titles a name asked for now must not repeat (read by the name dialog).
    QStringList takenNames_;
    QPointer<FeedbackWindow> feedback_;
    FolderChooser chooseFolder_;
    Confirmer confirm_;
    NameAsker askName_;
    PictureChooser choosePictures_;
    FolderPictureChooser chooseFolderPictures_;
    AlbumChooser chooseAlbums_;
};
