#include <QDir>
#include <QGuiApplication>
#ifdef SNAPVALE_TEST_WIDGETS
#include <QApplication>
#endif
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Never touch the user's real folders: every data location points into a
    // temporary home for the life of the test process.
    QTemporaryDir home(QDir::tempPath() + "/snapvale-home-XXXXXX");
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef SNAPVALE_TEST_WIDGETS
    // Widget tests need the widgets application object.
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
