// Tests the logo: where it is drawn, at each screen density, and the pixels painted.
#include <cmath>
#include <cstdlib>

#include <QImage>

#include <gtest/gtest.h>

#include "app/logo_view.h"
#include "window_harness.h"

namespace zorvan {
namespace {

TEST(Logo, FitPictureShrinksProportionallyCentresAndNeverEnlarges) {
    struct Case {
        QSize picture, area;
        QRect drawn;
    } const cases[] = {
        {{2152, 1054}, {802, 278}, {117, 0, 567, 278}},  // the window at 120 pixels per inch
        {{2152, 1054}, {801, 278}, {117, 0, 567, 278}},
        {{2152, 1054}, {641, 222}, {94, 0, 453, 222}},   // at 96 pixels per inch
        {{2152, 1054}, {802, 600}, {0, 104, 802, 392}},  // limited by the width
        {{2152, 1054}, {2152, 1054}, {0, 0, 2152, 1054}},
        {{100, 50}, {802, 278}, {351, 114, 100, 50}},  // smaller: natural size, centred
        {{900, 100}, {802, 278}, {0, 94, 802, 89}},    // wider only
        {{100, 400}, {802, 278}, {366, 0, 69, 278}},   // taller only
        {{2152, 1054}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitPicture(c.picture, c.area), c.drawn)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.area.width() << "x" << c.area.height();
    }
}

TEST(Logo, IsDrawnCentredInThePanelAtTheScreenDensity) {
    test::WindowHarness harness;
    auto& logo = harness.Control<LogoView>("Image1");
    ASSERT_DOUBLE_EQ(logo.devicePixelRatioF(), test::ExpectedPixelRatio());
    ASSERT_EQ(logo.Picture().size(), QSize(2152, 1054)) << "decoded when the window is created";
    if (test::ExpectedPixelRatio() == 1.25) {
        EXPECT_EQ(logo.DrawnRect(), QRect(117, 0, 567, 278));
    } else {
        EXPECT_EQ(logo.DrawnRect(), QRect(94, 0, 453, 222));
    }
}

int ColourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(Logo, PaintedPixelsShowThePictureShrunkIntoItsPlace) {
    test::WindowHarness harness;
    auto& logo = harness.Control<LogoView>("Image1");
    const QImage painted = logo.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), logo.DeviceArea());
    const QRect drawn = logo.DrawnRect();
    const QImage& picture = logo.Picture();
    // Points inside flat parts of the artwork: the device body, the arrow's
    // middle, the monitor frame and screen, the white margin.
    const QPoint samples[] = {{190, 500}, {915, 490}, {1485, 400}, {1520, 560}, {1540, 230}, {60, 60}};
    for (const QPoint& at : samples) {
        const QPoint device(drawn.x() + at.x() * drawn.width() / picture.width(),
                            drawn.y() + at.y() * drawn.height() / picture.height());
        EXPECT_LE(ColourDistance(painted.pixel(device), picture.pixel(at)), 60)
            << "picture point " << at.x() << "," << at.y() << " drawn at " << device.x() << "," << device.y();
    }
    // Left and right of the picture the panel's white shows.
    EXPECT_EQ(painted.pixel(drawn.x() / 2, painted.height() / 2), qRgb(255, 255, 255));
    EXPECT_EQ(painted.pixel(drawn.right() + (painted.width() - drawn.right()) / 2, painted.height() / 2),
              qRgb(255, 255, 255));
}

}  // namespace
}  // namespace zorvan
