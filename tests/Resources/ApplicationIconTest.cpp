#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// The windows take the application icon from the resources; it must be a
// square picture that draws at every size a desktop asks for.
TEST(ApplicationIcon, IsCompiledInAndDrawsAtDesktopSizes)
{
    ASSERT_TRUE(QFile::exists(":/icons/snapvale.svg"));
    QSvgRenderer renderer(QStringLiteral(":/icons/snapvale.svg"));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF().width(), renderer.viewBoxF().height());
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << "the middle is covered";
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners are rounded off";
    }
}

} // namespace
