// A main window whose boxes and file dialogs answer at once, for tests that press its buttons.
#include "window_harness.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvan::test {

// Each box is recorded with the memo's text at that moment, so a test can see what the memo showed
// while the box was up.
void RecordingDialogs::ShowMessage(QWidget* parent, const QString& title, const QString& text) {
    shown.push_back({ShownBox::Kind::Message, title, text, MemoText(parent)});
}

// Answers with whatever choice the test set beforehand.
ExceptionChoice RecordingDialogs::ShowException(QWidget* parent, const QString& title, const QString& text) {
    shown.push_back({ShownBox::Kind::Exception, title, text, MemoText(parent)});
    return exceptionChoice;
}

bool RecordingDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
    shown.push_back({ShownBox::Kind::Question, title, text, MemoText(parent)});
    return confirmAnswer;
}

// The dangerous question is refused unless the test sets `dangerAnswer`.
bool RecordingDialogs::ConfirmDanger(QWidget* parent, const QString& title, const QString& text) {
    shown.push_back({ShownBox::Kind::Warning, title, text, MemoText(parent)});
    return dangerAnswer;
}

// The request is recorded even when no answer is queued, and an empty queue answers as a cancel.
std::optional<QString> RecordingDialogs::OpenFile(QWidget* /*parent*/, const OpenFileRequest& request) {
    openRequests.push_back(request);
    if (openAnswers.empty()) {
        return std::nullopt;
    }
    // Both the flag and the name are read before pop_front, which destroys the queued element.
    const bool confirmed = openAnswers.front().has_value();
    const QString name = openAnswers.front().value_or(QString());
    openAnswers.pop_front();
    if (!confirmed) {
        return std::nullopt;
    }
    return name;
}

namespace {

/// The next of `answers`, which it takes; nullopt (cancel) when none is left.
template <typename Answer>
std::optional<Answer> NextAnswer(std::deque<std::optional<Answer>>& answers) {
    if (answers.empty()) return std::nullopt;
    // Taken apart: g++ 12 takes a moved optional for uninitialised.
    const bool confirmed = answers.front().has_value();
    Answer answer = answers.front().value_or(Answer());
    answers.pop_front();
    if (!confirmed) return std::nullopt;
    return answer;
}

}  // namespace

// Recorded first, then answered from its queue, as the other file dialogs are.
std::optional<QString> RecordingDialogs::AskWriteValue(QWidget* /*parent*/, const WriteValueRequest& request) {
    writeRequests.push_back(request);
    return NextAnswer(writeAnswers);
}

std::optional<QStringList> RecordingDialogs::OpenFiles(QWidget* /*parent*/, const OpenFileRequest& request) {
    openFilesRequests.push_back(request);
    return NextAnswer(openFilesAnswers);
}

std::optional<QString> RecordingDialogs::SaveFile(QWidget* /*parent*/, const SaveFileRequest& request) {
    saveRequests.push_back(request);
    return NextAnswer(saveAnswers);
}

// Unlike a real box, nothing is shown modally: the dialog is shown and the call returns, so the
// window goes on running; the QPointer goes null once the dialog is destroyed.
void RecordingDialogs::ShowBeside(QWidget* /*parent*/, QDialog& dialog) {
    besides.emplace_back(&dialog);
    dialog.show();
}

std::vector<QString> RecordingDialogs::Texts() const {
    std::vector<QString> texts;
    for (const ShownBox& box : shown) {
        texts.push_back(box.text);
    }
    return texts;
}

// Finds the memo among the parent's children; empty when a box has no parent or the parent has no
// memo.
QString RecordingDialogs::MemoText(QWidget* parent) const {
    const auto* memo = parent != nullptr ? parent->findChild<QPlainTextEdit*>(QStringLiteral("Memo4")) : nullptr;
    return memo != nullptr ? memo->toPlainText() : QString();
}

// The spy is made before IsFilling is asked, so a FillingFinished sent between the two is still
// counted; a memo that is not filling is not waited on.
void WaitUntilFilled(zorvan::Memo& memo) {
    QSignalSpy finished(&memo, &zorvan::Memo::FillingFinished);
    if (memo.IsFilling()) {
        ASSERT_TRUE(WaitForSignal(finished, 60000)) << "the memo did not finish filling";
    }
    ASSERT_FALSE(memo.IsFilling());
}

// The recorder is declared before the window, so it already exists when the window is built on it.
WindowHarness::WindowHarness() : window(dialogs) {}

// activateWindow only requests activation; qWaitForWindowActive waits until the window manager has
// granted it.
bool WindowHarness::ShowActive() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

bool WindowHarness::ShowExposed() {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Without an interval, the spin box keeps its current value.
void WindowHarness::StartRepeatedRead(const std::string& exportPath, const QString& address,
                                      std::optional<double> intervalSeconds) {
    Control<QCheckBox>("RepeatBox").setChecked(true);
    if (intervalSeconds) Control<QDoubleSpinBox>("RepeatInterval").setValue(*intervalSeconds);
    Edit(1).setText(Q(exportPath));
    Edit(2).setText(address);
    QTest::mouseClick(&Control<QPushButton>("ReadButton"), Qt::LeftButton);
}

}  // namespace zorvan::test
