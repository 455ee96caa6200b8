/*
 * Shows a file to the person. It first asks a D-Bus file manager to select the file, and if that
 * fails it opens the containing folder through the desktop URL handler. A Backend holds both steps
 * as callbacks so tests can replace them; systemBackend() wires the real ones. reveal() says which
 * step worked.
 */
#include "FileReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

FileReveal::Backend FileReveal::systemBackend()
{
    return {[](const QUrl &file) { return showItemsOnSessionBus(file); },
            [](const QUrl &folder) { return QDesktopServices::openUrl(folder); }};
}

FileReveal::Method FileReveal::reveal(const QString &path) { return reveal(path, systemBackend()); }

FileReveal::Method FileReveal::reveal(const QString &path, const Backend &backend)
{
    const QFileInfo info(path);
    // An empty or missing path answers None without calling either callback.
    if (path.isEmpty() || !info.exists())
        return Method::None;
    // Each callback is tried only when it is set; a failure moves on to the next one.
    if (backend.showItems && backend.showItems(QUrl::fromLocalFile(info.absoluteFilePath())))
        return Method::FileManager;
    if (backend.openFolder && backend.openFolder(QUrl::fromLocalFile(info.absolutePath())))
        return Method::OpenFolder;
    return Method::None;
}

bool FileReveal::showItemsOnSessionBus(const QUrl &file, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Registered now, or startable by the bus on demand.
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    // Besides a running service, one the bus can start on demand also counts as reachable.
    const bool registered = names->isServiceRegistered(service).value();
    const QStringList activatable = names->activatableServiceNames().value();
    if (!registered && !activatable.contains(service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the id is left empty.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage answer = bus.call(call, QDBus::Block, timeoutMs);
    // The call blocks for up to timeoutMs. An error reply or a timeout answers false, so reveal()
    // falls back to opening the folder.
    return answer.type() == QDBusMessage::ReplyMessage;
}
