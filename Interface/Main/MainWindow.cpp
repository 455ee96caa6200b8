/*
 * Builds the main window: a stack that shows the no-device view, the device overview or the photo
 * browser, a bottom band with the version, and menus whose entries do what the shown view's
 * buttons do. startTakingDevices() begins taking devices from the registry. takeDevice() makes one
 * DeviceSession at a time, and that session's loaded, failed and left signals move the stack
 * between views. Each handler checks that the session is still session_. updateCommands() sets
 * every entry's enabled state from the shown view before a menu opens, before a shortcut is
 * matched and before runCommand() acts.
 */
#include "MainWindow.h"

#include "AccessibleNames.h"
#include "DeviceSession.h"
#include "FeedbackWindow.h"
#include "FocusKeeper.h"
#include "PictureButton.h"
#include "CategoryMenuEntry.h"
#include "AlbumsView.h"
#include "PictureGridLayout.h"
#include "AboutWindow.h"
#include "DiagnosticsFlow.h"
#include "UpdateCheckFlow.h"
#include "PictureEditFlows.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "DeviceDetails.h"
#include "PhotoBrowser.h"
#include "DeviceRegistry.h"
#include "LogManager.h"
#include "NoDeviceView.h"
#include "ProductInfo.h"
#include "TiledBackground.h"
#include "DeviceBoundWindow.h"
#include "PaletteFollower.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMessageBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

