// The bench's pages as a user meets them: the room the tables get, each
// device's state and counts against what the test device saw, the questions
// before a file is written over, and the keys of the record's edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/device_strip_model.h"
#include "app/plant_model.h"
#include "app/plant_page.h"
#include "app/readings_page.h"
#include "app/status_line.h"
#include "conversion/output_path.h"
#include "plant/previous_import.h"
#include "tests/app/window_harness.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::TempFolder;

// The worked example comes from the examples folder given at build time. Each test copies it into
// its own temporary folder (see `exportPath`).
const std::string kWorkedExample = std::string(ZORVAN_EXAMPLES_DIR) + "/rio8-export.json";

// Options for a test server that answers as unit 5. Passing another behaviour gives a server that
// stays silent or goes away.
ModbusTestServer::Options Unit5(ModbusTestServer::Behaviour behaviour = ModbusTestServer::Behaviour::Answer) {
    ModbusTestServer::Options options;
    options.unitId = 5;
    options.behaviour = behaviour;
    return options;
}

// Sets one bit and two registers on the server: the values the tests then read back through the
// worked example's tags.
void FillWorkedExample(ModbusTestServer& server) {
    server.SetBit(1, 0, true);
    server.SetRegister(3, 9, 1234);
    server.SetRegister(4, 20, 0x4148);
}

/// Runs the event loop until `done` holds or `limitMs` passes; whether it holds.
bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
    // The deadline starts at construction. The loop waits in 10 ms steps while still processing
    // events, so the window keeps working during the wait.
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    // Checks `done` once more, so that a condition which came true just as the deadline passed
    // still counts as success.
    return done();
}

class Bench : public ::testing::Test {
protected:
    // Each test starts with the window shown and active. A failure here skips the test body before
    // any control is looked up.
    void SetUp() override { ASSERT_TRUE(harness.ShowActive()); }

    // The harness looks up each control by its object name on every call, so these helpers always
    // return the live widget.
    QTabWidget& Tabs() { return harness.Control<QTabWidget>("PageTabs"); }
    ReadingsPage& Readings() { return harness.Control<ReadingsPage>("ReadingsPage"); }
    QTableView& ReadingsTable() { return harness.Control<QTableView>("ReadingsTable"); }
    const DeviceStripModel& Strip() { return Readings().Devices(); }

    /// Reads the worked example from each of `addresses` as the devices of a plant.
    void ReadPlant(const std::vector<std::string>& addresses, std::optional<std::chrono::milliseconds> every = {}) {
        std::vector<DeviceRow> rows;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            DeviceRow row;
            row.line = i + 1;
            row.exportPath = exportPath;
            row.exportText = exportPath;
            row.ipAddress = addresses[i];
            row.deviceName = "RIO-" + std::string(1, static_cast<char>('A' + i));
            rows.push_back(row);
        }
        // The plant is named plant.csv and uses the window's own number separators. `every` is
        // passed through unchanged.
        Readings().ReadPlant(rows, "plant.csv", harness.window.NumberSeparators(), every);
    }

    void WaitForEnd() {
        // Waits up to the default 15 seconds for the window to stop reading. A read that is still
        // running fails the test.
        ASSERT_TRUE(WaitFor([this] { return !harness.window.IsReading(); }));
    }

    /// Serves the worked example from `server` and reads it with Read device.
    void ReadTheExampleFrom(ModbusTestServer& server) {
        // The values go in before Start, so that no request is served before they are set.
        FillWorkedExample(server);
        server.Start();
        // The export path goes in the first edit and the server's address in the second, where the
        // Read button takes them from.
        harness.Edit(1).setText(test::Q(exportPath));
        harness.Edit(2).setText(test::Q(server.Address()));
        harness.Control<QPushButton>("ReadButton").click();
        WaitForEnd();
    }

    /// Rows the table shows whole in its viewport.
    static int WholeRows(const QTableView& table) {
        // Integer division counts only the rows shown whole. For example, a 170 px viewport with
        // 20 px rows gives 8.
        return table.viewport()->height() / table.verticalHeader()->defaultSectionSize();
    }

    test::WindowHarness harness;
    TempFolder temp;
    // Declared after `temp` because it writes into that folder; members are built in declaration
    // order.
    std::string exportPath = temp.Write("rio8-export.json", testing::ReadBytes(kWorkedExample));
};

