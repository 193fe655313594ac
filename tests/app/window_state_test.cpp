// Tests the window as it starts: its boxes, captions, tab order, accessible names and icon.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "window_harness.h"

namespace zorvan {
namespace {

// Fixture for every test below. Each test gets its own harness, and SetUp shows and activates the
// harness's window before the test body runs.
class WindowState : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test when the window cannot be shown active, because the focus
    // checks and key clicks below need a window that receives input.
    void SetUp() override { ASSERT_TRUE(harness.ShowActive()); }
    test::WindowHarness harness;
};

// Checks the state straight after showing: only the device name box holds text, the memo and the
// KeepIdsFrom box are empty, no dialog has been shown and the open dialog holds no file name.
TEST_F(WindowState, FreshStartShowsEmptyBoxesTheDefaultDeviceNameAndFocusOnConvert) {
    EXPECT_EQ(harness.window.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(harness.window.windowTitle(), QStringLiteral("Convert Zorvan Export to Zorvan SCADA"));
    EXPECT_EQ(harness.Edit(1).text(), QString());
    EXPECT_EQ(harness.Edit(2).text(), QString());
    // The device name box starts filled, while the other three boxes start empty.
    EXPECT_EQ(harness.Edit(3).text(), QStringLiteral("ZORVAN"));
    EXPECT_EQ(harness.Edit(4).text(), QString());
    EXPECT_EQ(harness.Control<QLineEdit>("KeepIdsFrom").text(), QString()) << "Convert draws new ids";
    EXPECT_EQ(harness.Memo().toPlainText(), QString());
    // Focus starts on the Convert button, and the tab order test below starts its walk from there.
    EXPECT_EQ(QApplication::focusWidget(), &harness.ConvertButton());
    EXPECT_TRUE(harness.dialogs.shown.empty());
    EXPECT_TRUE(harness.window.OpenDialog1.FileName.isEmpty());
}

TEST_F(WindowState, CaptionsOfButtonsAndLabelsCarryNoAccessKeys) {
    // Pairs of object name and exact caption. An '&' in a caption would add an access key, so
    // comparing whole strings shows that none is present.
    const std::pair<const char*, const char*> captions[] = {
        {"Button4", "Convert"},     {"Button5", "File to Import"}, {"Label1", "IP Address:"},
        {"Label2", "Device Name:"}, {"Label3", "Output File:"},
    };
    for (const auto& [name, caption] : captions) {
        const auto& control = harness.Control<QWidget>(name);
        // Reading the "text" property works for both the push buttons and the labels, so one loop
        // serves both kinds of control.
        const QString text = control.property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(caption)) << name;
    }
    // Neither button is marked default or auto-default.
    for (const char* name : {"Button4", "Button5"}) {
        const auto& button = harness.Control<QPushButton>(name);
        EXPECT_FALSE(button.isDefault()) << name;
        EXPECT_FALSE(button.autoDefault()) << name;
    }
}

TEST_F(WindowState, TabWalksTheControlsInTabOrderSkippingTheOutputPath) {
    // Read device and Repeat with its interval come after the name box (Stop
    // only while a read runs), then "Keep ids from" and its button, then the
    // tabs (a QTabBar inside PageTabs).
    const char* const order[] = {"Memo4",      "Edit1",     "Button5",        "Edit2",       "Edit3",
                                 "ReadButton", "RepeatBox", "RepeatInterval", "KeepIdsFrom", "KeepIdsBrowse",
                                 "",           "Button4",   "Memo4"};
    // Each step presses Tab on whatever widget has focus now, starting from Convert where SetUp
    // leaves it, so one wrong step shifts every later expectation. Edit4 never appears because it
    // is disabled (see OutputPathBoxCannotTakeFocusOrBeEdited).
    for (const char* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // ASSERT rather than EXPECT, because the next lines dereference the focus widget.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // An empty entry stands for the tab bar, which has no object name to compare, so it is
        // matched by its parent and its class instead.
        if (*expected == '\0') {
            EXPECT_EQ(QApplication::focusWidget()->parentWidget(), &harness.Control<QWidget>("PageTabs"));
            EXPECT_TRUE(QApplication::focusWidget()->inherits("QTabBar"));
        } else {
            // The closing "Memo4" entry shows that Tab from Convert wraps round to the first
            // control.
            EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected);
        }
    }
    // Shift+Tab from the memo goes back across the wrap to Convert.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &harness.ConvertButton());
}

TEST_F(WindowState, WithTheFindingsShownTabWalksFromTheTabsToTheListAndBack) {
    // Alt+F works because the second tab's text is "&Findings", which is checked at the end of
    // this test.
    QTest::keyClick(&harness.window, Qt::Key_F, Qt::AltModifier);
    auto& tabs = harness.Control<QTabWidget>("PageTabs");
    EXPECT_EQ(tabs.currentWidget(), &harness.Control<QWidget>("FindingsPage")) << "Alt+F shows the findings";
    // Focus is placed on the last control before the tabs, so the walk starts just ahead of the
    // tab bar.
    harness.Control<QWidget>("KeepIdsBrowse").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QApplication::focusWidget()->inherits("QTabBar"));
    // On the findings page the list follows the tab bar, and then focus leaves the page for
    // Convert.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &harness.Control<QWidget>("FindingsList"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &harness.ConvertButton())
        << QApplication::focusWidget()->objectName().toStdString();
    // From Convert the walk would reach Memo4, but the memo sits on the hidden MemoPage, so focus
    // goes on to Edit1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &harness.Edit(1)) << "the hidden memo is skipped";
    QTest::keyClick(&harness.window, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(tabs.currentWidget(), &harness.Control<QWidget>("MemoPage")) << "Alt+I shows the memo again";
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("&Import File"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("&Findings"));
}

