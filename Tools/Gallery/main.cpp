// snapvale-gallery [-o DIR] [--scale S] [--size WxH] [--dark]
//
// Renders every widget and window of the desktop interface to PNG files
// under the offscreen platform, filled with the demo device's data (a
// generated simulated device loaded through a device session). Without
// --scale it renders at scale 1 and at scale 2 (HiDPI) by running itself
// once for each; files are named <picture>@<scale>x.png. --size renders the
// main window and the overview and browser scenes at that window size
#include "Artwork.h"
#include "GalleryScenes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

QString g_out;
QString g_scale = QStringLiteral("1");
int g_written = 0;
int g_unwritten = 0;

// Saves a scene's window as <name>@<scale>x.png in the output folder.
void shoot(QWidget *w, const QString &name)
{
    const QString path = QStringLiteral("%1/%2@%3x.png").arg(g_out, name, g_scale);
    if (w->grab().save(path)) {
        ++g_written;
        std::fprintf(stderr, "wrote %s\n", qPrintable(path));
    } else {
        ++g_unwritten;
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }
}

struct Arguments {
    QString out = QStringLiteral("gallery");
    QString scale;
    QString size;
    bool dark = false;
};

// The window size of --size ("WxH"), or an invalid size when it is not one
// the gallery renders.
QSize parseSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    if (size.width() < 320 || size.width() > 3840 || size.height() < 240 || size.height() > 2400)
        return {};
    return size;
}

// Refuses, with the reason on standard error, what the gallery cannot
// render or write: a scale outside 1 to 4 (the pictures would not fit in
// memory), a size outside 320x240 to 3840x2400, and an output path that is
// not a folder (a plain file, a device node, a FIFO) or cannot be made one.
bool checkArguments(const Arguments &a)
{
    if (!a.scale.isEmpty()) {
        bool numeric = false;
        const double scale = a.scale.toDouble(&numeric);
        if (!numeric || scale < 1 || scale > 4) {
            std::fprintf(stderr, "--scale takes a number from 1 to 4, not \"%s\"\n", qPrintable(a.scale));
            return false;
        }
    }
    if (!a.size.isEmpty() && !parseSize(a.size).isValid()) {
        std::fprintf(stderr, "--size takes WIDTHxHEIGHT from 320x240 to 3840x2400, not \"%s\"\n",
                     qPrintable(a.size));
        return false;
    }
    const QFileInfo out(a.out);
    if ((out.exists() || out.isSymLink()) && !out.isDir()) {
        std::fprintf(stderr, "%s is not a folder\n", qPrintable(a.out));
        return false;
    }
    if (!out.exists() && !QDir().mkpath(a.out)) {
        std::fprintf(stderr, "could not make the folder %s\n", qPrintable(a.out));
        return false;
    }
    if (!QFileInfo(a.out).isWritable()) {
        std::fprintf(stderr, "the folder %s cannot be written to\n", qPrintable(a.out));
        return false;
    }
    return true;
}

int runAllScales(const QString &self, const Arguments &a)
{
    for (const char *scale : {"1", "2"}) {
        QStringList args{QStringLiteral("-o"), a.out, QStringLiteral("--scale"), QString::fromLatin1(scale)};
        if (!a.size.isEmpty())
            args << QStringLiteral("--size") << a.size;
        if (a.dark)
            args << QStringLiteral("--dark");
        const int status = QProcess::execute(self, args);
        if (status != 0)
            return status;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-o") && i + 1 < argc)
            a.out = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--scale") && i + 1 < argc)
            a.scale = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--size") && i + 1 < argc)
            a.size = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--dark"))
            a.dark = true;
        else {
            std::fprintf(stderr, "usage: snapvale-gallery [-o DIR] [--scale 1-4] [--size WxH] [--dark]\n");
            return 2;
        }
    }
    if (!checkArguments(a))
        return 1;
    if (a.scale.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runAllScales(QCoreApplication::applicationFilePath(), a);
    }
    const QString out = a.out;
    const QString scale = a.scale;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", scale.toLatin1());
    QTemporaryDir home(QDir::tempPath() + "/snapvale-gallery-XXXXXX");
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    if (a.dark) {
        // Fusion with a dark palette: how the windows look under a dark theme.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GalleryScenes::darkPalette());
    }
    g_out = out;
    g_scale = scale;
    QDir().mkpath(out);

    GalleryScenes scenes(home.path(), shoot);
    if (!a.size.isEmpty())
        scenes.setWindowSize(parseSize(a.size));
    int status = scenes.run();
    const QStringList missing = Artwork::missingNames();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "pictures without a drawing: %s\n", qPrintable(missing.join(", ")));
        status = 1;
    }
    std::fprintf(stderr, "%d pictures at scale %s in %s\n", g_written, qPrintable(scale), qPrintable(out));
    if (g_unwritten > 0) {
        std::fprintf(stderr, "%d pictures could not be written\n", g_unwritten);
        status = 1;
    }
    return status;
}
