// Every window of the desktop interface, built by the gallery's scenes with
// the demo device's data: under a dark palette none keeps a light
// background, and every control an assistive tool can reach carries a name
// and a description.

#include "GalleryScenes.h"
#include "InterfaceStyle.h"
#include "PaletteFollower.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Pages the gallery builds around single widgets to show them side by
// side; they are no windows of the program (the windows that hold those
// widgets name them).
bool isSheet(const QString &name)
{
    return name == QLatin1String("artwork") || name == QLatin1String("buttons") ||
           name == QLatin1String("category-menu");
}

// The share of a window's pixels that are light (lightness above 180 of
// 255), sampled on a grid.
double lightShare(const QImage &image)
{
    int light = 0, all = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            ++all;
            if (QColor(image.pixel(x, y)).lightness() > 180)
                ++light;
        }
    return all ? double(light) / all : 0;
}

// What a person operates: buttons, check boxes, sliders, combo boxes, line
// edits, item views, labels with links and anything else that takes the
// keyboard focus. The
// scroll bars and viewport of a scroll area and a combo box's line edit are
// parts of them, named by them.
bool isControl(QWidget *w)
{
    if (auto *bar = qobject_cast<QScrollBar *>(w))
        if (qobject_cast<QAbstractScrollArea *>(bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr))
            return false;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w)
        return false;
    // A table's header is read as part of the table.
    if (qobject_cast<QHeaderView *>(w))
        return false;
    // A label is operated only when it holds links.
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text().contains(QLatin1String("<a ")) &&
               (label->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QComboBox *>(w) ||
        qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractItemView *>(w))
        return true;
    return w->focusPolicy() != Qt::NoFocus && !w->isWindow();
}

QString describe(QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(w->objectName());
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
        text += QStringLiteral(" [%1]").arg(b->text());
    return text;
}

// The palette and style of a light desktop theme for the length of a test,
// the previous ones back at the end.
class LightTheme {
public:
    LightTheme() : palette_(QApplication::palette()), style_(QApplication::style()->name())
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    ~LightTheme()
    {
        QApplication::setPalette(palette_);
        QApplication::setStyle(QStyleFactory::create(style_));
    }

private:
    QPalette palette_;
    QString style_;
};

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// A derived colour follows the theme when it changes while the widget is
// shown, and every role not derived keeps following the theme too.
TEST(WindowLooks, ADerivedColourFollowsTheThemeAndLeavesTheOtherRolesToIt)
{
    LightTheme theme;
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Page"), &window);
    PaletteFollower::follow(label, QPalette::WindowText, &InterfaceStyle::titleColour);
    window.show();
    const QPalette light = QApplication::palette();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), InterfaceStyle::titleColour(light));

    const QPalette dark = GalleryScenes::darkPalette();
    QApplication::setPalette(dark);
    settle(20);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), InterfaceStyle::titleColour(dark));
    EXPECT_GT(label->palette().color(QPalette::WindowText).lightness(), 128) << "a dark theme's title reads light";
    EXPECT_EQ(label->palette().color(QPalette::Window), dark.color(QPalette::Window));
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText),
              InterfaceStyle::titleColour([&] {
                  QPalette p = dark;
                  p.setCurrentColorGroup(QPalette::Disabled);
                  return p;
              }()));

    // A parent's own palette is what its children derive from.
    QPalette parentPalette = window.palette();
    parentPalette.setColor(QPalette::Window, QColor(0, 0, 90));
    window.setPalette(parentPalette);
    settle(5);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), InterfaceStyle::titleColour(window.palette()));

    QApplication::setPalette(light);
    settle(20);
    window.setPalette(QPalette());
    settle(5);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), InterfaceStyle::titleColour(light));
}

// Each window is built under a light theme and the desktop then turns dark
// while it is open: what it paints follows the palette, including the
// colours it derives from it.
TEST(WindowLooks, TurnedDarkNoWindowKeepsALightBackground)
{
    TempDir scratch;
    LightTheme theme;
    const QPalette lightPalette = QApplication::palette();
    QStringList light;
    int seen = 0;
    GalleryScenes scenes(scratch.path(), [&](QWidget *window, const QString &name) {
        if (isSheet(name))
            return;
        ++seen;
        QApplication::setPalette(GalleryScenes::darkPalette());
        settle(20);
        // A dark window may show light pictures (thumbnails, artwork), but
        // its panels, lists and text areas are dark: most of it is.
        const double share = lightShare(window->grab().toImage());
        if (share > 0.25)
            light << QStringLiteral("%1: %2% light").arg(name).arg(qRound(share * 100));
        QApplication::setPalette(lightPalette);
        settle(5);
    });
    EXPECT_EQ(scenes.run(), 0);
    EXPECT_GT(seen, 30);
    EXPECT_TRUE(light.isEmpty()) << light.join(QLatin1Char('\n')).toStdString();
}

TEST(WindowLooks, EveryControlOfEveryWindowHasAnAccessibleNameAndDescription)
{
    TempDir scratch;
    QStringList unnamed;
    int controls = 0;
    GalleryScenes scenes(scratch.path(), [&](QWidget *window, const QString &name) {
        if (isSheet(name))
            return;
        QList<QWidget *> widgets{window};
        widgets += window->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(widgets)) {
            if (!w->isVisibleTo(window) && w != window)
                continue;
            if (w == window || !isControl(w))
                continue;
            ++controls;
            if (w->accessibleName().trimmed().isEmpty() || w->accessibleDescription().trimmed().isEmpty())
                unnamed << QStringLiteral("%1: %2%3%4")
                               .arg(name, describe(w),
                                    w->accessibleName().isEmpty() ? QStringLiteral(" without a name") : QString(),
                                    w->accessibleDescription().isEmpty() ? QStringLiteral(" without a description")
                                                                         : QString());
        }
    });
    EXPECT_EQ(scenes.run(), 0);
    EXPECT_GT(controls, 100);
    unnamed.removeDuplicates();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " controls:\n"
                                   << unnamed.join(QLatin1Char('\n')).toStdString();
}
