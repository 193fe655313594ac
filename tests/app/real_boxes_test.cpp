// The real Qt boxes, closed from a timer so that nothing waits for a user.

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/box_texts.h"
#include "app/qt_window_dialogs.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

/// Runs `inspect` on the first modal window once it shows up.
template <typename Box>
void WhenShown(std::function<void(Box&)> inspect) {
    // Polls every 10 ms for the active modal widget. The timer has no parent and must be started
    // before the blocking call, because that call's own event loop is what lets it fire. `inspect`
    // is captured by value because WhenShown returns long before the box appears.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
            // The timer is stopped and scheduled for deletion before `inspect` runs, so each call
            // inspects one box only. `deleteLater` waits for the event loop because the timer is
            // still inside this slot.
            timer->stop();
            timer->deleteLater();
            inspect(*box);
        }
    });
    timer->start();
}

// Keeps the order of `buttons()`, mnemonics included, since the tests compare whole lists such as
// "&OK", "Abort".
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) texts.append(button->text());
    return texts;
}

TEST(RealBoxes, MessageBoxAndExceptionReportShowTitleTextIconAndButtons) {
    QtWindowDialogs dialogs;
    bool inspected = false;
    // If no box of this type shows, the checks in this lambda never run. `inspected` is what turns
    // that silence into a failure.
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("ZorvanConvert"));
        EXPECT_EQ(box.text(), QStringLiteral("uno\ndos <b>tres</b>"));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(ButtonTexts(box), QStringList{QStringLiteral("&OK")});
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.buttons().value(0));
        EXPECT_EQ(box.escapeButton(), box.buttons().value(0));
        inspected = true;
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    // Expects "\r\n" to arrive as "\n", and "<b>" to be shown as literal text because the box uses
    // plain text format.
    dialogs.ShowMessage(nullptr, QStringLiteral("ZorvanConvert"), QStringLiteral("uno\r\ndos <b>tres</b>"));
    EXPECT_TRUE(inspected);

    // The exception report: OK by Esc, by Return (the default) and by its button; Abort by its button.
    const QString text = ExceptionReportText(QStringLiteral("Unable to open file \"/x\": No such file or directory"));
    // Each case answers the report one way and gives the choice ShowException must return. Closing
    // the box without pressing any button must count as OK.
    struct Case {
        const char* how;
        std::function<void(QMessageBox&)> answer;
        ExceptionChoice choice;
    } const cases[] = {
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, ExceptionChoice::Ok},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, ExceptionChoice::Ok},
        {"close button", [](QMessageBox& box) { box.close(); }, ExceptionChoice::Ok},
        {"Abort", [](QMessageBox& box) { box.buttons().value(1)->click(); }, ExceptionChoice::Abort},
    };
    for (const Case& c : cases) {
        inspected = false;
        // Capturing `c` by reference works because ShowException blocks until this box is
        // answered, within the same loop pass.
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("window_tests"));
            // ExceptionReportText adds a full stop, a blank line and two instruction lines to the
            // given message.
            EXPECT_EQ(box.text(), QStringLiteral("Unable to open file \"/x\": No such file or directory.\n\n"
                                                 "Press OK to ignore and risk data corruption.\n"
                                                 "Press Abort to kill the program."));
            EXPECT_EQ(box.icon(), QMessageBox::Critical);
            // OK is at index 0 and Abort at index 1. The Abort case clicks index 1, relying on
            // this order.
            EXPECT_EQ(ButtonTexts(box), (QStringList{QStringLiteral("&OK"), QStringLiteral("Abort")}));
            EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.buttons().value(0));
            EXPECT_EQ(box.escapeButton(), box.buttons().value(0));
            inspected = true;
            c.answer(box);
        });
        // `c.how` names the failing way of answering in the test output.
        EXPECT_EQ(dialogs.ShowException(nullptr, QStringLiteral("window_tests"), text), c.choice) << c.how;
        EXPECT_TRUE(inspected) << c.how;
    }
}

TEST(RealBoxes, AQuestionGuardsItsFileReturnAndEscAnswerNo) {
    QtWindowDialogs dialogs;
    struct Case {
        const char* how;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    } const cases[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox& box) { box.buttons().value(0)->click(); }, true},
    };
    for (const Case& c : cases) {
        bool inspected = false;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(ButtonTexts(box), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
            // No is the default here, so Return answers No just as Esc does. Only a click on Yes
            // at index 0 gives true.
            EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.buttons().value(1)) << "No";
            inspected = true;
            c.answer(box);
        });
        EXPECT_EQ(dialogs.Confirm(nullptr, QStringLiteral("window_tests"), QStringLiteral("Write over it?")), c.yes)
            << c.how;
        EXPECT_TRUE(inspected) << c.how;
    }
}

TEST(RealBoxes, OpenFileDialogIsTitledHasNoTypeSelectorAndAcceptsATypedMissingName) {
    zorvan::testing::TempFolder folder;
    const QString start = QString::fromStdString(folder.Path().string());
    const QString missing = QString::fromStdString(folder.File("typed-name.json"));
    QtWindowDialogs dialogs;
    bool inspected = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open existing file"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        // Both sides use native separators, since `start` comes from a filesystem path written the
        // system's way.
        EXPECT_EQ(QDir::toNativeSeparators(dialog.directory().absolutePath()), start);
        // These object names only exist on Qt's own file dialog, not a native one. The asserts
        // fail if they are absent.
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // An ASSERT here only leaves the lambda. `inspected` then stays false, so the check after
        // OpenFile fails too.
        ASSERT_NE(types, nullptr);
        EXPECT_FALSE(types->isVisible());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The request's last field, the kept path, preselects its file name in the name edit.
        EXPECT_EQ(name->text(), QStringLiteral("before.json")) << "starts with the kept name";
        name->setText(QStringLiteral("typed-name.json"));
        // "typed-name.json" does not exist in the folder, yet Return must still accept it and
        // return its full path.
        QTest::keyClick(name, Qt::Key_Return);
        inspected = true;
    });
    OpenFileRequest request{QStringLiteral("Open existing file"), start, {}, start + QStringLiteral("/before.json")};
    EXPECT_EQ(dialogs.OpenFile(nullptr, request), std::optional<QString>(missing));
    EXPECT_TRUE(inspected);

    // The same request again, now cancelled with Esc, which must make OpenFile return no path.
    WhenShown<QFileDialog>([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.OpenFile(nullptr, request), std::nullopt);
}

}  // namespace
}  // namespace zorvan
