// zorvan-bench-window: times the window's "Convert" on one export.
//
// It shows the real main window (on whatever Qt platform the caller picks:
// offscreen or an X server), fills in the boxes, presses "Convert" and runs
// the event loop. It prints three times in seconds, from the press:
//   shown   the memo has painted the file's first lines and the event loop
//           has handled a timer posted after that paint (the window answers);
//   filled  every line of the file is in the memo;
//   longest the longest time the event loop was kept busy after `shown` while
//           the memo filled;
//   returned when the click handler returned;
//   lines   the memo's line count, as a check of what was measured.
// Messages and exception reports are printed to standard error, never shown.
//
// With --findings it times the check of one export instead: from taking the
// export as a pick does until the findings are listed under their tab (shown)
// and the event loop has handled a timer after that; it prints
//   listed   that time, in seconds;
//   longest  the longest time the event loop was kept busy meanwhile;
//   findings the number of findings listed.
//
// With --read it times Read device on an import file instead: from the press
// of Read device until every tag's reading is in the Readings table and the
// read has ended; it prints
//   read     that time, in seconds;
//   longest  the longest time the event loop was kept busy meanwhile;
//   tags     the rows of the table, and failed, the rows that say why not.
//
// With --read-start it times the start of Read device on an export instead,
// which is loaded and converted in memory first: from the press until every
// tag has its row in the Readings table (the read then begins, against a
// port where nothing listens, and is stopped); it prints
//   started  that time, in seconds;
//   longest  the longest time the event loop was kept busy meanwhile;
//   tags     the rows of the table.
//
// With --abandon it times abandoning a check: it takes LARGE as a pick does,
// then SMALL after DELAY milliseconds, while LARGE is still being checked;
// it prints
//   listed   the time from taking SMALL until its findings are listed;
//   longest  the longest time the event loop was kept busy from taking LARGE
//            until then;
//   findings the number of findings listed, which are SMALL's.
//
// With --close it takes LARGE, and DELAY milliseconds later closes the
// window; it prints
//   closed   the time from the close until the window is gone.
//
// With --enter it converts EXPORT into OUTPUT, waits until the memo holds
// the whole file and the findings are listed, then presses Enter on the
// finding of the last variable that makes a tag; it prints
//   longest  the longest time the event loop was kept busy from the press
//            until 0.2 s after it;
//   selected the lines selected in the memo then (the tag's);
//   tag      the place of that tag among the file's tags.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/memo.h"
#include "app/unit1.h"
#include "app/window_dialogs.h"
#include "platform/background_thread.h"

namespace {

constexpr const char* kUsage =
    "usage: zorvan-bench-window EXPORT OUTPUT\n"
    "       zorvan-bench-window --findings EXPORT\n"
    "       zorvan-bench-window --read IMPORT\n"
    "       zorvan-bench-window --read-start EXPORT\n"
    "       zorvan-bench-window --abandon LARGE SMALL DELAY\n"
    "       zorvan-bench-window --close LARGE DELAY\n"
    "       zorvan-bench-window --enter EXPORT OUTPUT\n"
    "  Converts EXPORT into OUTPUT through the window's Convert button and prints\n"
    "  'shown S filled S longest S returned S lines N'; with --findings, checks\n"
    "  EXPORT as a pick does and prints 'listed S longest S findings N'; with\n"
    "  --read, reads every device of IMPORT with Read device and prints\n"
    "  'read S longest S tags N failed F'; with --abandon, takes LARGE, then\n"
    "  SMALL DELAY milliseconds later, and prints 'listed S longest S findings N';\n"
    "  with --close, takes LARGE and closes the window DELAY milliseconds later,\n"
    "  and prints 'closed S'; with --enter, converts EXPORT, presses Enter on the\n"
    "  last variable's finding and prints 'longest S selected N tag T'; with\n"
    "  --read-start, presses Read device on EXPORT and prints 'started S longest S\n"
    "  tags N' once its rows are shown.\n";

/// Boxes that never wait for the user: what they would show goes to stderr.
class PrintingDialogs final : public zorvan::WindowDialogs {
public:
    void ShowMessage(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    zorvan::ExceptionChoice ShowException(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "exception report: %s\n", qPrintable(text));
        failed = true;
        return zorvan::ExceptionChoice::Ok;
    }
    bool Confirm(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return false;
    }
    bool ConfirmDanger(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
        return false;
    }
    std::optional<QString> AskWriteValue(QWidget*, const zorvan::WriteValueRequest&) override { return std::nullopt; }
    std::optional<QString> OpenFile(QWidget*, const zorvan::OpenFileRequest&) override { return std::nullopt; }
    std::optional<QStringList> OpenFiles(QWidget*, const zorvan::OpenFileRequest&) override { return std::nullopt; }
    std::optional<QString> SaveFile(QWidget*, const zorvan::SaveFileRequest&) override { return std::nullopt; }
    void ShowBeside(QWidget*, QDialog& dialog) override { dialog.show(); }

