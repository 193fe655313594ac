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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "memo.h"
#include "unit1.h"
#include "window_dialogs.h"

namespace {

constexpr const char* kUsage =
    "usage: zorvan-bench-window EXPORT OUTPUT\n"
    "       zorvan-bench-window --findings EXPORT\n"
    "       zorvan-bench-window --read IMPORT\n"
    "       zorvan-bench-window --read-start EXPORT\n"
    "  Converts EXPORT into OUTPUT through the window's Convert button and prints\n"
    "  'shown S filled S longest S returned S lines N'; with --findings, checks\n"
    "  EXPORT as a pick does and prints 'listed S longest S findings N'; with\n"
    "  --read, reads every device of IMPORT with Read device and prints\n"
    "  'read S longest S tags N failed F'; with --read-start, presses Read device on\n"
    "  EXPORT and prints 'started S longest S tags N' once its rows are shown.\n";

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
    std::optional<QString> OpenFile(QWidget*, const zorvan::OpenFileRequest&) override { return std::nullopt; }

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

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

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

/// The --findings run on a shown window.
int TimeFindings(zorvan::TForm1& window, const QString& exportPath) {
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("FindingsPage")));
    QApplication::processEvents();
    QElapsedTimer clock;
    // The check has a thread of its own; a watch that spins would take the
    // second core from it.
    StallWatch stalls(clock, kFindingsWatchMs);
    double listed = -1;
    std::function<void()> waitForTheList = [&] {
        if (window.IsChecking()) {
            QTimer::singleShot(kFindingsWatchMs, waitForTheList);
            return;
        }
        // One more turn: the list has been painted by then.
        QTimer::singleShot(0, [&] { listed = Seconds(clock); });
    };
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        window.TakeExportName(exportPath);
        QTimer::singleShot(kFindingsWatchMs, waitForTheList);
    });
    while (listed < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    std::printf("listed %.3f longest %.3f findings %d\n", listed, stalls.Longest() - kFindingsWatchMs / 1000.0,
                window.Findings().rowCount());
    return 0;
}

/// The --read run on a shown window.
int TimeRead(zorvan::TForm1& window, const QString& importPath) {
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(importPath);
    QApplication::processEvents();
    QElapsedTimer clock;
    // The read has a thread of its own, as the check has.
    StallWatch stalls(clock, kFindingsWatchMs);
    double read = -1;
    std::function<void()> waitForTheEnd = [&] {
        if (window.IsReading()) {
            QTimer::singleShot(kFindingsWatchMs, waitForTheEnd);
            return;
        }
        QTimer::singleShot(0, [&] { read = Seconds(clock); });
    };
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        window.findChild<QPushButton*>(QStringLiteral("ReadButton"))->click();
        QTimer::singleShot(kFindingsWatchMs, waitForTheEnd);
    });
    while (read < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    const auto& readings = window.Readings();
    const int status = readings.columnCount() - 1;
    int failed = 0;
    for (int row = 0; row < readings.rowCount(); ++row) {
        failed += readings.data(readings.index(row, status), Qt::DisplayRole).toString() != QStringLiteral("ok");
    }
    std::printf("read %.3f longest %.3f tags %d failed %d\n", read, stalls.Longest() - kFindingsWatchMs / 1000.0,
                readings.rowCount(), failed);
    return failed == 0 ? 0 : 1;
}

/// The --read-start run on a shown window.
int TimeReadStart(zorvan::TForm1& window, const QString& exportPath) {
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(exportPath);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("127.0.0.1:1"));
    QApplication::processEvents();
    QElapsedTimer clock;
    // The load has a thread of its own, as the check has.
    StallWatch stalls(clock, kFindingsWatchMs);
    double started = -1;
    const auto& readings = window.Readings();
    std::function<void()> waitForTheRows = [&] {
        if (readings.rowCount() == 0 && window.IsReading()) {
            QTimer::singleShot(kFindingsWatchMs, waitForTheRows);
            return;
        }
        QTimer::singleShot(0, [&] { started = Seconds(clock); });
    };
    QTimer::singleShot(0, [&] {
        clock.start();
        stalls.Start();
        window.findChild<QPushButton*>(QStringLiteral("ReadButton"))->click();
        QTimer::singleShot(kFindingsWatchMs, waitForTheRows);
    });
    while (started < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stalls.Stop();
    window.StopClick();
    while (window.IsReading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("started %.3f longest %.3f tags %d\n", started, stalls.Longest() - kFindingsWatchMs / 1000.0,
                readings.rowCount());
    return readings.rowCount() > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    const bool findings = argc == 3 && std::string_view(argv[1]) == "--findings";
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    PrintingDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    if (findings) return TimeFindings(window, QString::fromLocal8Bit(argv[2]));
    if (std::string_view(argv[1]) == "--read") return TimeRead(window, QString::fromLocal8Bit(argv[2]));
    if (std::string_view(argv[1]) == "--read-start") return TimeReadStart(window, QString::fromLocal8Bit(argv[2]));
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
    std::printf("shown %.3f filled %.3f longest %.3f returned %.3f lines %lld\n", shown, filled, stalls.Longest(), returned,
                static_cast<long long>(memo->document()->lineCount()));
    return dialogs.failed ? 1 : 0;
}