// The same walk with the plant page current: after the tab bar come the page's five buttons, then
// the table, then Convert.
TEST_F(WindowState, WithThePlantShownTabWalksEveryControlOfThePage) {
    QTest::keyClick(&harness.window, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(harness.Control<QTabWidget>("PageTabs").currentWidget(), &harness.Control<QWidget>("PlantPage"))
        << "Alt+L shows the plant";
    harness.Control<QWidget>("KeepIdsBrowse").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QApplication::focusWidget()->inherits("QTabBar"));
    // Each Tab moves on from the previous control, so this list must match the page's tab order
    // exactly.
    for (const char* expected : {"AddExportsButton", "OpenListButton", "SaveListButton", "ConvertPlantButton",
                                 "SavePlantAsButton", "PlantTable", "Button4"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected);
    }
}

TEST_F(WindowState, BoxesMemoLogoAndFindingsHaveAccessibleNames) {
    // One row per control, giving the expected accessible name and whether a non-empty accessible
    // description is expected.
    struct Named {
        const char* control;
        const char* name;
        bool described;
    } const named[] = {
        {"Edit1", "File to Import", false},
        {"Edit2", "IP Address", false},
        {"Edit3", "Device Name", false},
        {"Edit4", "Output File", false},
        {"Memo4", "Import File", true},
        {"Image1", "ZorvanConvert logo", true},
        {"FindingsList", "Findings", true},
        {"KeepIdsFrom", "Keep ids from", true},
        {"KeepIdsBrowse", "Choose the file to keep ids from", true},
        {"PlantTable", "Plant", true},
    };
    for (const Named& n : named) {
        // queryAccessibleInterface returns null when no interface exists for the widget, and the
        // next line guards against that.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&harness.Control<QWidget>(n.control));
        ASSERT_NE(accessible, nullptr) << n.control;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(n.name)) << n.control;
        // Checks both ways: a described control must have some description and an undescribed one
        // must have none. The description text itself is not compared.
        EXPECT_EQ(accessible->text(QAccessible::Description).isEmpty(), !n.described) << n.control;
    }
    // The captions name their boxes for the screen reader's "labelled by" too.
    for (const auto& [label, box] : {std::pair{"Label1", "Edit2"}, {"Label2", "Edit3"}, {"Label3", "Edit4"}}) {
        EXPECT_EQ(harness.Control<QLabel>(label).buddy(), &harness.Control<QWidget>(box)) << label;
    }
}

TEST_F(WindowState, OutputPathBoxCannotTakeFocusOrBeEdited) {
    QLineEdit& output = harness.Edit(4);
    // Being disabled is what keeps both the mouse click and setFocus below from moving focus to
    // the box, and what keeps typed keys out of it.
    EXPECT_FALSE(output.isEnabled());
    QTest::mouseClick(&output, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), &output);
    output.setFocus();
    EXPECT_NE(QApplication::focusWidget(), &output);
    QTest::keyClicks(&output, QStringLiteral("typed"));
    EXPECT_EQ(output.text(), QString());
    // Panel1 takes no focus either, which is why the tab walk above never stops on it.
    EXPECT_EQ(harness.Control<QWidget>("Panel1").focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowState, MemoWrapsWordsTakesTypingAndTabMovesOn) {
    QPlainTextEdit& memo = harness.Memo();
    // WidgetWidth wrapping with no horizontal bar makes long lines wrap instead of scrolling
    // sideways. The vertical bar appears only once the text outgrows the box.
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(memo.isReadOnly());
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("uno"));
    // Return inserts a line break, which toPlainText reports as "\n".
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("dos"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("uno\ndos"));
    // Tab moves focus out of the memo instead of inserting a tab character, and lands on Edit1,
    // the next control in tab order.
    QTest::keyClick(&memo, Qt::Key_Tab);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("uno\ndos")) << "Tab inserts nothing";
    EXPECT_EQ(QApplication::focusWidget(), &harness.Edit(1));
    EXPECT_EQ(harness.Edit(4).text(), QString()) << "typing changes nothing else";
}

// Typing into Edit1 is not expected to fill Edit4; the output path stays empty while a path is
// typed.
TEST_F(WindowState, TypingAnExportPathLeavesTheOutputPath) {
    harness.Edit(1).setFocus();
    QTest::keyClicks(&harness.Edit(1), QStringLiteral("/tmp/otro.json"));
    EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("/tmp/otro.json"));
    EXPECT_EQ(harness.Edit(4).text(), QString());
}

TEST_F(WindowState, WindowIsAResizableTopLevelWindowWithItsOwn32PixelIcon) {
    const Qt::WindowFlags flags = harness.window.windowFlags();
    EXPECT_TRUE(harness.window.isWindow());
    // WindowType_Mask strips the hint bits so only the window type is compared. Qt::Window means a
    // plain top-level window rather than a dialog, tool or popup.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(flags.testFlag(Qt::CustomizeWindowHint)) << "the system's usual frame and buttons";
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // A minimum of 0×0 and a maximum of QWIDGETSIZE_MAX in both directions are Qt's unconstrained
    // values, so no size limit restricts resizing.
    EXPECT_EQ(harness.window.minimumSize(), QSize(0, 0));
    EXPECT_EQ(harness.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // WindowNoState means the window starts neither minimized, maximized nor full screen.
    EXPECT_EQ(harness.window.windowState(), Qt::WindowNoState);
    const QList<QSize> sizes = harness.window.windowIcon().availableSizes();
    // Exactly one size is offered, so the icon holds only a 32×32 image.
    EXPECT_EQ(sizes, QList<QSize>{QSize(32, 32)});
}

}  // namespace
}  // namespace zorvan