    bool failed = false;
};

/// Notes when the memo's viewport has been painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double Seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

/// The longest gap between two turns of a timer of `intervalMs` while the
/// event loop runs: with 0, how long the window did not answer at most; with
/// a few milliseconds, as much plus that interval, without keeping a core busy.
class StallWatch {
public:
    StallWatch(const QElapsedTimer& clock, int intervalMs) : clock_(clock) {
        turns_.setInterval(intervalMs);
        QObject::connect(&turns_, &QTimer::timeout, [this] {
            const double now = Seconds(clock_);
            longest_ = std::max(longest_, now - lastTurn_);
            lastTurn_ = now;
        });
    }
    void Start() {
        lastTurn_ = Seconds(clock_);
        turns_.start();
    }
    void Stop() { turns_.stop(); }
    double Longest() const { return longest_; }

private:
    const QElapsedTimer& clock_;
    QTimer turns_;
    double longest_ = 0;
    double lastTurn_ = 0;
};

/// How often the --findings run looks at the event loop, in milliseconds.
constexpr int kFindingsWatchMs = 5;

/// How long from `act` until `done` holds (and the event loop has turned
/// once more, so that what it shows is painted), and the longest the event
/// loop was kept busy meanwhile.
struct Timed {
    double seconds = 0;
    double longest = 0;
};

/// Does `act`, then runs the event loop until `done` holds, looking every few
/// milliseconds: the work has a thread of its own, and a watch that spins
/// would take the second core from it.
Timed TimeUntil(const std::function<void()>& act, const std::function<bool()>& done) {
    QElapsedTimer clock;
    StallWatch stalls(clock, kFindingsWatchMs);
    double ended = -1;
    std::function<void()> waitForTheEnd = [&] {
        if (!done()) {
            QTimer::singleShot(kFindingsWatchMs, waitForTheEnd);
            return;
        }
        QTimer::singleShot(0, [&] { ended = Seconds(clock); });
    };
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        act();
        QTimer::singleShot(kFindingsWatchMs, waitForTheEnd);
    });
    while (ended < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    return {ended, stalls.Longest() - kFindingsWatchMs / 1000.0};
}

/// The --findings run on a shown window.
int TimeFindings(zorvan::TForm1& window, const QString& exportPath) {
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("FindingsPage")));
    QApplication::processEvents();
    const Timed listed = TimeUntil([&] { window.TakeExportName(exportPath); }, [&] { return !window.IsChecking(); });
    std::printf("listed %.3f longest %.3f findings %d\n", listed.seconds, listed.longest, window.Findings().rowCount());
    return 0;
}