void info(const QString &line)
{
    LogManager::singleton().writeInfoLog(line);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    const ProductInfo &software = ProductInfo::singleton();
    setWindowTitle(software.getProductTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/snapvale.svg")));
    // Small enough for half of a 1366-wide screen; every view fits it.
    setMinimumSize(680, 520);
    resize(1000, 680);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // At first the stack holds only the no-device view; the overview and the browser are added and
    // removed as sessions come and go.
    box_ = new QStackedWidget(central);
    noConnect_ = new NoDeviceView(box_);
    box_->addWidget(noConnect_);
    column->addWidget(box_, 1);

    // The bottom band with the version label.
    auto *bottom = new TiledBackground(QStringLiteral("btm-center"), central);
    bottom->setFixedHeight(30);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(14, 0, 14, 0);
    bottomRow->addStretch(1);
    // One label joins the product title, the version and the build date.
    softwareVersion_ = new QLabel(QStringLiteral("%1 V%2.%3").arg(software.getProductTitle(), software.version(),
                                                                  software.buildDate()),
                                  bottom);
    softwareVersion_->setFont(InterfaceStyle::font(11));
    // The colour follows the palette, so the label changes along with the theme.
    PaletteFollower::follow(softwareVersion_, QPalette::WindowText, &InterfaceStyle::titleColour);
    bottomRow->addWidget(softwareVersion_);
    column->addWidget(bottom);

    setCentralWidget(central);
    // The flows first: the menus connect to them.
    flows_ = new PictureEditFlows(this);
    // The overview's Import: pictures into the Photo Library.
    connect(this, &MainWindow::importRequested, flows_, &PictureEditFlows::importIntoDevice);
    buildMenus();
    // After a dialog, wait window or preview, the focus goes back to where
    // it was, or to the pictures shown.
    focus_ = new FocusKeeper(this);
    // Only the browser names a fallback. In the overview and in the no-device view the keeper
    // returns focus only to the remembered widget.
    focus_->setFallback([this]() -> QWidget * {
        if (currentView() == View::Browser)
            return browser_->focusTarget();
        return nullptr;
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(Localization::text("MainWindow_Menu_File"));
    // The command entries go into File first, so Quit ends the menu.
    buildCommandMenus(file);
    QAction *quit = file->addAction(Localization::text("MainWindow_Menu_Quit"));
    quit->setShortcut(QKeySequence::Quit);
    // Quit works from any window of the application, while the command entries use WindowShortcut
    // and act only in this window.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *help = menuBar()->addMenu(Localization::text("MainWindow_Menu_Help"));
    const std::pair<const char *, const char *> links[] = {{"MainWindow_Menu_OnlineHelp", "Help_Url"},
                                                           {"MainWindow_Menu_Home", "Home_Url"}};
    for (const auto &[title, url] : links) {
        const QString address = Localization::text(url);
        QAction *a = help->addAction(Localization::text(title));
        // A link whose address is empty in the localization gives an entry that stays disabled.
        a->setEnabled(!address.isEmpty());
        connect(a, &QAction::triggered, this, [address] { QDesktopServices::openUrl(QUrl(address)); });
    }
    // The first Help entry, the online help, takes the platform's standard help key.
    if (QAction *guide = help->actions().value(0))
        guide->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();

    ProductInfo &software = ProductInfo::singleton();
    updates_ = new UpdateCheckFlow(this, software.checkUpdatesInBackground());
    // The diagnostics wait window opens through flows_, so flows_ counts it as a running feedback
    // window, and updates_ sees it as busy through feedbackBusy.
    diagnostics_ = new DiagnosticsFlow(this, [this](FeedbackWindow *window) { flows_->openFeedback(window); });
    // A background update result waits while a feedback window runs.
    connect(flows_, &PictureEditFlows::feedbackBusy, updates_, &UpdateCheckFlow::setBusy);
    QAction *check = help->addAction(Localization::text("MainWindow_Menu_CheckUpdates"));
    check->setObjectName(QStringLiteral("checkUpdatesAction"));
    connect(check, &QAction::triggered, updates_, &UpdateCheckFlow::checkNow);
    QAction *automatic = help->addAction(Localization::text("MainWindow_Menu_CheckUpdatesAutomatically"));
    automatic->setObjectName(QStringLiteral("checkUpdatesAutomaticallyAction"));
    automatic->setCheckable(true);
    automatic->setChecked(software.checkUpdatesInBackground());
    connect(automatic, &QAction::toggled, this, [](bool on) {
        // Takes effect at the next start: the background check runs once.
        ProductInfo &info = ProductInfo::singleton();
        info.setCheckUpdatesInBackground(on);
        if (!info.save())
            LogManager::singleton().writeWarnLog(QStringLiteral("The settings could not be saved."));
    });
    QAction *send = help->addAction(Localization::text("MainWindow_Menu_SendDiagnostics"));
    send->setObjectName(QStringLiteral("sendDiagnosticsAction"));
    connect(send, &QAction::triggered, this, [this] {
        // Diagnostics does not start while another feedback window is open; the entry then does
        // nothing.
        if (!flows_->feedbackWindow())
            diagnostics_->start();
    });
    help->addSeparator();
    QAction *about = help->addAction(Localization::text("MainWindow_Menu_About"));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

QAction *MainWindow::addCommand(QMenu *menu, Command command, const char *titleKey,
                                             const QList<QKeySequence> &keys)
{
    QAction *action = menu->addAction(Localization::text(titleKey));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // The object name is the enumerator's name plus "Action", so Command::Import gives
    // "ImportAction". Each action is stored in commands_ under its command so updateCommands() can
    // enable it.
    action->setObjectName(QString::fromLatin1(QMetaEnum::fromType<Command>().valueToKey(int(command))) +
                          QStringLiteral("Action"));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    commands_.insert(command, action);
    return action;
}

void MainWindow::buildCommandMenus(QMenu *file)
{
    using C = Command;
    addCommand(file, C::Import, "MainWindow_Menu_Import", {QKeySequence(Qt::CTRL | Qt::Key_I)});
    addCommand(file, C::Export, "MainWindow_Menu_Export", {QKeySequence(Qt::CTRL | Qt::Key_E)});
    addCommand(file, C::NewAlbum, "MainWindow_Menu_NewAlbum", {QKeySequence(Qt::CTRL | Qt::Key_N)});
    file->addSeparator();

    QMenu *edit = menuBar()->addMenu(Localization::text("MainWindow_Menu_Edit"));
    addCommand(edit, C::SelectAll, "MainWindow_Menu_SelectAll", {QKeySequence(Qt::CTRL | Qt::Key_A)});
    addCommand(edit, C::SelectNone, "MainWindow_Menu_SelectNone", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});
    edit->addSeparator();
    addCommand(edit, C::Delete, "MainWindow_Menu_Delete", {QKeySequence(Qt::Key_Delete)});
    addCommand(edit, C::Rename, "MainWindow_Menu_Rename", {QKeySequence(Qt::Key_F2)});

    QMenu *view = menuBar()->addMenu(Localization::text("MainWindow_Menu_View"));
    const std::pair<C, PhotoCategory> categories[] = {{C::CameraRoll, PhotoCategory::CameraRoll},
                                                      {C::PhotoLibrary, PhotoCategory::PhotoLibrary},
                                                      {C::PhotoStream, PhotoCategory::PhotoStream},
                                                      {C::MyAlbums, PhotoCategory::MyAlbums}};
    // The category entries get Ctrl+1 to Ctrl+4 in the order of the array: Camera Roll 1, Photo
    // Library 2, Photo Stream 3, My Albums 4.
    int digit = 0;
    for (const auto &[command, category] : categories) {
        QAction *a = view->addAction(PhotoCategories::displayName(category));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + digit++)));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setObjectName(QString::fromLatin1(QMetaEnum::fromType<Command>().valueToKey(int(command))) +
                         QStringLiteral("Action"));
        // The binding is copied into the lambda, so each action keeps its own command.
        connect(a, &QAction::triggered, this, [this, command = command] { runCommand(command); });
        commands_.insert(command, a);
    }
    view->addSeparator();
    addCommand(view, C::Grid, "MainWindow_Menu_Grid", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)});
    addCommand(view, C::List, "MainWindow_Menu_List", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)});
    // Ctrl+= is accepted as well as Ctrl++, since Qt treats them as two different key
    // combinations.
    addCommand(view, C::Bigger, "MainWindow_Menu_Bigger",
               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addCommand(view, C::Smaller, "MainWindow_Menu_Smaller", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    view->addSeparator();
    addCommand(view, C::Refresh, "MainWindow_Menu_Refresh", {QKeySequence(Qt::Key_F5)});
    addCommand(view, C::Overview, "MainWindow_Menu_Overview", {QKeySequence(Qt::ALT | Qt::Key_Left)});

    // Each menu brings its entries up to date just before it opens, and the call below sets them
    // once at build time.
    for (QMenu *menu : {file, edit, view})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
    updateCommands();
}

void MainWindow::updateCommands()
{
    using C = Command;
    // on starts empty. A command not set below reads false in the last loop, so it is disabled.
    QMap<C, bool> on;
    const View shown = currentView();
    if (shown == View::Browser) {
        // v is set only when a category view is shown and a only when the albums are shown.
        CategoryView *v = browser_->showsAlbums() ? nullptr : browser_->currentView();
        AlbumsView *a = browser_->showsAlbums() ? browser_->albumsView() : nullptr;
        using VA = CategoryView::Action;
        using AA = AlbumsView::Action;
        // While the browser is disabled, the edit and view entries stay off, and only the
        // navigation entries below follow their buttons.
        const bool usable = browser_->isEnabled();
        if (v && usable) {
            on[C::Import] = v->canTrigger(VA::Import);
            on[C::Export] = v->canTrigger(VA::Export);
            on[C::Delete] = v->canTrigger(VA::Delete);
            on[C::Refresh] = v->canTrigger(VA::Refresh);
            on[C::SelectAll] = !v->list()->isEmpty();
            on[C::SelectNone] = !v->selectedPhotos().isEmpty();
            on[C::Grid] = v->modeButton(true)->isEnabled();
            on[C::List] = v->modeButton(false)->isEnabled();
            const int size = browser_->tileSize();
            // Bigger is on only when stepping the size up changes it, so it is off at the largest
            // tile size; Smaller is off at the smallest in the same way. Both also need
            // v->isView().
            on[C::Bigger] = v->isView() && PictureGridLayout::steppedTileSize(size, 1) != size;
            on[C::Smaller] = v->isView() && PictureGridLayout::steppedTileSize(size, -1) != size;
        } else if (a && usable) {
            on[C::Import] = a->canTrigger(AA::Import);
            on[C::Export] = a->canTrigger(AA::Export);
            on[C::NewAlbum] = a->canTrigger(AA::NewAlbum);
            on[C::Delete] = a->canTrigger(AA::Delete);
            on[C::Rename] = a->canTrigger(AA::Rename);
            on[C::Refresh] = a->canTrigger(AA::Refresh);
            on[C::SelectAll] = !a->cards().isEmpty();
            on[C::SelectNone] = !a->selectedKeys().isEmpty();
        }
        // Navigation follows the browser's own back button and category entries, so a menu entry
        // is usable exactly when its button is.
        on[C::Overview] = browser_->backButton()->isEnabled();
        on[C::CameraRoll] = browser_->menuEntry(PhotoCategory::CameraRoll)->isEnabled();
        on[C::PhotoLibrary] = browser_->menuEntry(PhotoCategory::PhotoLibrary)->isEnabled();
        on[C::PhotoStream] = browser_->menuEntry(PhotoCategory::PhotoStream)->isEnabled();
        on[C::MyAlbums] = browser_->menuEntry(PhotoCategory::MyAlbums)->isEnabled();
    } else if (shown == View::Overview) {
        using F = DeviceOverview::Function;
        auto usable = [this](F f) {
            const PictureButton *b = overview_->functionButton(f);
            return b && b->isEnabled();
        };
        on[C::Import] = usable(F::Import);
        on[C::Export] = usable(F::Export);
        on[C::Refresh] = usable(F::Refresh);
        const std::pair<C, PhotoCategory> categories[] = {{C::CameraRoll, PhotoCategory::CameraRoll},
                                                          {C::PhotoLibrary, PhotoCategory::PhotoLibrary},
                                                          {C::PhotoStream, PhotoCategory::PhotoStream},
                                                          {C::MyAlbums, PhotoCategory::MyAlbums}};
        for (const auto &[command, category] : categories) {
            const PhotoList list = PhotoCategories::listOf(overview_->lists(), category);
            // A category opens from the overview only while the overview is enabled and not
            // updating, and then either the category opens even when empty or its list has
            // pictures.
            on[command] = overview_->isEnabled() && !overview_->isUpdating() &&
                          (PhotoCategories::opensWhenEmpty(category) || (list && !list->isEmpty()));
        }
    }
    // Every entry in commands_ is set here, so entries that belong to another view are turned off.
    for (auto it = commands_.cbegin(); it != commands_.cend(); ++it)
        it.value()->setEnabled(on.value(it.key(), false));
}

void MainWindow::runCommand(Command command)
{
    // Each entry does what the matching button of the view shown does, by
    // that button (or the function the button calls).
    using C = Command;
    // Bringing the entries up to date first means a shortcut or a stale menu state cannot run a
    // command that the shown view no longer allows.
    updateCommands();
    if (!commands_.value(command) || !commands_.value(command)->isEnabled())
        return;
    const std::pair<C, PhotoCategory> categories[] = {{C::CameraRoll, PhotoCategory::CameraRoll},
                                                      {C::PhotoLibrary, PhotoCategory::PhotoLibrary},
                                                      {C::PhotoStream, PhotoCategory::PhotoStream},
                                                      {C::MyAlbums, PhotoCategory::MyAlbums}};
    // In the overview, Import, Export and Refresh click its buttons, and the category commands
    // open that category. Other commands do nothing here; they are off in updateCommands() anyway.
    if (currentView() == View::Overview) {
        using F = DeviceOverview::Function;
        switch (command) {
        case C::Import: overview_->functionButton(F::Import)->click(); break;
        case C::Export: overview_->functionButton(F::Export)->click(); break;
        case C::Refresh: overview_->functionButton(F::Refresh)->click(); break;
        default:
            for (const auto &[c, category] : categories)
                if (c == command)
                    overview_->openCategory(category);
            break;
        }
        return;
    }
    if (currentView() != View::Browser)
        return;
    // The category commands come first in the browser; they change the category without leaving
    // the browser.
    for (const auto &[c, category] : categories)
        if (c == command) {
            browser_->enterCategory(category);
            return;
        }
    if (command == C::Overview) {
        browser_->backButton()->click();
        return;
    }
    // In the albums view, Grid, List, Bigger and Smaller fall to default and do nothing.
    if (browser_->showsAlbums()) {
        AlbumsView *a = browser_->albumsView();
        using AA = AlbumsView::Action;
        switch (command) {
        case C::Import: a->trigger(AA::Import); break;
        case C::Export: a->trigger(AA::Export); break;
        case C::NewAlbum: a->trigger(AA::NewAlbum); break;
        case C::Delete: a->trigger(AA::Delete); break;
        case C::Rename: a->trigger(AA::Rename); break;
        case C::Refresh: a->trigger(AA::Refresh); break;
        case C::SelectAll: a->selectAll(); break;
        case C::SelectNone: a->clearSelection(); break;
        default: break;
        }
        return;
    }
    CategoryView *v = browser_->currentView();
    if (!v)
        return;
    using VA = CategoryView::Action;
    switch (command) {
    case C::Import: v->trigger(VA::Import); break;
    case C::Export: v->trigger(VA::Export); break;
    case C::Delete: v->trigger(VA::Delete); break;
    case C::Refresh: v->trigger(VA::Refresh); break;
    case C::SelectAll: v->selectAll(); break;
    case C::SelectNone: v->clearSelection(); break;
    case C::Grid: v->modeButton(true)->click(); break;
    case C::List: v->modeButton(false)->click(); break;
    // The tile size is stepped from the browser's current size, one step per command.
    case C::Bigger: browser_->setTileSize(PictureGridLayout::steppedTileSize(browser_->tileSize(), 1)); break;
    case C::Smaller: browser_->setTileSize(PictureGridLayout::steppedTileSize(browser_->tileSize(), -1)); break;
    default: break;
    }
}

bool MainWindow::event(QEvent *event)
{
    // A shortcut that no widget takes is matched against the entries: they
    // are brought up to date first, so none is left off or on by mistake.
    if (event->type() == QEvent::ShortcutOverride)
        updateCommands();
    return QMainWindow::event(event);
}

void MainWindow::showAbout()
{
    auto *window = new AboutWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

MainWindow::View MainWindow::currentView() const
{
    // The view is judged by the stack's current widget; when it is neither the browser nor the
    // overview, the no-device view is shown.
    if (browser_ && box_->currentWidget() == browser_)
        return View::Browser;
    if (overview_ && box_->currentWidget() == overview_)
        return View::Overview;
    return View::NoDevice;
}

void MainWindow::logDevice(const DeviceRecordPtr &record)
{
    const DeviceDetails *d = record ? record->deviceInfo() : nullptr;
    if (!d)
        return;
    // A rule of 47 dashes frames the device's details in the log.
    const QString rule(47, QLatin1Char('-'));
    info(QStringLiteral("Device record made."));
    info(rule);
    info(QStringLiteral("DeviceName: %1").arg(d->deviceName()));
    info(QStringLiteral("Family: %1").arg(d->familyName()));
    info(QStringLiteral("Serial Number: %1").arg(d->serialNumber()));
    info(QStringLiteral("UDID: %1").arg(d->serialNumberForHashing()));
    info(QStringLiteral("Version: %1").arg(d->productVersion()));
    info(QStringLiteral("WifiConnection: %1").arg(d->isWifiConnect() ? "True" : "False"));
    info(QStringLiteral("Jailbroken: %1").arg(d->isJailbreak() ? "True" : "False"));
    info(rule);
}

bool MainWindow::takeDevice(const DeviceRecordPtr &record)
{
    // Only one session exists at a time. A call while one exists returns false, and the device is
    // taken later by takeNextDevice().
    if (session_ || !record)
        return false;
    logDevice(record);
    // loaded_ stays false until the first load ends; sessionFailed() uses it to tell a failed
    // refresh from a failed first load.
    loaded_ = false;
    auto *session = new DeviceSession(record, this);
    session_ = session;
    // Every announcement names its session: one from a session that is no
    // longer the device in use is dropped.
    connect(session, &DeviceSession::loaded, this, [this, session] { sessionLoaded(session); });
    connect(session, &DeviceSession::failed, this,
            [this, session](const QString &why) { sessionFailed(session, why); });
    connect(session, &DeviceSession::left, this, [this, session] { sessionLeft(session); });
    noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Loading_data"));
    // The load starts only after the three connections are made, so none of the session's signals
    // can be missed.
    session->load();
    return true;
}

void MainWindow::sessionLoaded(DeviceSession *session)
{
    // A load that ends after the session was replaced, or after its device left, is ignored.
    if (session != session_ || session->hasLeft())
        return;
    loaded_ = true;
    const DeviceLists &l = session->lists();
    auto count = [](const PhotoList &list) { return list ? int(list->size()) : 0; };
    info(QStringLiteral("--------In device, photo counts---------"));
    info(QStringLiteral("In device, all photo counts: %1").arg(count(l.allPhotos)));
    info(QStringLiteral("In device, CameraRoll photo counts: %1").arg(count(l.cameraRoll)));
    info(QStringLiteral("In device, PhotoLibrary photo counts: %1").arg(count(l.photoLibrary)));
    info(QStringLiteral("In device, PhotoStream photo counts: %1").arg(count(l.photoStream)));
    info(QStringLiteral("In device, album counts: %1").arg(count(l.albums)));
    info(QString(40, QLatin1Char('-')));
    noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Preparing_View"));
    // The overview is built before the notice, so the alert opens over the device's view.
    showBeginToStartView();
    // A library read only in part is said so, with the reason, never shown
    // as if it were whole.
    if (!l.libraryNotice.isEmpty())
        showAlert(Localization::text("NVXLibrary_May_Be_Incomplete"), l.libraryNotice);
    emit deviceLoaded();
}

void MainWindow::sessionFailed(DeviceSession *session, const QString &why)
{
    if (session != session_ || session->hasLeft())
        return;
    // After a successful load a failure is a failed refresh: the views stay and only a warning is
    // shown.
    if (loaded_) {
        showAlert(Localization::text("NVXNoconnect_Warning"),
                  Localization::text("NVXBrowser_Refresh_Failed").arg(why));
        return;
    }
    // The device stays taken (further arrivals wait until it leaves).
    info(QStringLiteral("The connection device database is corrupted. (NoConnectView)"));
    noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Noconnect_Snapvale"));
    // The database reason gets its own message; any other reason is put into the general
    // load-failure text.
    const bool noDatabase = why == DeviceSession::noDatabaseReason();
    showAlert(Localization::text("NVXNoconnect_Warning"),
              noDatabase ? Localization::text("NVXNoconnect_Connect_Device_Database_Corrupted")
                         : Localization::text("NVXNoconnect_Load_Failed").arg(why));
    emit deviceLoadFailed(why);
}

void MainWindow::sessionLeft(DeviceSession *session)
{
    if (session != session_)
        return;
    info(QStringLiteral("Connect device counts: %1 (NoConnectView)")
             .arg(DeviceRegistry::singleton().getConnectedDeviceCount()));
    info(QStringLiteral("Disconnect the device, uniqueKey:%1 (NoConnectView)")
             .arg(session->record() ? session->record()->uniqueKey() : QString()));
    // Every open dialog, progress, result or preview window closes itself.
    DeviceBoundWindow::tellAllDeviceLeft();
    if (alert_)
        alert_->close();
    // A question left open by the flows is closed along with the device-bound windows.
    flows_->closeQuestion();
    showNoConnectView();
    // session_ is cleared before any next device is taken. The session is deleted later because
    // its left signal is still being sent.
    session_ = nullptr;
    session->deleteLater();
    loaded_ = false;
    noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Noconnect_Snapvale"));
    emit deviceLeft();
    // Queued, so the next device is taken after this handler and the session's signal have
    // returned.
    if (taking_)
        QMetaObject::invokeMethod(this, [this] { takeNextDevice(); }, Qt::QueuedConnection);
}

void MainWindow::takeNextDevice()
{
    if (session_)
        return;
    if (DeviceRecordPtr next = DeviceRegistry::singleton().nextConnectedRecord()) {
        noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Connecting"));
        takeDevice(next);
    }
}

void MainWindow::startTakingDevices()
{
    // A second call does nothing, so the registry connections are made only once.
    if (taking_)
        return;
    taking_ = true;
    info(QStringLiteral("Enter not connected view."));
    DeviceRegistry *registry = &DeviceRegistry::singleton();
    // Device events are handled on the UI thread, after the announcement.
    connect(registry, &DeviceRegistry::deviceArrived, this,
            [this](const QString &arrivedKey) {
                // An arrival while a session exists is ignored; when that session leaves,
                // takeNextDevice() takes a device that is still connected.
                if (session_)
                    return;
                if (DeviceRecordPtr record = DeviceRegistry::singleton().recordForKey(arrivedKey)) {
                    noConnect_->setStatus(Localization::text("NVXNoconnect_Connect_Connecting"));
                    takeDevice(record);
                }
            },
            Qt::QueuedConnection);
    connect(registry, &DeviceRegistry::deviceNeedsAction, this,
            [this](const QString &message) { showAlert(message, QString()); }, Qt::QueuedConnection);
    // The registry has listened since the start: a device it already holds
    // (one that arrived while nobody took devices) is taken now.
    QMetaObject::invokeMethod(this, [this] { takeNextDevice(); }, Qt::QueuedConnection);
}

void MainWindow::dropBrowser()
{
    if (!browser_)
        return;
    // The browser leaves the stack at once and browser_ is cleared, so currentView() stops
    // reporting Browser even before the widget is deleted.
    box_->removeWidget(browser_);
    browser_->deleteLater();
    browser_ = nullptr;
}

void MainWindow::showNoConnectView()
{
    // The no-device view is made current before the others are removed, so the stack never shows a
    // widget that is about to be deleted.
    box_->setCurrentWidget(noConnect_);
    dropBrowser();
    if (overview_) {
        box_->removeWidget(overview_);
        overview_->deleteLater();
        overview_ = nullptr;
    }
    updateCommands();
}

void MainWindow::showBeginToStartView()
{
    // Without a session there is no device to show, so the current view stays.
    if (!session_)
        return;
    dropBrowser();
    // An earlier overview is replaced by a new one bound to the current session.
    if (overview_) {
        box_->removeWidget(overview_);
        overview_->deleteLater();
    }
    auto *overview = new DeviceOverview(session_, box_);
    overview_ = overview;
    connect(overview, &DeviceOverview::categoryRequested, this, [this](PhotoCategory category) {
        // Queued: the overview's button is still in its own code.
        QMetaObject::invokeMethod(this, [this, category] { displayPhotoView(category); }, Qt::QueuedConnection);
    });
    connect(overview, &DeviceOverview::previewExportRequested, this,
            [this](const QList<PhotoRecordPtr> &photos) { exportPhotos(photos); });
    connect(overview, &DeviceOverview::importRequested, this, &MainWindow::importRequested);
    connect(overview, &DeviceOverview::exportRequested, flows_, &PictureEditFlows::exportCategories);
    // Export is offered in the overview; its request goes to flows_ as exportCategories.
    overview->setExportAvailable(true);
    box_->addWidget(overview);
    box_->setCurrentWidget(overview);
    updateCommands();
}

void MainWindow::showConnectView()
{
    // The existing overview is reloaded and shown again instead of being rebuilt; without one,
    // nothing changes.
    if (!session_ || !overview_)
        return;
    dropBrowser();
    overview_->reloadConnectView();
    box_->setCurrentWidget(overview_);
    updateCommands();
}

bool MainWindow::displayPhotoView(PhotoCategory category)
{
    // A category cannot open once the device has left, even while the session still exists.
    if (!session_ || session_->hasLeft())
        return false;
    dropBrowser();
    // Each category opens in a new browser; the one before is dropped first.
    browser_ = new PhotoBrowser(session_, box_);
    connect(browser_, &PhotoBrowser::exportRequested, this,
            [this](const QList<PhotoRecordPtr> &photos) { exportPhotos(photos); });
    connect(browser_, &PhotoBrowser::deleteRequested, this,
            [this](const QList<PhotoRecordPtr> &photos) { deleteCameraRollPhotos(photos); });
    // Queued: the browser's button is still in its code.
    connect(browser_, &PhotoBrowser::backRequested, this, &MainWindow::showConnectView,
            Qt::QueuedConnection);
    connect(browser_, &PhotoBrowser::importRequested, flows_, &PictureEditFlows::importPictures);
    connect(browser_, &PhotoBrowser::deletePicturesRequested, flows_,
            &PictureEditFlows::deletePictures);
    connect(browser_, &PhotoBrowser::addToAlbumRequested, flows_, &PictureEditFlows::addToAlbum);
    connect(browser_, &PhotoBrowser::albumsActionRequested, flows_,
            &PictureEditFlows::albumsAction);
    // Changes in the browser bring the menu entries up to date at once.
    connect(browser_, &PhotoBrowser::stateChanged, this, &MainWindow::updateCommands);
    box_->addWidget(browser_);
    box_->setCurrentWidget(browser_);
    // The browser stays shown even when the category cannot be entered; the return value tells the
    // caller.
    const bool entered = browser_->enterCategory(category);
    updateCommands();
    return entered;
}

void MainWindow::showAlert(const QString &message, const QString &informative)
{
    // Only one alert is open at a time: a new one closes the one before.
    if (alert_)
        alert_->close();
    auto *box = new QMessageBox(QMessageBox::Warning, ProductInfo::singleton().getProductTitle(), message,
                                QMessageBox::Ok, this);
    box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
    box->setInformativeText(informative);
    AccessibleNames::nameButtons(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = box;
    // Before the window is shown, opening is queued. The QPointer skips it when the box was closed
    // and deleted in the meantime, for example by a later alert.
    if (isVisible())
        box->open();
    else
        QMetaObject::invokeMethod(this, [box = QPointer<QMessageBox>(box)] { if (box) box->open(); },
                                  Qt::QueuedConnection);
}

FeedbackWindow *MainWindow::feedbackWindow() const
{
    // Feedback windows, the folder chooser, the confirmer and every edit are held by flows_; these
    // methods pass through to it.
    return flows_->feedbackWindow();
}

void MainWindow::setFolderChooser(FolderChooser chooser)
{
    flows_->setFolderChooser(std::move(chooser));
}

void MainWindow::setConfirmer(Confirmer confirmer)
{
    flows_->setConfirmer(std::move(confirmer));
}

void MainWindow::exportPhotos(const QList<PhotoRecordPtr> &photos)
{
    flows_->exportPhotos(photos);
}

void MainWindow::deleteCameraRollPhotos(const QList<PhotoRecordPtr> &photos)
{
    flows_->deleteCameraRollPhotos(photos);
}

void MainWindow::importPictures(const PhotoRecordPtr &album)
{
    flows_->importPictures(album);
}
