#pragma once

#include "DeviceSession.h"
#include "DeviceOverview.h"
#include "PhotoBrowser.h"
#include "DeviceRecord.h"

#include <QMessageBox>

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <QPointer>

class FeedbackWindow;
class FocusKeeper;
class PictureEditFlows;
class QAction;
class NoDeviceView;
class DiagnosticsFlow;
class UpdateCheckFlow;
class QLabel;
class QStackedWidget;

// The main window: the content area with one view at a time (the no-device
// view, the device overview or the photo browser), and a bottom band with
// the version label.
//
// A loaded device opens on its overview; a category of the overview opens
// a fresh browser on that category, and the browser's way back returns to
// the overview, redrawn from the session's lists.
//
// It holds the device in use as a DeviceSession: taking a device makes its
// session and loads it off the UI thread; the load's outcome reaches the
// window only through the session's announcements, so a load of a device
// that has left (or of an earlier device) shows nothing. When the device
// leaves, every open dialog is told to close, the window returns to the
// no-device view, the old browser and session are deleted later (never
// inside their own code), and the next registered device is taken.
//
// The menus: File (Import, Export, New Album, Quit), Edit (Select All,
// Select None, Delete, Rename), View (the four categories, thumbnails or
// list, bigger or smaller thumbnails, Refresh, the device overview) and
// Help, each entry with its shortcut, enabled only where it applies and
// doing what the matching button of the view shown does (by that button).
// A FocusKeeper gives the focus back after every dialog, wait window and
// preview.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class View { NoDevice, Overview, Browser };
    enum class Command {
        Import, Export, NewAlbum,
        SelectAll, SelectNone, Delete, Rename,
        CameraRoll, PhotoLibrary, PhotoStream, MyAlbums,
        Grid, List, Bigger, Smaller, Refresh, Overview
    };
    Q_ENUM(Command)

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    View currentView() const;
    NoDeviceView *noConnectView() const { return noConnect_; }
    PhotoBrowser *browser() const { return browser_; }
    DeviceOverview *overview() const { return overview_; }
    DeviceSession *session() const { return session_; }
    // The alert shown last (database missing, load failed, device locked);
    // nullptr when none is open.
    QMessageBox *alert() const { return alert_; }

    // Takes the device and starts its load; false when a device is in use.
    bool takeDevice(const DeviceRecordPtr &record);
    // From now on the window takes arriving devices itself (after the start
    // window's phase); a device already registered is taken at once.
    void startTakingDevices();
    bool isTakingDevices() const { return taking_; }

    void showNoConnectView();
    // A fresh overview of the loaded device.
    void showBeginToStartView();
    // Back to the existing overview, redrawn; the browser is dropped.
    void showConnectView();
    // A fresh browser showing `category` (false when it does not open).
    bool displayPhotoView(PhotoCategory category);
    void showAlert(const QString &message, const QString &informative);

    // The exports and edits the browser asks for (PictureEditFlows).
    PictureEditFlows *flows() const { return flows_; }
    // Export: asks for a folder, copies the pictures there under the
    // progress window and shows the result window when it ended.
    void exportPhotos(const QList<PhotoRecordPtr> &photos);
    // Camera Roll deletion: asks for confirmation, deletes (folder and name
    // of each picture) under the wait window, then updates the lists.
    void deleteCameraRollPhotos(const QList<PhotoRecordPtr> &photos);
    // Import into the Photo Library (album null) or an album.
    void importPictures(const PhotoRecordPtr &album);
    // The progress, wait or result window open now; nullptr when none.
    FeedbackWindow *feedbackWindow() const;

    // How the export folder is asked for: `chosen` is called with the
    // folder, never when the person cancels. Tests answer at once.
    using FolderChooser = std::function<void(QWidget *parent, std::function<void(const QString &)> chosen)>;
    void setFolderChooser(FolderChooser chooser);
    // How a deletion is confirmed: `yes` is called when it is.
    using Confirmer = std::function<void(QWidget *parent, const QString &question, std::function<void()> yes)>;
    void setConfirmer(Confirmer confirmer);

    // The update checks (background and user-started) and the diagnostics
    // flow of the Help menu.
    UpdateCheckFlow *updateChecks() const { return updates_; }
    DiagnosticsFlow *diagnostics() const { return diagnostics_; }
    // Opens the about window.
    void showAbout();

    // The menu entry of a command.
    QAction *command(Command command) const { return commands_.value(command); }
    // Sets each entry enabled where it applies now.
    void updateCommands();
    FocusKeeper *focusKeeper() const { return focus_; }

signals:
    // The overview's Import button; the import into the device follows
    // (PictureEditFlows::importIntoDevice).
    void importRequested();
    void deviceLoaded();
    void deviceLoadFailed(const QString &why);
    void deviceLeft();

protected:
    bool event(QEvent *event) override;

private:
    void buildMenus();
    void buildCommandMenus(QMenu *file);
    QAction *addCommand(QMenu *menu, Command command, const char *titleKey, const QList<QKeySequence> &keys);
    void runCommand(Command command);
    void sessionLoaded(DeviceSession *session);
    void sessionFailed(DeviceSession *session, const QString &why);
    void sessionLeft(DeviceSession *session);
    void takeNextDevice();
    void logDevice(const DeviceRecordPtr &record);
    void dropBrowser();

    QStackedWidget *box_;
    NoDeviceView *noConnect_;
    QPointer<PhotoBrowser> browser_;
    QPointer<DeviceOverview> overview_;
    QPointer<DeviceSession> session_;
    QPointer<QMessageBox> alert_;
    PictureEditFlows *flows_;
    QLabel *softwareVersion_;
    bool loaded_ = false;
    bool taking_ = false;
    UpdateCheckFlow *updates_ = nullptr;
    DiagnosticsFlow *diagnostics_ = nullptr;
    QMap<Command, QAction *> commands_;
    FocusKeeper *focus_ = nullptr;
};
