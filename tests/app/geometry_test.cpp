// The window's geometry against the layout's table, which gives positions
// and sizes at 120 pixels per inch. Run at pixel ratio 1 (96 pixels per
// inch) and, by CTest, at 1.25 and 1.5 (120 and 144 pixels per inch).

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QTabWidget>

#include <string_view>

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
    {"Panel1", {0, 0, 804, 280}},
    {"Button5", {30, 297, 141, 31}},
    {"Edit1", {180, 298, 600, 28}},
    {"Label1", {30, 353, 72, 20}, true},
    {"Edit2", {180, 349, 600, 28}},
    {"Label2", {30, 403, 92, 20}, true},
    {"Edit3", {180, 399, 600, 28}},
    {"Label3", {30, 452, 76, 20}, true},
    {"Edit4", {180, 448, 600, 28}},
    {"KeepIdsFrom", {461, 489, 183, 29}},
    {"KeepIdsBrowse", {649, 488, 31, 31}},
    {"Button4", {686, 488, 94, 31}},
    // The memo's place, now the tabs' that hold it and the findings.
    {"PageTabs", {30, 528, 750, 206}},
};

int Scaled(int at120Ppi, qreal ratio) { return static_cast<int>(std::lround(at120Ppi * ratio * 96.0 / 120.0)); }

int InDevicePixels(int logical, qreal ratio) { return static_cast<int>(std::lround(logical * ratio)); }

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

TEST_F(Geometry, TheMemoFillsItsTabAndTheFindingsTabStandsBesideIt) {
    const auto& tabs = harness.Control<QTabWidget>("PageTabs");
    const auto& memo = harness.Control<QWidget>("Memo4");
    EXPECT_EQ(tabs.currentWidget(), &harness.Control<QWidget>("MemoPage"));
    EXPECT_EQ(memo.parentWidget(), tabs.currentWidget());
    EXPECT_EQ(memo.geometry(), tabs.currentWidget()->rect());
    EXPECT_GT(memo.height(), tabs.height() / 2);
    EXPECT_EQ(tabs.indexOf(&harness.Control<QWidget>("FindingsPage")), 1);
}

TEST_F(Geometry, ResizingGivesTheExtraRoomToTheTabsAndMovesNothingElse) {
    std::vector<QRect> before;
    for (const Placed& control : kControls) before.push_back(harness.Control<QWidget>(control.name).geometry());
    const QSize grown = harness.window.size() + QSize(300, 200);
    harness.window.resize(grown);
    QApplication::processEvents();
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        QRect want = before[i];
        if (std::string_view(kControls[i].name) == "PageTabs") want.setSize(want.size() + QSize(300, 200));
        EXPECT_EQ(harness.Control<QWidget>(kControls[i].name).geometry(), want) << kControls[i].name;
    }
    harness.window.showMaximized();
    QApplication::processEvents();
    // A screen shorter than the window takes height from the panel, never width.
    EXPECT_EQ(harness.Control<QWidget>("Panel1").width(), before[0].width()) << "the white panel keeps its width";
}

/// Whether two parts of the window cover a common pixel.
bool Overlap(const QWidget& a, const QWidget& b) { return a.geometry().intersects(b.geometry()); }

TEST_F(Geometry, OnA1366By768ScreenEveryPartFitsWhole) {
    // The client area a maximised window gets there: the screen less a
    // 40-pixel taskbar and a 30-pixel title bar, in device pixels.
    const QSize device(1366, 768 - 40 - 30);
    const QSize fits(static_cast<int>(device.width() / ratio), static_cast<int>(device.height() / ratio));
    if (harness.window.height() * ratio > device.height()) {
        harness.window.resize(fits);
    }
    QApplication::processEvents();
    const QRect client = harness.window.rect();
    EXPECT_LE(client.height() * ratio, device.height());
    // The table's parts and the reading controls that share Convert's row.
    std::vector<const char*> names;
    for (const Placed& control : kControls) names.push_back(control.name);
    names.insert(names.end(), {"ReadButton", "RepeatBox", "RepeatInterval", "StopButton"});
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QWidget& part = harness.Control<QWidget>(names[i]);
        EXPECT_TRUE(client.contains(part.geometry())) << names[i] << " lies wholly inside";
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            EXPECT_FALSE(Overlap(part, harness.Control<QWidget>(names[j]))) << names[i] << " and " << names[j];
        }
    }
    const auto& tabs = harness.Control<QTabWidget>("PageTabs");
    EXPECT_GE(tabs.height(), 96) << "room for a few lines of the memo or findings";
    EXPECT_GE(harness.Control<QWidget>("Panel1").height(), 56) << "the logo stays in sight";
    const auto& logo = harness.Control<QWidget>("Image1");
    EXPECT_EQ(logo.geometry(), harness.Control<QFrame>("Panel1").contentsRect());
}

}  // namespace
}  // namespace zorvan