// Runs the room test once for each boolean: false keeps the design size and true maximizes the
// window.
class Room : public Bench, public ::testing::WithParamInterface<bool> {};

TEST_P(Room, BenchPagesFoldTheLogoAwayAndTheTablesShowEightWholeRows) {
    const bool maximized = GetParam();
    if (maximized) harness.window.showMaximized();
    QApplication::processEvents();
    // Records where the tabs sit on the Import File page, so the end of the test can check the
    // page returns to exactly that place.
    const QRect memoPlace = Tabs().geometry();
    auto& panel = harness.Control<QWidget>("Panel1");
    // One server answers and one never does. The third address given below is one whose connect is
    // refused.
    ModbusTestServer a(Unit5()), b(Unit5(ModbusTestServer::Behaviour::NeverAnswer));
    FillWorkedExample(a);
    a.Start();
    b.Start();
    // Three devices, one silent and one refusing, and a status line that says a lot.
    ReadPlant({a.Address(), b.Address(), "127.0.0.1:1"});
    // The Readings page comes to the front once the plant read starts, without the test switching
    // tabs.
    ASSERT_TRUE(WaitFor([this] { return Tabs().currentWidget() == &Readings(); }));
    QApplication::processEvents();
    EXPECT_FALSE(panel.isVisible()) << "the logo folds away for the bench";
    const QRect client = harness.window.rect();
    const QRect tabs = Tabs().geometry();
    // Allows at most 8 px below the tabs and 16 px across, so the pages must fill nearly all of
    // the window.
    EXPECT_LE(client.bottom() - tabs.bottom(), 8) << "the page takes the window's height";
    EXPECT_LE(client.width() - tabs.width(), 16) << "and its width";
    // Checked once while the devices are still being read and again after they all have a state.
    EXPECT_GE(WholeRows(ReadingsTable()), 8)
        << "Readings at " << harness.window.size().width() << "x" << harness.window.size().height();
    WaitForEnd();
    EXPECT_GE(WholeRows(ReadingsTable()), 8) << "once every device has its state";
    // Whatever the status line says, it keeps its lines and the table its rows.
    auto& status = harness.Control<StatusLine>("ReadingsStatus");
    // The text is far wider than the window and runs to three lines, so the status line has to cut
    // it.
    const QString longLine = QString(40, QLatin1Char('x')) + QStringLiteral(" a long reason ").repeated(20) +
                             QStringLiteral("\nsecond line\nthird line");
    // The progress line's last update (a timer of 100 ms) comes first, so that nothing says over this one.
    QTest::qWait(300);
    status.Say(longLine);
    QApplication::processEvents();
    EXPECT_GE(WholeRows(ReadingsTable()), 8);
    EXPECT_EQ(status.text(), longLine);
    EXPECT_TRUE(status.IsCut());
    EXPECT_EQ(status.toolTip(), longLine) << "what is cut is in the tooltip";
    // Checks that the accessibility layer exposes the status line's whole text, not only what is
    // drawn.
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(&status);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(QAccessible::Description), longLine) << "and read whole by a screen reader";

    // The logo also stays folded on the Plant page.
    Tabs().setCurrentWidget(&harness.Control<QWidget>("PlantPage"));
    QApplication::processEvents();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_GE(WholeRows(harness.Control<QTableView>("PlantTable")), 8) << "Plant";

    // The Import File page brings the window back as it always was.
    Tabs().setCurrentWidget(&harness.Control<QWidget>("MemoPage"));
    QApplication::processEvents();
    EXPECT_TRUE(panel.isVisible());
    // The tabs must return to exactly the geometry recorded at the start, not just a similar one.
    EXPECT_EQ(Tabs().geometry(), memoPlace);
}

