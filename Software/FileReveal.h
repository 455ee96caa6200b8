#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Shows a file selected in the person's file manager: first through the
// freedesktop FileManager1 interface on the session bus ("ShowItems"), which
// opens the folder with the file selected; when there is no session bus, no
// file manager answers on it, or the call fails, the file's folder is opened
// with the desktop's default handler instead.
class FileReveal {
public:
    enum class Method { None, FileManager, OpenFolder };

    struct Backend {
        // Asks a file manager to show `file` selected; answers whether one
        // took the request.
        std::function<bool(const QUrl &file)> showItems;
        // Opens `folder` with the desktop's default handler.
        std::function<bool(const QUrl &folder)> openFolder;
    };

    // The session bus and the desktop services.
    static Backend systemBackend();

    // Reveals `path` (an existing file or folder). Answers how, or None when
    // the path does not exist or neither way worked.
    static Method reveal(const QString &path);
    static Method reveal(const QString &path, const Backend &backend);

    // The FileManager1 call on the session bus, bounded in time.
    static bool showItemsOnSessionBus(const QUrl &file, int timeoutMs = 3000);
};