/// The --read run on a shown window.
int TimeRead(zorvan::TForm1& window, const QString& importPath) {
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(importPath);
    QApplication::processEvents();
    auto* readButton = window.findChild<QPushButton*>(QStringLiteral("ReadButton"));
    const Timed read = TimeUntil([&] { readButton->click(); }, [&] { return !window.IsReading(); });
    const auto& readings = window.Readings();
    int status = 0;
    while (status < readings.columnCount() &&
           readings.headerData(status, Qt::Horizontal, Qt::DisplayRole).toString() != QStringLiteral("Status")) {
        ++status;
    }
    int failed = 0;
    for (int row = 0; row < readings.rowCount(); ++row) {
        failed += readings.data(readings.index(row, status), Qt::DisplayRole).toString() != QStringLiteral("ok");
    }
    std::printf("read %.3f longest %.3f tags %d failed %d\n", read.seconds, read.longest, readings.rowCount(), failed);
    return failed == 0 ? 0 : 1;
}

/// Runs the event loop until `done` holds, looking every few milliseconds.
void WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QTimer::singleShot(kFindingsWatchMs, [] {});  // wakes the wait below
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

/// The --read-start run on a shown window.
int TimeReadStart(zorvan::TForm1& window, const QString& exportPath) {
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(exportPath);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("127.0.0.1:1"));
    QApplication::processEvents();
    const auto& readings = window.Readings();
    auto* readButton = window.findChild<QPushButton*>(QStringLiteral("ReadButton"));
    const Timed started =
        TimeUntil([&] { readButton->click(); }, [&] { return readings.rowCount() > 0 || !window.IsReading(); });
    window.StopClick();
    WaitUntil([&] { return !window.IsReading(); });
    std::printf("started %.3f longest %.3f tags %d\n", started.seconds, started.longest, readings.rowCount());
    return readings.rowCount() > 0 ? 0 : 1;
}

/// The --abandon run on a shown window.
int TimeAbandon(zorvan::TForm1& window, const QString& largePath, const QString& smallPath, int delayMs) {
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("FindingsPage")));
    QApplication::processEvents();
    QElapsedTimer clock;
    StallWatch stalls(clock, kFindingsWatchMs);
    double smallTaken = -1;
    double listed = -1;
    std::function<void()> waitForTheList = [&] {
        if (window.IsChecking()) {
            QTimer::singleShot(kFindingsWatchMs, waitForTheList);
            return;
        }
        QTimer::singleShot(0, [&] { listed = Seconds(clock); });
    };
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        window.TakeExportName(largePath);
        QTimer::singleShot(delayMs, [&] {
            if (!window.IsChecking())
                std::fputs("the large export's check ended before the small one was taken\n", stderr);
            smallTaken = Seconds(clock);
            window.TakeExportName(smallPath);
            QTimer::singleShot(kFindingsWatchMs, waitForTheList);
        });
    });
    while (listed < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    std::printf("listed %.3f longest %.3f findings %d\n", listed - smallTaken,
                stalls.Longest() - kFindingsWatchMs / 1000.0, window.Findings().rowCount());
    return 0;
}

/// The --close run: closes and destroys `window` while it checks.
int TimeClose(std::unique_ptr<zorvan::TForm1>& window, const QString& largePath, int delayMs) {
    window->TakeExportName(largePath);
    QElapsedTimer clock;
    clock.start();
    WaitUntil([&] { return clock.elapsed() >= delayMs; });
    if (!window->IsChecking()) {
        std::fputs("the check ended before the window was closed\n", stderr);
        return 1;
    }
    clock.restart();
    window->close();
    window.reset();
    std::printf("closed %.3f\n", Seconds(clock));
    return 0;
}

