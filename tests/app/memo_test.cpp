// The memo on its own: texts of every size go in whole, large ones in
// slices from the event loop that nothing typed can get between.

#include <algorithm>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include "app/memo.h"
#include "app/memo_text.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::WaitUntilFilled;

/// `count` lines of varied length, with non-ASCII letters, an empty line
/// every 100 (but never last) and a long line every 250 that wraps; joined
/// by LF.
std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        if (i % 100 == 99 && i + 1 < count) continue;
        text += "línea " + std::to_string(i) +
                " \xE2\x86\x92 \"valor\": " + std::string(static_cast<std::size_t>(i % 7), 'x');
        if (i % 250 == 0) text += std::string(300, 'w') + " fin";
    }
    return text;
}

/// How many lines the memo's document holds: line breaks inside a block
/// (U+2028) count like block breaks.
int DocumentLines(const QTextDocument& document) {
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines += static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
    }
    return lines;
}

class MemoFill : public ::testing::Test {
protected:
    void SetUp() override {
        memo.resize(600, 165);
        memo.setTabChangesFocus(true);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    Memo memo;
};

/// `text` with every LF replaced by `lineBreak`.
std::string WithBreaks(const std::string& text, const std::string& lineBreak) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineBreak;
        else
            out += c;
    }
    return out;
}

TEST_F(MemoFill, TextsOfEverySizeEndUpWholeWithEveryLineALine) {
    // Around the edges of a block and of the part put in at once; every kind
    // of line break, with and without a final one.
    for (int count : {0, 1, 2, 63, 64, 65, 1023, 1024, 1025, 1089, 7000}) {
        const std::string text = Lines(count);
        for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
            for (const char* end : {"", "final"}) {
                SCOPED_TRACE(std::to_string(count) + " lines, breaks " + (lineBreak[0] == '\r' ? "CR" : "") +
                             (lineBreak[1] == '\n' || lineBreak[0] == '\n' ? "LF" : "") + " " + end);
                std::string given = WithBreaks(text, lineBreak);
                if (end[0] != '\0' && count > 0) given += lineBreak;
                memo.ReplaceText(given);
                WaitUntilFilled(memo);
                // The lines a file of this text shows, as the conversion has them.
                const std::string shown = MemoText(given);
                EXPECT_EQ(memo.toPlainText(), QString::fromStdString(shown));
                EXPECT_EQ(DocumentLines(*memo.document()), std::count(shown.begin(), shown.end(), '\n') + 1);
                EXPECT_FALSE(memo.isReadOnly());
            }
        }
    }
    // A CR LF split between two parts is one break; an empty last line stays.
    std::string mixed = WithBreaks(Lines(3000), "\r\n") + "\r\n\r\n";
    memo.ReplaceText(mixed);
    WaitUntilFilled(memo);
    EXPECT_EQ(memo.toPlainText(), QString::fromStdString(Lines(3000) + "\n"));
}

TEST_F(MemoFill, ShowsTheFirstLinesAtOnceAndTheRestFromTheEventLoop) {
    const std::string text = Lines(50000);
    QSignalSpy finished(&memo, &Memo::FillingFinished);
    memo.ReplaceText(text);
    ASSERT_TRUE(memo.IsFilling());
    EXPECT_TRUE(memo.isReadOnly());
    const QString firstLines = memo.toPlainText();
    EXPECT_GE(firstLines.count(QLatin1Char('\n')), 500) << "more than a screenful";
    EXPECT_TRUE(QString::fromStdString(text).startsWith(firstLines));
    EXPECT_EQ(finished.count(), 0);

    WaitUntilFilled(memo);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(memo.toPlainText(), QString::fromStdString(text));
    EXPECT_FALSE(memo.isReadOnly());
    // What a copy takes has its lines broken by LF, as the file's are.
    memo.selectAll();
    EXPECT_EQ(memo.textCursor().selection().toPlainText(), QString::fromStdString(text));
}

