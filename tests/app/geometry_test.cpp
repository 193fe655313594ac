// The window's geometry against the layout's table, which gives positions
// and sizes at 120 pixels per inch. Run at pixel ratio 1 (96 pixels per
// inch) and, by CTest, at 1.25 (120 pixels per inch).

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QFrame>
#include <QScreen>

#include <gtest/gtest.h>

#include "window_harness.h"

namespace zorvan {
namespace {

struct Placed {
    const char* name;
    QRect at120Ppi;
    bool sizedByText = false;  ///< a label: its size is that of its text in the font in use
};

// Positions relative to the window's client area.
const Placed kControls[] = {
    {"Panel1", {0, 0, 804, 280}},     {"Button5", {30, 297, 141, 31}}, {"Edit1", {180, 298, 600, 28}},
    {"Label1", {30, 353, 72, 20}, true}, {"Edit2", {180, 349, 600, 28}}, {"Label2", {30, 403, 92, 20}, true},
    {"Edit3", {180, 399, 600, 28}},   {"Label3", {30, 452, 76, 20}, true}, {"Edit4", {180, 448, 600, 28}},
    {"Button4", {686, 488, 94, 31}},  {"Memo4", {30, 528, 750, 206}},
};

int Scaled(int at120Ppi, qreal ratio) {
    return static_cast<int>(std::lround(at120Ppi * ratio * 96.0 / 120.0));
}

int InDevicePixels(int logical, qreal ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

/// Checks `logical` (in Qt's logical pixels) against the table's `at120Ppi` at `ratio`.
/// At ratio 1 the stored layout is the table times 0.8 exactly; at other
/// ratios Qt's scaling of the stored layout may differ by one device pixel.
void ExpectPlaced(const char* name, QRect logical, QRect at120Ppi, qreal ratio, int tolerance) {
    const int got[] = {logical.x(), logical.y(), logical.width(), logical.height()};
    const int want[] = {at120Ppi.x(), at120Ppi.y(), at120Ppi.width(), at120Ppi.height()};
    const char* what[] = {"left", "top", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(InDevicePixels(got[i], ratio) - Scaled(want[i], ratio)), tolerance)
            << name << " " << what[i] << ": " << InDevicePixels(got[i], ratio) << " device pixels, want "
            << Scaled(want[i], ratio);
    }
}

class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        ratio = harness.window.devicePixelRatioF();
        ASSERT_DOUBLE_EQ(ratio, test::ExpectedPixelRatio());
        tolerance = ratio == 1.0 ? 0 : 1;
        harness.window.show();
    }
    test::WindowHarness harness;
    qreal ratio = 1;
    int tolerance = 0;
};

TEST_F(Geometry, ControlsStandWhereTheLayoutPutsThem) {
    for (const Placed& control : kControls) {
        const auto& widget = harness.Control<QWidget>(control.name);
        if (control.sizedByText) {
            EXPECT_EQ(widget.size(), widget.sizeHint()) << control.name;
            ExpectPlaced(control.name, QRect(widget.pos(), QSize()), QRect(control.at120Ppi.topLeft(), QSize()), ratio,
                         tolerance);
        } else {
            ExpectPlaced(control.name, widget.geometry(), control.at120Ppi, ratio, tolerance);
        }
    }
}

TEST_F(Geometry, ClientAreaIs804By766At120PixelsPerInch) {
    ExpectPlaced("client area", QRect(QPoint(0, 0), harness.window.size()), QRect(0, 0, 804, 766), ratio, tolerance);
}

TEST_F(Geometry, WindowStandsAtTheStoredScreenPositionUnscaled) {
    const QPoint logical = harness.window.frameGeometry().topLeft() - harness.window.screen()->geometry().topLeft();
    EXPECT_LE(std::abs(InDevicePixels(logical.x(), ratio) - 521), 1);
    EXPECT_LE(std::abs(InDevicePixels(logical.y(), ratio) - 97), 1);
}

TEST_F(Geometry, LogoFillsThePanelInsideItsBevel) {
    const auto& panel = harness.Control<QFrame>("Panel1");
    const auto& logo = harness.Control<QWidget>("Image1");
    EXPECT_EQ(panel.frameWidth(), 1);
    EXPECT_EQ(logo.geometry(), panel.contentsRect());
    // 802 x 278 at 120 pixels per inch, give or take the pixel the panel's
    // rounded width leaves.
    ExpectPlaced("Image1", logo.geometry(), QRect(1, 1, 802, 278), ratio, 1);
}

TEST_F(Geometry, ResizingMovesAndStretchesNothing) {
    std::vector<QRect> before;
    for (const Placed& control : kControls) before.push_back(harness.Control<QWidget>(control.name).geometry());
    for (const QSize size : {harness.window.size() + QSize(300, 200), QSize(200, 150)}) {
        harness.window.resize(size);
        QApplication::processEvents();
        for (std::size_t i = 0; i < std::size(kControls); ++i) {
            EXPECT_EQ(harness.Control<QWidget>(kControls[i].name).geometry(), before[i])
                << kControls[i].name << " after resizing to " << size.width() << "x" << size.height();
        }
    }
    harness.window.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(harness.Control<QWidget>("Panel1").geometry(), before[0]) << "the white panel keeps its width";
}

}  // namespace
}  // namespace zorvan