/// The --enter run on a shown window.
int TimeEnter(zorvan::TForm1& window, const QString& exportPath, const QString& outputPath) {
    auto* memo = window.findChild<zorvan::Memo*>(QStringLiteral("Memo4"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(exportPath);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("192.168.1.50"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("PLC-1"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(outputPath);
    window.findChild<QPushButton*>(QStringLiteral("Button4"))->click();
    WaitUntil([&] { return !memo->IsFilling() && !window.IsChecking(); });

    // The finding of the last variable that makes a tag: the tag farthest into the memo.
    const zorvan::FindingsModel& findings = window.Findings();
    int row = findings.rowCount() - 1;
    while (row >= 0 && !findings.TagOfRow(row)) --row;
    if (row < 0) {
        std::fputs("no finding names a variable that makes a tag\n", stderr);
        return 1;
    }
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    auto* list = window.findChild<QListView*>(QStringLiteral("FindingsList"));
    tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("FindingsPage")));
    list->setFocus();
    list->setCurrentIndex(findings.index(row, 0));
    QApplication::processEvents();

    QElapsedTimer clock;
    StallWatch stalls(clock, 0);
    bool done = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        QTest::keyClick(list, Qt::Key_Return);
        QTimer::singleShot(200, [&] { done = true; });
    });
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    const QString selected = memo->textCursor().selectedText();
    const auto lines =
        selected.isEmpty() ? 0 : selected.count(QChar::ParagraphSeparator) + selected.count(QChar::LineSeparator) + 1;
    std::printf("longest %.3f selected %lld tag %zu\n", stalls.Longest(), static_cast<long long>(lines),
                *findings.TagOfRow(row));
    return lines > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    zorvan::BackgroundThreads backgroundThreads;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const int wanted = mode == "--abandon" ? 5 : mode == "--close" || mode == "--enter" ? 4 : 3;
    if (argc != wanted) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto argument = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    PrintingDialogs dialogs;
    auto owned = std::make_unique<zorvan::TForm1>(dialogs);
    zorvan::TForm1& window = *owned;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    if (mode == "--findings") return TimeFindings(window, argument(2));
    if (mode == "--read") return TimeRead(window, argument(2));
    if (mode == "--read-start") return TimeReadStart(window, argument(2));
    if (mode == "--abandon") return TimeAbandon(window, argument(2), argument(3), std::atoi(argv[4]));
    if (mode == "--close") return TimeClose(owned, argument(2), std::atoi(argv[3]));
    if (mode == "--enter") return TimeEnter(window, argument(2), argument(3));
    auto* memo = window.findChild<zorvan::Memo*>(QStringLiteral("Memo4"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromLocal8Bit(argv[1]));
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("192.168.1.50"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("PLC-1"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QString::fromLocal8Bit(argv[2]));
    QApplication::processEvents();

    PaintWatch paints;
    memo->viewport()->installEventFilter(&paints);
    QElapsedTimer clock;
    double returned = -1;
    double shown = -1;
    double filled = -1;

    StallWatch stalls(clock, 0);
    // After the press: wait for a paint of the memo, then for one more timer
    // round, which runs only once the event loop is free again.
    std::function<void()> waitForPaint = [&] {
        if (!paints.painted) {
            QTimer::singleShot(0, waitForPaint);
            return;
        }
        QTimer::singleShot(0, [&] {
            shown = Seconds(clock);
            if (memo->IsFilling()) stalls.Start();
        });
    };
    QObject::connect(memo, &zorvan::Memo::FillingFinished, [&] {
        filled = Seconds(clock);
        stalls.Stop();
    });
    auto* convert = window.findChild<QPushButton*>(QStringLiteral("Button4"));
    QTimer::singleShot(0, [&] {
        paints.painted = false;
        clock.start();
        convert->click();
        returned = Seconds(clock);
        if (!memo->IsFilling()) filled = returned;
        QTimer::singleShot(0, waitForPaint);
    });
    while (shown < 0 || filled < 0) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf("shown %.3f filled %.3f longest %.3f returned %.3f lines %lld\n", shown, filled, stalls.Longest(),
                returned, static_cast<long long>(memo->document()->lineCount()));
    return dialogs.failed ? 1 : 0;
}