INSTANTIATE_TEST_SUITE_P(DesignSizeAndMaximized, Room, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Maximized" : "DesignSize"; });

TEST_F(Bench, ColumnsKeepTheWidthAUserGivesThemThroughTheNextRead) {
    ModbusTestServer server(Unit5());
    FillWorkedExample(server);
    server.Start();
    ReadPlant({server.Address()});
    WaitForEnd();
    QHeaderView& header = *ReadingsTable().horizontalHeader();
    // Status and Value are whole: their columns hold their widest text.
    for (const int column : {3, 5}) {
        // The widest text is measured with the table's own font across every row, the same way the
        // column has to fit it.
        int widest = 0;
        for (int row = 0; row < ReadingsTable().model()->rowCount(); ++row) {
            widest = std::max(widest, ReadingsTable().fontMetrics().horizontalAdvance(
                                          ReadingsTable().model()->index(row, column).data().toString()));
        }
        EXPECT_GE(header.sectionSize(column), widest) << column;
    }
    // Sets column 0 to a width by hand. The second read must keep that width instead of fitting
    // the column again.
    header.resizeSection(0, 222);
    ReadPlant({server.Address()});
    WaitForEnd();
    EXPECT_EQ(header.sectionSize(0), 222);
}

TEST_F(Bench, EachDevicesStateAndCountsAreWhatTheDeviceSaw) {
    ModbusTestServer good(Unit5()), silent(Unit5(ModbusTestServer::Behaviour::NeverAnswer));
    FillWorkedExample(good);
    good.Start();
    silent.Start();
    // A 300 ms timeout makes the silent device's requests time out quickly, well inside WaitFor's
    // limit.
    harness.Control<QSpinBox>("TimeoutBox").setValue(300);
    ReadPlant({good.Address(), silent.Address(), "127.0.0.1:1"});
    WaitForEnd();
    ASSERT_EQ(Strip().rowCount(), 3);
    EXPECT_EQ(Strip().StateOf(0), DeviceState::Answering);
    // Requests and answers both equal the server's own count, so each request it received was
    // answered.
    EXPECT_EQ(Strip().StatsOf(0).requests, good.Requests());
    EXPECT_EQ(Strip().StatsOf(0).answers, good.Requests());
    EXPECT_TRUE(Strip().StatsOf(0).slowestResponse.has_value());
    EXPECT_EQ(Strip().StateOf(1), DeviceState::NeverAnswered);
    EXPECT_EQ(Strip().StateText(1), QStringLiteral("never answered: timeout"));
    EXPECT_EQ(Strip().StatsOf(1).requests, silent.Requests());
    // Every request to the silent server ended in a timeout.
    EXPECT_EQ(Strip().StatsOf(1).timeouts, silent.Requests());
    EXPECT_EQ(Strip().StatsOf(1).answers, 0u);
    EXPECT_EQ(Strip().StateText(2), QStringLiteral("never answered: connection refused"));
    EXPECT_EQ(Strip().StatsOf(2).requests, 0u) << "a refused connect sends nothing";
    // The strip's cells say it, to the eye and to a screen reader.
    const QModelIndex state = Strip().index(2, DeviceStripModel::kState);
    // The accessible text of the state cell is the same as its displayed text.
    EXPECT_EQ(state.data(Qt::AccessibleTextRole).toString(), QStringLiteral("never answered: connection refused"));
    EXPECT_EQ(Strip().index(0, DeviceStripModel::kRequests).data().toString(), QString::number(good.Requests()));
}

TEST_F(Bench, ADeviceLostMidRepeatSaysSinceWhenAndStopKeepsEachTagsLastReading) {
    ModbusTestServer::Options goAway = Unit5(ModbusTestServer::Behaviour::GoAway);
    // After it has answered this many requests, the server goes away.
    goAway.answered = 3;  // one pass of the worked example's three requests
    ModbusTestServer lost(goAway);
    FillWorkedExample(lost);
    lost.Start();
    ModbusTestServer steady(Unit5());
    FillWorkedExample(steady);
    steady.Start();
    harness.Control<QSpinBox>("TimeoutBox").setValue(300);
    // Reads both devices repeatedly, every 200 ms, until Stop is called.
    ReadPlant({lost.Address(), steady.Address()}, std::chrono::milliseconds(200));
    // Waits until the strip has both rows and the lost device has reached the no-answer-since
    // state. On failure, the device's state text is printed.
    ASSERT_TRUE(WaitFor([this] { return Strip().rowCount() == 2 && Strip().StateOf(0) == DeviceState::NoAnswerSince; }))
        << Strip().StateText(0).toStdString();
    EXPECT_TRUE(Strip().StateText(0).startsWith(QStringLiteral("no answer since ")));
    // The count is exactly the three answers the server gave before it went away.
    EXPECT_EQ(Strip().StatsOf(0).answers, 3u);
    // Stop ends the repeat, and each device's state turns to Stopped.
    Readings().Stop();
    WaitForEnd();
    EXPECT_EQ(Strip().StateOf(0), DeviceState::Stopped);
    EXPECT_EQ(Strip().StateOf(1), DeviceState::Stopped);
    EXPECT_EQ(Strip().StatsOf(1).requests, steady.Requests()) << "counts stay after Stop";
    // At least one full pass of three answers.
    EXPECT_GE(Strip().StatsOf(1).answers, 3u);
    // The steady device's tags keep their last reading: none says "stopped" or "not read".
    const QAbstractItemModel& table = *ReadingsTable().model();
    // Rows 3 to 5 hold the steady device's tags, after the lost device's three.
    for (int row = 3; row < 6; ++row) {
        const QString status = table.index(row, 6).data().toString();  // Device comes first in a plant
        EXPECT_EQ(status, QStringLiteral("ok")) << row;
    }
}

TEST(NoAnswerSince, SaysTheDateWhenItWasNotToday) {
    // The current time is a few seconds after midnight. A moment four seconds earlier is on the
    // same day and shows only the time. A moment just before midnight falls on the day before, so
    // its date is shown too.
    const QDateTime now(QDate(2026, 12, 18), QTime(0, 0, 5));
    EXPECT_EQ(NoAnswerSinceText(QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1)), now),
              QStringLiteral("no answer since 00:00:01"));
    EXPECT_EQ(NoAnswerSinceText(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58)), now),
              QStringLiteral("no answer since 2026-12-17 23:59:58"));
}