TEST_F(MemoFill, TheScrollBarSpansEveryLineAndTheLastIsReachable) {
    const std::string text = Lines(20000);
    memo.ReplaceText(text);
    // Already while filling, the scroll bar grows with the lines put in.
    QApplication::processEvents();
    const int partial = memo.verticalScrollBar()->maximum();
    EXPECT_GT(partial, 500);
    WaitUntilFilled(memo);
    QScrollBar& bar = *memo.verticalScrollBar();
    EXPECT_GE(bar.maximum(), 20000 - 20) << "one step per line, less a page";
    EXPECT_FALSE(memo.horizontalScrollBar()->isVisible()) << "long lines wrap";

    bar.setValue(bar.maximum());
    QApplication::processEvents();
    const QTextCursor bottom = memo.cursorForPosition(QPoint(5, memo.viewport()->height() - 5));
    const QString lastLine = QString::fromStdString(text.substr(text.rfind('\n') + 1));
    EXPECT_TRUE(bottom.block().text().endsWith(lastLine)) << bottom.block().text().right(80).toStdString();
    bar.setValue(bar.maximum() / 2);
    QApplication::processEvents();
    const QString middle = memo.cursorForPosition(QPoint(5, 5)).block().text();
    EXPECT_TRUE(middle.contains(QStringLiteral("línea 9"))) << middle.left(80).toStdString();
}

TEST_F(MemoFill, TypingWhileFillingChangesNothingAndTypingAfterwardsStays) {
    const std::string text = Lines(30000);
    memo.ReplaceText(text);
    ASSERT_TRUE(memo.IsFilling());
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral("tecleado"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    WaitUntilFilled(memo);
    EXPECT_EQ(memo.toPlainText(), QString::fromStdString(text)) << "nothing typed got between the lines";

    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral(" y luego"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("mas"));
    const QString typed = QString::fromStdString(text) + QStringLiteral(" y luego\nmas");
    EXPECT_EQ(memo.toPlainText(), typed);
    QTest::qWait(50);
    EXPECT_EQ(memo.toPlainText(), typed) << "what was typed stays";
    memo.undo();
    memo.undo();
    memo.undo();
    EXPECT_EQ(memo.toPlainText(), QString::fromStdString(text)) << "undo stops at the file's text";
}

TEST(MemoFocus, TabMovesTheFocusOnAlsoWhileFilling) {
    QWidget window;
    auto* memo = new Memo(&window);
    memo->setTabChangesFocus(true);
    auto* next = new QLineEdit(&window);
    next->move(0, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget::setTabOrder(memo, next);
    memo->ReplaceText(Lines(30000));
    ASSERT_TRUE(memo->IsFilling());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    WaitUntilFilled(*memo);
    EXPECT_FALSE(memo->toPlainText().contains(QLatin1Char('\t')));
}

TEST_F(MemoFill, ANewTextDropsTheFillStillGoingOn) {
    memo.ReplaceText(Lines(40000));
    ASSERT_TRUE(memo.IsFilling());
    QApplication::processEvents();  // a few slices of the first text
    QSignalSpy finished(&memo, &Memo::FillingFinished);
    for (const std::string& next : {std::string("corto\ntexto"), std::string()}) {
        SCOPED_TRACE(next);
        memo.ReplaceText(next);
        EXPECT_FALSE(memo.IsFilling());
        EXPECT_FALSE(memo.isReadOnly());
        QTest::qWait(100);
        EXPECT_EQ(memo.toPlainText(), QString::fromStdString(next)) << "no line of the first text comes back";
    }
    // A large text replacing a large one is itself whole.
    memo.ReplaceText(Lines(40000));
    QApplication::processEvents();
    const std::string last = Lines(9000);
    memo.ReplaceText(last);
    WaitUntilFilled(memo);
    QTest::qWait(50);
    EXPECT_EQ(memo.toPlainText(), QString::fromStdString(last));
}

}  // namespace
}  // namespace zorvan
