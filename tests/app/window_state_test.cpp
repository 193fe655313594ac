#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "window_harness.h"

namespace zorvan {
namespace {

class WindowState : public ::testing::Test {
protected:
    void SetUp() override {
        harness.window.show();
        harness.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.window));
    }
    test::WindowHarness harness;
};

TEST_F(WindowState, FreshStartShowsEmptyBoxesTheDefaultDeviceNameAndFocusOnConvert) {
    EXPECT_EQ(harness.window.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(harness.window.windowTitle(), QStringLiteral("Convert Zorvan Export to Zorvan SCADA"));
    EXPECT_EQ(harness.Edit(1).text(), QString());
    EXPECT_EQ(harness.Edit(2).text(), QString());
    EXPECT_EQ(harness.Edit(3).text(), QStringLiteral("ZORVAN"));
    EXPECT_EQ(harness.Edit(4).text(), QString());
    EXPECT_EQ(harness.Memo().toPlainText(), QString());
    EXPECT_EQ(QApplication::focusWidget(), &harness.ConvertButton());
    EXPECT_TRUE(harness.dialogs.shown.empty());
    EXPECT_TRUE(harness.window.OpenDialog1.FileName.isEmpty());
}

TEST_F(WindowState, CaptionsOfButtonsAndLabelsCarryNoAccessKeys) {
    const std::pair<const char*, const char*> captions[] = {
        {"Button4", "Convert"},         {"Button5", "File to Import"}, {"Label1", "IP Address:"},
        {"Label2", "Device Name:"},     {"Label3", "Output File:"},
    };
    for (const auto& [name, caption] : captions) {
        const auto& control = harness.Control<QWidget>(name);
        const QString text = control.property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(caption)) << name;
    }
    for (const char* name : {"Button4", "Button5"}) {
        const auto& button = harness.Control<QPushButton>(name);
        EXPECT_FALSE(button.isDefault()) << name;
        EXPECT_FALSE(button.autoDefault()) << name;
    }
}

TEST_F(WindowState, TabWalksTheControlsInTabOrderSkippingTheOutputPath) {
    const char* const order[] = {"Memo4", "Edit1", "Button5", "Edit2", "Edit3", "Button4", "Memo4"};
    for (const char* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &harness.ConvertButton());
}

TEST_F(WindowState, OutputPathBoxCannotTakeFocusOrBeEdited) {
    QLineEdit& output = harness.Edit(4);
    EXPECT_FALSE(output.isEnabled());
    QTest::mouseClick(&output, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), &output);
    output.setFocus();
    EXPECT_NE(QApplication::focusWidget(), &output);
    QTest::keyClicks(&output, QStringLiteral("typed"));
    EXPECT_EQ(output.text(), QString());
    EXPECT_EQ(harness.Control<QWidget>("Panel1").focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowState, MemoWrapsWordsTakesTypingAndTabMovesOn) {
    QPlainTextEdit& memo = harness.Memo();
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(memo.isReadOnly());
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("uno"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("dos"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("uno\ndos"));
    QTest::keyClick(&memo, Qt::Key_Tab);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("uno\ndos")) << "Tab inserts nothing";
    EXPECT_EQ(QApplication::focusWidget(), &harness.Edit(1));
    EXPECT_EQ(harness.Edit(4).text(), QString()) << "typing changes nothing else";
}

TEST_F(WindowState, TypingAnExportPathLeavesTheOutputPath) {
    harness.Edit(1).setFocus();
    QTest::keyClicks(&harness.Edit(1), QStringLiteral("/tmp/otro.json"));
    EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("/tmp/otro.json"));
    EXPECT_EQ(harness.Edit(4).text(), QString());
}

TEST_F(WindowState, WindowIsAResizableTopLevelWindowWithItsOwn32PixelIcon) {
    const Qt::WindowFlags flags = harness.window.windowFlags();
    EXPECT_TRUE(harness.window.isWindow());
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(flags.testFlag(Qt::CustomizeWindowHint)) << "the system's usual frame and buttons";
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(harness.window.minimumSize(), QSize(0, 0));
    EXPECT_EQ(harness.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(harness.window.windowState(), Qt::WindowNoState);
    const QList<QSize> sizes = harness.window.windowIcon().availableSizes();
    EXPECT_EQ(sizes, QList<QSize>{QSize(32, 32)});
}

}  // namespace
}  // namespace zorvan