TEST_F(Bench, ConvertAsksBeforeWritingOverAFileAndNoWritesNothing) {
    // Another export's import, at the name this one gets.
    const std::string other = temp.Write("other.json", testing::ReadBytes(kWorkedExample));
    harness.Edit(1).setText(test::Q(other));
    harness.Edit(3).setText(QStringLiteral("RIO-A"));
    // An output name with an upper-case extension.
    const std::string output = temp.File("devicescada.JSON");
    harness.Edit(4).setText(test::Q(output));
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_TRUE(harness.dialogs.shown.empty()) << "a new file is written without a question";
    // A second Convert of the same export to the same file asks nothing.
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    EXPECT_TRUE(harness.dialogs.shown.empty()) << "nor is the file this window wrote last for this export";

    // Keeps the bytes so the test can prove that answering No leaves them unchanged.
    const std::string before = testing::ReadBytes(output);
    harness.Edit(1).setText(test::Q(exportPath));
    harness.Edit(3).setText(QStringLiteral("RIO-B"));
    // The harness answers No to the next question box.
    harness.dialogs.confirmAnswer = false;
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    ASSERT_EQ(harness.dialogs.shown.size(), 1u);
    EXPECT_EQ(harness.dialogs.shown[0].kind, test::ShownBox::Kind::Question);
    // The question names the file, what it holds now and the export that would replace it.
    EXPECT_EQ(harness.dialogs.shown[0].text, QStringLiteral("devicescada.JSON holds device \"RIO-A\" with 3 tags.\n\n"
                                                            "Write the import of rio8-export.json over it?"));
    EXPECT_EQ(testing::ReadBytes(output), before) << "No writes nothing";
    harness.dialogs.confirmAnswer = true;
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    // The one question so far was answered No and this one Yes; no further box appeared.
    EXPECT_EQ(harness.dialogs.shown.size(), 2u);
    EXPECT_EQ(WhatFileHolds(output), "device \"RIO-B\" with 3 tags");
}

