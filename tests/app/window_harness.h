// A main window whose boxes and open-file dialog are replaced by a recorder
// that answers at once, for tests that drive the window through its buttons,
// and the fixture of the tests that press Convert.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include "app/memo.h"
#include "app/unit1.h"
#include "app/window_dialogs.h"
#include "tests/support/temp_folder.h"

/// Lets GoogleTest print Qt texts readably.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace zorvan::test {

/// One box the window showed, with the memo's text at that moment.
struct ShownBox {
    enum class Kind { Message, Exception, Question, Warning } kind;
    QString title;
    QString text;
    QString memoWhenShown;
};

/// Records every box, answers questions with `confirmAnswer` and the file
/// dialogs from queues.
class RecordingDialogs final : public WindowDialogs {
public:
    void ShowMessage(QWidget* parent, const QString& title, const QString& text) override;
    ExceptionChoice ShowException(QWidget* parent, const QString& title, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& title, const QString& text) override;
    bool ConfirmDanger(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> AskWriteValue(QWidget* parent, const WriteValueRequest& request) override;
    std::optional<QString> OpenFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QStringList> OpenFiles(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const SaveFileRequest& request) override;
    void ShowBeside(QWidget* parent, QDialog& dialog) override;

    std::vector<ShownBox> shown;
    std::vector<OpenFileRequest> openRequests;
    std::deque<std::optional<QString>> openAnswers;  ///< next answers of the dialog; nullopt = cancel
    std::vector<OpenFileRequest> openFilesRequests;
    std::deque<std::optional<QStringList>> openFilesAnswers;  ///< of the several-files dialog; nullopt = cancel
    std::vector<SaveFileRequest> saveRequests;
    std::deque<std::optional<QString>> saveAnswers;  ///< of the save dialog; nullopt = cancel
    ExceptionChoice exceptionChoice = ExceptionChoice::Ok;
    bool confirmAnswer = true;  ///< Yes
    std::vector<QPointer<QDialog>>
        besides;                ///< the dialogs shown beside the window, each shown as the program shows it
    bool dangerAnswer = false;  ///< the warning's answer: No, its default
    std::vector<WriteValueRequest> writeRequests;
    std::deque<std::optional<QString>> writeAnswers;  ///< of the write dialog; nullopt = cancel

    /// The texts of the boxes shown, in order.
    std::vector<QString> Texts() const;

private:
    QString MemoText(QWidget* parent) const;
};

/// A UTF-8 text as a Qt text.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

/// Runs the event loop until `spy` has heard its signal, for up to `ms`;
/// whether it has. It polls rather than waiting in a loop of its own for a
/// timer to end it, as QSignalSpy::wait does, which under Wine can wait on.
inline bool WaitForSignal(const QSignalSpy& spy, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (spy.count() == 0 && waited.elapsed() < ms) QTest::qWait(10);
    return spy.count() > 0;
}

/// The device-pixel ratio this run was started with (CTest sets
/// ZORVAN_EXPECTED_PIXEL_RATIO next to QT_SCALE_FACTOR); 1 otherwise.
inline qreal ExpectedPixelRatio() {
    const QByteArray told = qgetenv("ZORVAN_EXPECTED_PIXEL_RATIO");
    return told.isEmpty() ? 1.0 : told.toDouble();
}

/// Runs the event loop until `memo` has every line in; fails the test when
/// that takes over a minute.
void WaitUntilFilled(zorvan::Memo& memo);

/// A fresh main window on the recorder.
class WindowHarness {
public:
    WindowHarness();

    RecordingDialogs dialogs;
    TForm1 window;

    template <typename Widget>
    Widget& Control(const char* name) {
        auto* widget = window.findChild<Widget*>(QLatin1String(name));
        if (widget == nullptr) {
            throw std::logic_error(std::string("no control ") + name);
        }
        return *widget;
    }
    QLineEdit& Edit(int number) { return Control<QLineEdit>(("Edit" + std::to_string(number)).c_str()); }
    QPlainTextEdit& Memo() { return Control<QPlainTextEdit>("Memo4"); }
    QPushButton& ConvertButton() { return Control<QPushButton>("Button4"); }
    QPushButton& FileButton() { return Control<QPushButton>("Button5"); }

    /// Shows the window and makes it the active one, as keys and mnemonics
    /// need; false when it did not become active.
    bool ShowActive();
    /// Shows the window and waits until it is on screen; false when it did not come.
    bool ShowExposed();

    /// Ticks Repeat (and sets its interval to `intervalSeconds` when given),
    /// types `exportPath` and `address` into their boxes and presses Read
    /// device; returns while the read goes on.
    void StartRepeatedRead(const std::string& exportPath, const QString& address,
                           std::optional<double> intervalSeconds = std::nullopt);
};

/// A window on screen with an address, a device name and an earlier text in
/// the memo, as an engineer has it before pressing Convert, and a folder for
/// the test's files.
class ConvertWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.ShowExposed());
        harness.Edit(2).setText(QStringLiteral("192.168.1.50"));
        harness.Edit(3).setText(QStringLiteral("PLC-1"));
        harness.Memo().setPlainText(QStringLiteral("previous text"));
    }

    /// Puts the paths into the boxes and presses "Convert".
    void Press(const std::string& exportPath, const std::string& outputPath) {
        harness.Edit(1).setText(Q(exportPath));
        harness.Edit(4).setText(Q(outputPath));
        QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    }

    zorvan::testing::TempFolder folder;
    WindowHarness harness;
};

}  // namespace zorvan::test
