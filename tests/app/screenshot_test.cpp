// Shows the real window on a real screen (an X server, or Windows under Wine
// on one), checks that it was mapped and looks like the layout, and saves a
// screenshot to the path given as argument.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "wine_qt_environment.h"

#include "logo_view.h"
#include "qt_window_dialogs.h"
#include "unit1.h"

namespace {

QString g_screenshotPath;

TEST(Screenshot, RealWindowIsMappedAndSavedAsPicture) {
    const QString platform = QGuiApplication::platformName();
    ASSERT_TRUE(platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal"))
        << "needs a real screen (X, or Windows under Wine), not " << platform.toStdString();
    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << "the window was not mapped";
    QTest::qWait(200);  // let the first paint reach the server

    const qreal ratio = window.devicePixelRatioF();
    // Taken from the X server's screen, not from Qt's own drawing: what is
    // there is what the window put on the screen.
    const QRect frame = window.frameGeometry();
    const QImage shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(g_screenshotPath.isEmpty());
    QDir().mkpath(QFileInfo(g_screenshotPath).path());
    ASSERT_TRUE(shot.save(g_screenshotPath, "PNG")) << g_screenshotPath.toStdString();

    // The logo's white panel across the top and the logo inside it.
    const auto* logo = window.findChild<zorvan::LogoView*>(QStringLiteral("Image1"));
    ASSERT_NE(logo, nullptr);
    const QPoint origin = logo->mapTo(&window, QPoint(0, 0)) * ratio;
    const QRect drawn = logo->DrawnRect().translated(origin);
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen.pixel(drawn.x() / 2, drawn.center().y()), qRgb(255, 255, 255)) << "white margin";
    int dark = 0;
    for (int x = drawn.left(); x <= drawn.right(); ++x) dark += qGray(screen.pixel(x, drawn.center().y())) < 128;
    EXPECT_GT(dark, drawn.width() / 4) << "the logo's device, arrow and monitor cross the middle line";
}

}  // namespace

int main(int argc, char* argv[]) {
    zorvan::test::RestoreQtVariablesPassedThroughWine();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_screenshotPath = QString::fromLocal8Bit(argv[1]);
    return RUN_ALL_TESTS();
}