TEST_F(Bench, ConvertPlantAsksBeforeWritingOverAnotherFile) {
    auto& plant = harness.Control<PlantPage>("PlantPage");
    plant.AddExports({test::Q(exportPath)}, harness.window.NumberSeparators());
    // Adding exports starts a plant check; the test waits for it to finish before reading the row.
    ASSERT_TRUE(WaitFor([this] { return !harness.window.IsCheckingPlant(); }));
    // A row without an IP address says so before Convert, in the row and the line above it.
    const QModelIndex findings = harness.window.Plant().index(0, PlantModel::kFindings);
    // "0; no IP address" means zero findings plus the missing address. Its accessible text spells
    // the zero out as "No findings".
    EXPECT_EQ(findings.data().toString(), QStringLiteral("0; no IP address"));
    EXPECT_EQ(findings.data(Qt::AccessibleTextRole).toString(), QStringLiteral("No findings; no IP address"));
    // The address cell also carries an icon for the missing address.
    EXPECT_FALSE(harness.window.Plant().index(0, PlantModel::kAddress).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(harness.Control<QLabel>("PlantStatus")
                    .text()
                    .endsWith(QStringLiteral("Row 1 has no IP address: Convert plant converts nothing until each row "
                                             "has one.")))
        << harness.Control<QLabel>("PlantStatus").text().toStdString();
    // It is not converted, and says why in the row.
    const std::string output = temp.File("plant.JSON");
    harness.window.ConvertPlantTo(output);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(harness.window.Plant().index(0, PlantModel::kFindings).data().toString(),
              QStringLiteral("0; not converted: no IP address"));
    // Plant() returns a const reference, so const_cast is needed to edit the address the way the
    // view would.
    const_cast<PlantModel&>(harness.window.Plant())
        .setData(harness.window.Plant().index(0, PlantModel::kAddress), QStringLiteral("127.0.0.1"), Qt::EditRole);
    // `findings` is the same index, read again, so it shows the model's current text.
    EXPECT_EQ(findings.data().toString(), QStringLiteral("0")) << "an address given ends the finding";
    // "not an import" is 13 characters long, which gives the 13 bytes named in the question.
    temp.Write("plant.JSON", "not an import");
    harness.dialogs.confirmAnswer = false;
    harness.window.ConvertPlantTo(output);
    ASSERT_EQ(harness.dialogs.shown.size(), 1u);
    EXPECT_EQ(harness.dialogs.shown[0].text, QStringLiteral("plant.JSON holds 13 bytes that are no import file.\n\n"
                                                            "Write the plant's 1 device over it?"));
    EXPECT_EQ(testing::ReadBytes(output), "not an import");
    harness.dialogs.confirmAnswer = true;
    harness.window.ConvertPlantTo(output);
    EXPECT_EQ(WhatFileHolds(output), "device \"rio8-export\" with 3 tags");
    // Converting again to the file this plant just wrote asks no new question.
    harness.window.ConvertPlantTo(output);
    EXPECT_EQ(harness.dialogs.shown.size(), 2u) << "the plant's own file again: no question";
}

TEST_F(Bench, F2ADoubleClickOrALetterOpensTheRemarkAndSpaceTicksOnlyWithoutAnEditor) {
    ModbusTestServer server(Unit5());
    ReadTheExampleFrom(server);
    QTableView& table = ReadingsTable();
    const QAbstractItemModel& model = *table.model();
    // With one device there is no Device column, so Remark is column 8 and Checked is column 7.
    const int remark = 8;
    const int checked = 7;
    table.setFocus();
    table.setCurrentIndex(model.index(0, 0));
    // Typing on a row begins its remark; its spaces stay in the remark.
    QTest::keyClicks(&table, QStringLiteral("o"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &table) << "a letter opens the remark's editor";
    // The space inside "k now" goes into the remark and does not tick the row.
    QTest::keyClicks(editor, QStringLiteral("k now"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(model.index(0, remark).data().toString(), QStringLiteral("ok now"));
    EXPECT_EQ(model.index(0, checked).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "no space ticked it";
    // Space with no editor open ticks the row.
    table.setFocus();
    // Space ticks the row only when the table itself, not an editor, has the focus.
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(model.index(0, checked).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // F2 on any cell of a row opens its remark, keeping what it says.
    table.setCurrentIndex(model.index(1, 1));
    QTest::keyClick(&table, Qt::Key_F2);
    editor = QApplication::focusWidget();
    ASSERT_NE(editor, &table) << "F2 opens the remark's editor";
    QTest::keyClicks(editor, QStringLiteral("wired"));
    QTest::keyClick(editor, Qt::Key_Space);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The trailing space typed in the editor is kept.
    EXPECT_EQ(model.index(1, remark).data().toString(), QStringLiteral("wired "));
    EXPECT_EQ(model.index(1, checked).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A double click does the same.
    const QRect cell = table.visualRect(model.index(2, 0));
    // The cell is clicked once to select it, then double-clicked.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_NE(QApplication::focusWidget(), &table) << "a double click opens the remark's editor";
    // Escape closes the editor without keeping anything typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // Ctrl+C copies what the table shows, the tick's time and the remark included.
    table.setFocus();
    table.selectRow(0);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    // The clipboard holds rows separated by CR LF and cells by tabs, with the header row first.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tChecked\tRemark"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tok now"))) << lines[1].toStdString();
    EXPECT_EQ(lines[1].split('\t').at(checked), model.index(0, checked).data().toString());
    EXPECT_FALSE(model.index(0, checked).data().toString().isEmpty());
}

TEST_F(Bench, SearchFindsARegisterAndSaysWhenNothingMatches) {
    ModbusTestServer server(Unit5());
    ReadTheExampleFrom(server);
    auto& search = harness.Control<QLineEdit>("SearchBox");
    // A search for the register number finds its tag.
    search.setText(QStringLiteral("400010"));
    ASSERT_EQ(ReadingsTable().model()->rowCount(), 1);
    EXPECT_EQ(ReadingsTable().model()->index(0, 0).data().toString(), QStringLiteral("TankLevel"));
    search.setText(QStringLiteral("400011"));
    EXPECT_EQ(ReadingsTable().model()->rowCount(), 0);
    EXPECT_TRUE(harness.Control<QLabel>("ReadingsStatus")
                    .text()
                    .startsWith(QStringLiteral("No tag shown matches \"400011\" by name or register.")));
}

TEST_F(Bench, CtrlReturnPressesTheConvertOfThePageInFrontAndCtrlTTakesTheFocusToTheTable) {
    Tabs().setCurrentWidget(&harness.Control<QWidget>("PlantPage"));
    QSignalSpy plant(&harness.Control<QPushButton>("ConvertPlantButton"), &QPushButton::clicked);
    QSignalSpy single(&harness.ConvertButton(), &QPushButton::clicked);
    // Ctrl+Return on the Plant page clicks Convert plant, and the single Convert is not clicked.
    QTest::keyClick(&harness.window, Qt::Key_Return, Qt::ControlModifier);
    // Waits up to 2 seconds for the click signal.
    EXPECT_TRUE(test::WaitForSignal(plant, 2000));
    EXPECT_EQ(single.count(), 0);
    // Ctrl+T brings the Readings page to the front and moves the focus to its table.
    QTest::keyClick(&harness.window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Tabs().currentWidget(), &Readings());
    EXPECT_EQ(QApplication::focusWidget(), &ReadingsTable());
    // The repeat interval goes down to a fifth of a second.
    EXPECT_DOUBLE_EQ(harness.Control<QDoubleSpinBox>("RepeatInterval").minimum(), 0.2);
}

}  // namespace
}  // namespace zorvan
