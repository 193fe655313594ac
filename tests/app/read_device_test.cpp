// Read device in the window: the real window and its buttons against the
// probe tests' Modbus server on 127.0.0.1, and what it says when it cannot read.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "platform/background_thread.h"
#include "probe/commissioning_record.h"
#include "tests/app/window_harness.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/scada_rules_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worked_example.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::TempFolder;

const std::string kWorkedExample = testing::WorkedExamplePath();

/// Starts `server` with the worked example's values: the coil at 1 on, 1234
/// at 400010 and 12.5 at 300021.
void StartWorkedExample(ModbusTestServer& server) {
    server.SetBit(1, 0, true);
    // Holding register offset 9 is 400010; 1234 shows in the Words column as 04D2.
    server.SetRegister(3, 9, 1234);
    server.SetRegister(4, 20, 0x4148);
    // The values are set before Start, so the first request already finds them.
    server.Start();
}

// Each test gets its own window and temporary folder. Members are built in declaration order,
// harness before temp, and destroyed in reverse.
class ReadDevice : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. The key presses the tests send (Alt+R, Tab, Space,
    // Ctrl+A) need the window shown and active.
    void SetUp() override { ASSERT_TRUE(harness.ShowActive()); }
    test::WindowHarness harness;
    TempFolder temp;

    /// The worked example's export, in the test's folder.
    std::string WorkedExampleExport() { return temp.Write("rio8-export.json", testing::ReadBytes(kWorkedExample)); }
    // Controls are found by object name, so renaming a widget breaks every lookup that uses the
    // old name.
    QTableView& Table() { return harness.Control<QTableView>("ReadingsTable"); }
    QString Status() { return harness.Control<QLabel>("ReadingsStatus").text(); }
    QString Cell(int row, int column) { return Table().model()->data(Table().model()->index(row, column)).toString(); }
    /// Fills the boxes, presses Read device with Alt+R, and waits for the read's end.
    void Read(const std::string& exportPath, const QString& address, int limitMs = 10000) {
        harness.Edit(1).setText(test::Q(exportPath));
        harness.Edit(2).setText(address);
        // A mnemonic clicks its button as a mouse would, a moment later.
        QSignalSpy clicked(&harness.Control<QPushButton>("ReadButton"), &QPushButton::clicked);
        QTest::keyClick(&harness.window, Qt::Key_R, Qt::AltModifier);
        // An ASSERT inside a void helper returns only from this helper: if Alt+R never clicks,
        // WaitForEnd is skipped and the caller carries on with whatever the table holds.
        ASSERT_TRUE(test::WaitForSignal(clicked, 2000)) << "Alt+R presses Read device";
        WaitForEnd(limitMs);
    }
    // Polls every 10 ms while the window still reports a read. QTest::qWait processes events
    // meanwhile, so the window's read can deliver its results on this thread.
    void WaitForEnd(int limitMs) {
        QElapsedTimer waited;
        waited.start();
        while (harness.window.IsReading() && waited.elapsed() < limitMs) QTest::qWait(10);
        // EXPECT rather than ASSERT: a read that outlasts limitMs is reported, but the test still
        // checks what is shown.
        EXPECT_FALSE(harness.window.IsReading());
    }
};

// The whole path from the worked example to the table, with no dialogs shown and no file written.
TEST_F(ReadDevice, ReadsEveryTagOfTheExportIntoTheTable) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    Read(exportPath, test::Q(server.Address()));
    auto& tabs = harness.Control<QTabWidget>("PageTabs");
    EXPECT_EQ(tabs.currentWidget(), &harness.Control<QWidget>("ReadingsPage"));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    const char* const rows[3][6] = {{"Running", "000001", "Bool", "1", "1", "ok"},
                                    {"TankLevel", "400010", "UInt16", "1234", "04D2", "ok"},
                                    {"FlowRate", "300021", "Float32", "12.5", "4148 0000", "ok"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(r, c), QString::fromUtf8(rows[r][c])) << r << " " << c;
    }
    EXPECT_TRUE(Status().contains("3 tags read, 0 failed")) << Status().toStdString();
    EXPECT_TRUE(harness.dialogs.shown.empty());
    // Only the read function codes seen by the server (coils, holding, input); any write code
    // would add to the set.
    EXPECT_EQ(server.FunctionCodes(), (std::set<int>{1, 3, 4}));                        // reads only
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);  // nothing written

    // Tab leaves the table for the next control, as it leaves any other.
    Table().setFocus();
    // A table view normally moves between cells on Tab, so leaving the table shows the window
    // overrides that.
    QTest::keyClick(&Table(), Qt::Key_Tab);
    EXPECT_FALSE(Table().hasFocus()) << "Tab stays in the table";

    // Ctrl+A then Ctrl+C: the whole table, for a spreadsheet.
    Table().setFocus();
    QTest::keyClick(&Table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Table(), Qt::Key_C, Qt::ControlModifier);
    // Tab-separated with CRLF line ends and a header row. The empty Note, Checked and Remark
    // columns leave three trailing tabs on each row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Name\tRegister\tType\tValue\tWords\tStatus\tNote\tChecked\tRemark\r\n"
              "Running\t000001\tBool\t1\t1\tok\t\t\t\r\n"
              "TankLevel\t400010\tUInt16\t1234\t04D2\tok\t\t\t\r\n"
              "FlowRate\t300021\tFloat32\t12.5\t4148 0000\tok\t\t\t\r\n");
}

// The unit id and timeout boxes change the read itself, and the view controls reorder or hide rows
// without reading again.
TEST_F(ReadDevice, TheTableSortsFiltersAndSearchesAndTheReadTakesItsUnitIdAndTimeout) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    auto& unit = harness.Control<QSpinBox>("UnitBox");
    auto& timeout = harness.Control<QSpinBox>("TimeoutBox");
    EXPECT_EQ(unit.text(), "file") << "each device's own unit id unless the user names one";
    EXPECT_EQ(timeout.value(), 1000);

    // Unit 7, which the device leaves unanswered: every tag fails after the timeout chosen.
    unit.setValue(7);
    timeout.setValue(200);
    QElapsedTimer took;
    took.start();
    Read(exportPath, test::Q(server.Address()));
    EXPECT_LT(took.elapsed(), 900) << "the read waited the default second, not the timeout chosen";
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // Column 5 is Status; each of the three tags must report a failure rather than "ok".
    for (int row = 0; row < 3; ++row) EXPECT_NE(Cell(row, 5), "ok") << row;

    // The device's own unit again: every tag reads, and the table sorts, filters and searches.
    unit.setValue(-1);
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // Expected ascending order by value: Running 1, FlowRate 12.5, TankLevel 1234.
    Table().sortByColumn(3, Qt::AscendingOrder);  // Value, as numbers: 1, 12.5, 1234
    EXPECT_EQ((QStringList{Cell(0, 0), Cell(1, 0), Cell(2, 0)}), (QStringList{"Running", "FlowRate", "TankLevel"}));
    Table().sortByColumn(0, Qt::DescendingOrder);  // Name
    EXPECT_EQ((QStringList{Cell(0, 0), Cell(1, 0), Cell(2, 0)}), (QStringList{"TankLevel", "Running", "FlowRate"}));

    auto& shown = harness.Control<QComboBox>("ShownBox");
    // Failed: all three tags read, so no row remains.
    shown.setCurrentIndex(1);  // Failed
    EXPECT_EQ(Table().model()->rowCount(), 0);
    // After a single pass no value has a previous one to differ from.
    shown.setCurrentIndex(2);  // Changed: one pass changes nothing
    EXPECT_EQ(Table().model()->rowCount(), 0);
    shown.setCurrentIndex(0);
    EXPECT_EQ(Table().model()->rowCount(), 3);

    harness.Control<QLineEdit>("SearchBox").setText("tank");
    ASSERT_EQ(Table().model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "TankLevel");

    // A copy takes the rows shown.
    Table().setFocus();
    QTest::keyClick(&Table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Name\tRegister\tType\tValue\tWords\tStatus\tNote\tChecked\tRemark\r\n"
              "TankLevel\t400010\tUInt16\t1234\t04D2\tok\t\t\t\r\n");
}

// Variables whose address cannot be converted are left out of the table, and the status line names
// the first few of them.
TEST_F(ReadDevice, ReadsTheTagsThatConvertAndNamesTheFirstVariablesThatDoNot) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    // The worked example with a variable that does not convert before each of its own and one after them.
    std::string exportText = testing::ReadBytes(kWorkedExample);
    for (const char* name : {"Pump1#Running", "TankLevel", "FlowRate"}) {
        // Finds the first quoted occurrence of the name, then the nearest '{' before it, which is
        // the start of that variable's object. The quotes keep an inserted "NotTankLevel" from
        // matching a later search for "TankLevel".
        const std::size_t at = exportText.rfind('{', exportText.find(std::string("\"") + name + "\""));
        exportText.insert(at, std::string(R"({"variable": "Not)") + name + R"(", "modbusAddress": "n/a"},)");
    }
    // The last ']' in the text closes the variables array, so "Last" becomes variables[6], the
    // fourth failure, which the status line counts as "and 1 more".
    exportText.insert(exportText.rfind(']'), R"(,{"variable": "Last", "modbusAddress": "x"})");
    Read(temp.Write("export.json", exportText), test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 5), "ok") << row;
    // Variables that fail to convert add no rows, so FlowRate is still the third row.
    EXPECT_EQ(Cell(2, 0), "FlowRate");
    EXPECT_TRUE(Status().contains("3 tags read, 0 failed")) << Status().toStdString();
    EXPECT_TRUE(
        Status().endsWith("Not read: variables[0] \"NotPump1#Running\": modbusAddress \"n/a\" is not a number; "
                          "variables[2] \"NotTankLevel\": modbusAddress \"n/a\" is not a number; "
                          "variables[4] \"NotFlowRate\": modbusAddress \"n/a\" is not a number; "
                          "and 1 more (see Findings)."))
        << Status().toStdString();
}

/// The fields of one CSV row (RFC 4180), quotes undone.
QStringList CsvFields(const QString& row) {
    // Starts with one empty field, so back() always exists and an empty row gives one empty field.
    QStringList fields(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        // Inside quotes a doubled quote is one literal quote; the index skips the second.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += c;
            ++i;
        } else if (c == '"') {
            // A lone quote only opens or closes quoting and is not kept in the field.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            // Only a comma outside quotes starts a new field; a quoted comma stays in the text.
            fields << QString{};
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Runs the command-line probe on the same file and device, then compares the window's table with
// the probe's CSV cell by cell.
TEST_F(ReadDevice, ShowsInEveryCellWhatTheProbeShowsForTheSameFile) {
    ModbusTestServer server;
    testing::HoldScadaRulesWords(server);
    server.Start();
    const std::string path = temp.Write("devices.json", testing::ScadaRulesImport(server.Address()));
    // Runs the converter program with --probe and --csv; its standard output is the CSV compared
    // below.
    const auto probe = testing::RunProgram(testing::ZorvanConvertProgram(), {"--probe", path, "--csv"});
    ASSERT_EQ(probe.exitCode, 0) << probe.standardError;
    // Splits on '\n' and drops empty lines; the first line is the header.
    QStringList rows = QString::fromStdString(probe.standardOutput).split('\n', Qt::SkipEmptyParts);
    // Unquoting and rejoining the header checks the column order the swaps below rely on.
    ASSERT_EQ(CsvFields(rows.takeFirst()).join(','), "device,name,type,register,words,value,status,note");

    Read(path, test::Q(server.Address()));
    // One table row per CSV data row.
    ASSERT_EQ(Table().model()->rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        QStringList expected = CsvFields(rows[r]);
        expected.removeFirst();  // one device: the table has no Device column
        // The CSV has type, register, words, value; the table register, type, value, words.
        expected.swapItemsAt(1, 2);
        expected.swapItemsAt(3, 4);
        QStringList shown;
        // Only the seven CSV columns are compared; Checked and Remark (columns 7 and 8) are left
        // out.
        for (int c = 0; c < expected.size(); ++c) shown << Cell(r, c);
        EXPECT_EQ(shown, expected) << r;
    }
    EXPECT_TRUE(Cell(1, 6).contains("the type of \"Pi\"")) << Cell(1, 6).toStdString();
}

TEST_F(ReadDevice, ADeviceWithAGapShowsItsGroupNotReadWithTheReasonAndTheDeviceLine) {
    ModbusTestServer::Options options;
    // Function 3 at offset 1 answers with an exception, so holding register 400002 is missing.
    options.exceptionAt = {{3, 1}};  // no holding register 400002
    ModbusTestServer server(options);
    // Offsets 0, 2 and 200 are 400001, 400003 and 400201, the tags at addresses 1, 3 and 201 on
    // memaddress 400000.
    server.SetRegister(3, 0, 0x0011);
    server.SetRegister(3, 2, 0x0033);
    server.SetRegister(3, 200, 0x00C8);
    server.Start();
    const std::string path = temp.Write(
        "gaps.json",
        R"([{"id": "d_1", "name": "Gaps", "type": "ModbusTCP", "property": {"address": ")" + server.Address() +
            R"(", "slaveid": "1"}, "tags": [)"
            R"({"id": "t_1", "name": "First", "type": "UInt16", "memaddress": "400000", "address": "1"},)"
            R"({"id": "t_2", "name": "Third", "type": "UInt16", "memaddress": "400000", "address": "3"},)"
            R"({"id": "t_3", "name": "Far", "type": "UInt16", "memaddress": "400000", "address": "201"}]}])");
    Read(path, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // The first two tags share one request spanning 400001–400003, which crosses the missing
    // register, so both fail together.
    const QString reason = QString::fromUtf8(
        "no value in the SCADA: it asks 400001\u2013400003 in one request, and the device answers exception 2 "
        "(illegal data address)");
    const char* const words[] = {"0011", "0033"};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(Cell(r, 3), QString()) << r;  // no value
        EXPECT_EQ(Cell(r, 4), QString::fromUtf8(words[r])) << r;
        EXPECT_EQ(Cell(r, 5), reason) << r;
        EXPECT_TRUE(Cell(r, 6).contains("the device answers this tag asked alone")) << Cell(r, 6).toStdString();
        EXPECT_TRUE(Cell(r, 6).contains("the device has no holding register 400002 (no tag reads it)"))
            << Cell(r, 6).toStdString();
    }
    // Far at 400201 is asked in a request of its own, away from the gap, so it reads.
    EXPECT_EQ(Cell(2, 3), "200");
    EXPECT_EQ(Cell(2, 5), "ok");
    // One tag read and two failed, matching the rows checked above.
    EXPECT_TRUE(Status().contains("1 tags read, 2 failed")) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QString::fromUtf8(
        "\"Gaps\": no value in the SCADA for 2 tags: it asks 400001\u2013400003 in one request, and the device "
        "answers exception 2 (illegal data address); the device has no holding register 400002 (no tag reads it).")))
        << Status().toStdString();
    EXPECT_TRUE(Status().contains("with the device's \"tokenized\" switch on, the SCADA would show all 2"))
        << Status().toStdString();
    // The label may be too short for the whole line, so the tooltip carries all of it.
    EXPECT_EQ(harness.Control<QLabel>("ReadingsStatus").toolTip(), Status());  // the whole line, however long
}

// Readings become stale once the boxes change, and a refused read then clears them.
TEST_F(ReadDevice, ReadingsSayWhatTheyWereReadFromOnceTheBoxesNameAnotherAndARefusedReadClearsThem) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // Right after a read the line does not start with "Read from"; the prefix appears only once
    // the boxes name something else.
    EXPECT_FALSE(Status().startsWith("Read from")) << Status().toStdString();
    // Changing only the address box is enough to mark the shown readings as coming from elsewhere.
    harness.Edit(2).setText("127.0.0.1:1");
    const QString from = QStringLiteral("Read from %1, rio8-export.json, ").arg(test::Q(server.Address()));
    EXPECT_TRUE(Status().startsWith(from)) << Status().toStdString();
    EXPECT_TRUE(Status().contains("the boxes now name another export, address or device name"))
        << Status().toStdString();
    EXPECT_EQ(Table().model()->rowCount(), 3) << "the rows stay, marked";
    // A read that is refused leaves no old row looking current.
    Read(exportPath, "");
    EXPECT_EQ(Table().model()->rowCount(), 0);
    EXPECT_EQ(Status(), "Type the device's IP address (ip or ip:port) first.");
}

/// An export large enough that loading it takes a while.
std::string LargeExport() {
    // 200000 variables make the export large enough that its load is still running when the click
    // returns.
    std::string text = R"({"modbusSlave": "1", "variables": [)";
    for (int i = 0; i < 200000; ++i) {
        text += (i ? "," : "") + std::string(R"({"variable": "V)") + std::to_string(i) +
                R"(", "dataType": "uint16", "modbusAddress": ")" + std::to_string(i % 60000) +
                R"(", "modbusRegType": "holding_register"})";
    }
    return text + "]}";
}

TEST_F(ReadDevice, LoadsTheExportOffTheWindowsThreadAndStopAbandonsTheLoad) {
    const std::string exportPath = temp.Write("large.json", LargeExport());
    harness.Edit(1).setText(test::Q(exportPath));
    harness.Edit(2).setText("127.0.0.1:1");
    // A plain mouse click, not Read, because the helper would wait for the load to finish.
    QTest::mouseClick(&harness.Control<QPushButton>("ReadButton"), Qt::LeftButton);
    // Still reading after the click returned, so the load runs away from the window's thread.
    EXPECT_TRUE(harness.window.IsReading()) << "the load goes on after the click returned";
    EXPECT_TRUE(Status().startsWith("Loading large.json")) << Status().toStdString();
    EXPECT_TRUE(harness.Control<QPushButton>("StopButton").isEnabled());
    QTest::mouseClick(&harness.Control<QPushButton>("StopButton"), Qt::LeftButton);
    // IsReading turns false at once, without waiting for the load to finish.
    EXPECT_FALSE(harness.window.IsReading());
    EXPECT_EQ(Status(), "Stopped before the read began.");
    // Lets any late result of the load arrive; it must not fill the table.
    QTest::qWait(100);
    EXPECT_EQ(Table().model()->rowCount(), 0) << "an abandoned load shows nothing";
    EXPECT_TRUE(harness.Control<QPushButton>("ReadButton").isEnabled());
}

// Not a fixture test: the window has to be destroyed inside the test body, before Finish is asked.
TEST(ReadDeviceAtTheEnd, AWindowClosedDuringALoadLeavesNoThreadWhenTheProgramEnds) {
    TempFolder temp;
    const std::string exportPath = temp.Write("large.json", LargeExport());
    // As main holds one; generous, so that only a load that never ends is let go.
    BackgroundThreads programEnd(std::chrono::seconds(60));
    {
        test::WindowHarness harness;
        ASSERT_TRUE(harness.ShowActive());
        harness.Edit(1).setText(test::Q(exportPath));
        harness.Edit(2).setText("127.0.0.1:1");
        QTest::mouseClick(&harness.Control<QPushButton>("ReadButton"), Qt::LeftButton);
        ASSERT_TRUE(harness.window.IsReading());
        // The thread is counted on programEnd, the instance built in this test, rather than on
        // main's.
        EXPECT_EQ(programEnd.Running(), 1u) << "the load runs on a thread of the program's owner";
        // Closed while the load still runs, just before the harness and its window go out of
        // scope.
        harness.window.close();
    }  // the window goes, as when main's event loop has ended
    EXPECT_EQ(programEnd.Finish(), 0u) << "the abandoned load ended: no thread let go";
    EXPECT_EQ(programEnd.Running(), 0u);
}

// Each case sets the boxes and reads; every refusal must show only in the status line, with no
// rows, no page switch, no dialog and no memo text.
TEST_F(ReadDevice, SaysWhyItCannotReadInTheStatusLineAndChangesNothingElse) {
    const std::string exportPath = WorkedExampleExport();
    const std::string failing =
        temp.Write("failing.json", R"({"modbusSlave": "1", "variables": [{"variable": "a", "modbusAddress": "n/a"}]})");
    const std::string noTags = temp.Write("none.json", R"([{"id": "d_1", "type": "ModbusTCP", "tags": {}}])");
    const struct {
        std::string exportPath;
        QString address;
        QString status;
    } kCases[] = {
        {"", "127.0.0.1", "Pick the export (File to Import) first."},
        {temp.File("absent.json"), "127.0.0.1", "Pick the export (File to Import) first."},
        {exportPath, "", "Type the device's IP address (ip or ip:port) first."},
        {exportPath, "127.0.0.1:x", "The IP address \"127.0.0.1:x\" is not ip or ip:port with a port from 1 to 65535."},
        {failing, "127.0.0.1", "No tags to read. Not read: variables[0] \"a\": modbusAddress \"n/a\" is not a number."},
        {temp.Write("broken.json", R"({"variables": [)"), "127.0.0.1",
         "Nothing to read: Error! the export is not valid JSON: The JSON document has an improper structure: missing "
         "or "
         "superfluous commas, braces, missing keys, etc. No se ha generado el fichero por no encontrar datos de "
         "importaci\u00f3n v\u00e1lidos"},
        {noTags, "", "No tags to read."},
    };
    auto& tabs = harness.Control<QTabWidget>("PageTabs");
    for (const auto& c : kCases) {
        Read(c.exportPath, c.address);
        EXPECT_EQ(Status().toStdString(), c.status.toStdString()) << c.exportPath;
        EXPECT_EQ(Table().model()->rowCount(), 0) << c.exportPath;
        // The window stays on the memo page and does not switch to the readings page.
        EXPECT_EQ(tabs.currentWidget(), &harness.Control<QWidget>("MemoPage")) << c.exportPath;
    }
    EXPECT_TRUE(harness.dialogs.shown.empty());
    // The memo text stays empty as well.
    EXPECT_TRUE(harness.Memo().toPlainText().isEmpty());
}

TEST_F(ReadDevice, StopEndsARepeatedReadOfASilentDevice) {
    // The device never answers, so each request can end only by timing out or by Stop.
    ModbusTestServer server(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::NeverAnswer));
    server.Start();
    const std::string exportPath = WorkedExampleExport();
    harness.StartRepeatedRead(exportPath, test::Q(server.Address()));
    EXPECT_TRUE(harness.window.IsReading());
    EXPECT_FALSE(harness.Control<QPushButton>("ReadButton").isEnabled());
    auto& stop = harness.Control<QPushButton>("StopButton");
    EXPECT_TRUE(stop.isEnabled());
    // Waits long enough for a request to be in flight when Stop is pressed.
    QTest::qWait(300);
    QElapsedTimer sinceStop;
    sinceStop.start();
    QTest::mouseClick(&stop, Qt::LeftButton);
    WaitForEnd(5000);
    EXPECT_LT(sinceStop.elapsed(), 1000 + 500);  // within one timeout
    // Tags never read say so, the request in flight's too.
    EXPECT_EQ(Cell(0, 5), "not read");
    EXPECT_EQ(Cell(2, 5), "not read");
    // Stopped tags are neither read nor failed.
    EXPECT_TRUE(Status().contains(": 0 tags read, 0 failed, 3 stopped.")) << Status().toStdString();
    EXPECT_TRUE(harness.Control<QPushButton>("ReadButton").isEnabled());
    EXPECT_FALSE(stop.isEnabled());
}

TEST_F(ReadDevice, RepeatShowsAValueThatChangedHighlighted) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    // The tags are read again and again; the loops below wait on the status line and on the cell.
    harness.StartRepeatedRead(exportPath, test::Q(server.Address()), 1);
    QElapsedTimer waited;
    waited.start();
    while (!Status().contains("Last pass") && waited.elapsed() < 5000) QTest::qWait(10);
    // Changes TankLevel's register while the repeated read goes on.
    server.SetRegister(3, 9, 4321);  // the level moves
    while (Cell(1, 3) != "4321" && waited.elapsed() < 8000) QTest::qWait(10);
    EXPECT_EQ(Cell(1, 3), "4321");
    const QModelIndex level = Table().model()->index(1, 3);
    EXPECT_TRUE(Table().model()->data(level, Qt::BackgroundRole).isValid()) << "the changed value stands out";
    EXPECT_FALSE(Table().model()->data(Table().model()->index(0, 3), Qt::BackgroundRole).isValid());
    // Stops the repeat so that no read outlives the server and window of this test.
    QTest::mouseClick(&harness.Control<QPushButton>("StopButton"), Qt::LeftButton);
    WaitForEnd(5000);
}

TEST_F(ReadDevice, SpaceTicksTheSelectedRowsAndTheLineAndTheShowBoxFollowTheTicks) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // Before any tick the line counts none checked.
    EXPECT_TRUE(Status().contains("0 of 3 tags checked, 0 failed.")) << Status().toStdString();
    // Makes the last listed row current without selecting it (NoUpdate), then selects each listed
    // row whole. Space then acts on exactly these rows.
    const auto select = [this](const std::vector<int>& rows) {
        QItemSelectionModel& selection = *Table().selectionModel();
        selection.clearSelection();
        selection.setCurrentIndex(Table().model()->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
        for (int row : rows)
            selection.select(Table().model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Reads the ticks from the window's readings by row; no sorting has happened yet, so rows
    // follow the table.
    const auto ticked = [this] {
        std::vector<bool> rows;
        for (int row = 0; row < 3; ++row) rows.push_back(harness.window.Readings().Checked(row));
        return rows;
    };
    Table().setFocus();
    // Space ticks the rows selected; with one not ticked it ticks them all; with all ticked it clears them.
    const struct {
        std::vector<int> selected;
        std::vector<bool> after;
    } presses[] = {{{0, 2}, {true, false, true}}, {{1, 2}, {true, true, true}}, {{0, 1}, {false, false, true}}};
    for (const auto& press : presses) {
        select(press.selected);
        QTest::keyClick(&Table(), Qt::Key_Space);
        EXPECT_EQ(ticked(), press.after) << press.selected.front() << "," << press.selected.back();
    }
    EXPECT_TRUE(Status().contains("1 of 3 tags checked, 0 failed.")) << Status().toStdString();
    // The tick is held in column 7 (Checked) as a check state.
    EXPECT_EQ(Table().model()->data(Table().model()->index(2, 7), Qt::CheckStateRole), Qt::Checked);

    // "Not checked", then sorted by name: FlowRate, the one ticked, stays out.
    auto& shown = harness.Control<QComboBox>("ShownBox");
    ASSERT_EQ(shown.itemText(3), "Not checked");
    shown.setCurrentIndex(3);
    Table().sortByColumn(0, Qt::AscendingOrder);
    // With FlowRate ticked and hidden, only two rows remain, sorted by name.
    EXPECT_EQ((QStringList{Cell(0, 0), Cell(1, 0)}), (QStringList{"Running", "TankLevel"}));

    // A new read of the same tags keeps the tick.
    shown.setCurrentIndex(0);
    Read(exportPath, test::Q(server.Address()));
    // The tick survives the table being filled again by the second read.
    EXPECT_TRUE(Status().contains("1 of 3 tags checked, 0 failed.")) << Status().toStdString();
}

TEST_F(ReadDevice, ASavedRecordOpensInAnotherWindowAndSavesToTheSameBytesNamingTheTagsNotRead) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // Ticks TankLevel and gives FlowRate a remark through the model, as the user's edits would.
    Table().model()->setData(Table().model()->index(1, 7), Qt::Checked, Qt::CheckStateRole);
    Table().model()->setData(Table().model()->index(2, 8), "-flow, \"reversed\"", Qt::EditRole);
    const std::string first = (temp.Path() / "first.csv").string();
    // Queues the path the harness gives as the answer to the next save dialog.
    harness.dialogs.saveAnswers.push_back(test::Q(first));
    QTest::mouseClick(&harness.Control<QPushButton>("SaveRecordButton"), Qt::LeftButton);
    ASSERT_EQ(harness.dialogs.saveRequests.size(), 1U);
    // The suggested name comes from the export's name with "-record.csv" appended.
    EXPECT_TRUE(harness.dialogs.saveRequests[0].fileName.endsWith("rio8-export-record.csv"))
        << harness.dialogs.saveRequests[0].fileName.toStdString();
    // The CSV and an HTML page are saved side by side under the same base name.
    EXPECT_TRUE(Status().contains("Saved first.csv and first.html.")) << Status().toStdString();
    const std::string saved = testing::ReadBytes(first);
    const std::string page = testing::ReadBytes((temp.Path() / "first.html").string());
    EXPECT_NE(page.find("TankLevel"), std::string::npos);
    EXPECT_NE(page.find("1 of 3 tags checked, 0 failed"), std::string::npos);

    // A record with a tag this read has not, opened in a window that read the same device.
    std::vector<RecordRow> rows = ParseRecordCsv(saved);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[2].remark, "-flow, \"reversed\"");
    // Adds a copy of TankLevel's row renamed OldPump: a tag that no read of this export contains.
    rows.push_back(rows[1]);
    rows.back().tag = "OldPump";
    const std::string withGone = temp.Write("with-gone.csv", RecordCsv(rows));
    // A second window, driven through its click methods rather than keys, so it is not made
    // active.
    test::WindowHarness other;
    other.Edit(1).setText(test::Q(exportPath));
    other.Edit(2).setText(test::Q(server.Address()));
    // The second window must read the same device before it opens the record.
    other.window.ReadDeviceClick();
    QElapsedTimer waited;
    waited.start();
    while (other.window.IsReading() && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_FALSE(other.window.IsReading());
    other.dialogs.openAnswers.push_back(test::Q(withGone));
    other.window.OpenRecordClick();
    const QString said = other.Control<QLabel>("ReadingsStatus").text();
    // The status names the missing tag with the device and register copied from TankLevel's row.
    EXPECT_TRUE(said.contains(QStringLiteral("Opened with-gone.csv. Not in this read: %1 OldPump (%2).")
                                  .arg(test::Q(rows[1].device), test::Q(rows[1].reg))
                                  .trimmed()))
        << said.toStdString();
    // The tick from the opened record carries over onto the second window's read.
    EXPECT_TRUE(said.contains("1 of 3 tags checked")) << said.toStdString();

    // Saved again: the same bytes, but for the times of the last good reads.
    const std::string second = (temp.Path() / "second.csv").string();
    other.dialogs.saveAnswers.push_back(test::Q(second));
    other.window.SaveRecordClick();
    std::vector<RecordRow> again = ParseRecordCsv(testing::ReadBytes(second));
    ASSERT_EQ(again.size(), 3U);
    // Drops OldPump, so that rows lines up with the three saved again.
    rows.pop_back();
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_FALSE(again[r].lastGoodAt.empty()) << r;
        // The times of the last good reads differ between the two windows, so after checking they
        // are present they are copied over before the byte comparison.
        again[r].lastGoodAt = rows[r].lastGoodAt;
    }
    // Equal bytes: the tick and the remark come back from the opened record, and OldPump is not
    // written again.
    EXPECT_EQ(RecordCsv(again), saved);
}

TEST_F(ReadDevice, TheSavedRecordIsTheOneTheCommandLineWritesForTheSameRead) {
    ModbusTestServer server;
    testing::HoldScadaRulesWords(server);
    server.Start();
    const std::string path = temp.Write("devices.json", testing::ScadaRulesImport(server.Address()));
    const std::string fromCli = (temp.Path() / "cli.csv").string();
    // The command line writes its record of the same device with --record.
    const auto probe = testing::RunProgram(testing::ZorvanConvertProgram(), {"--probe", path, "--record", fromCli});
    ASSERT_EQ(probe.exitCode, 0) << probe.standardError;
    Read(path, test::Q(server.Address()));
    const std::string fromWindow = (temp.Path() / "window.csv").string();
    harness.dialogs.saveAnswers.push_back(test::Q(fromWindow));
    harness.window.SaveRecordClick();
    std::vector<RecordRow> cli = ParseRecordCsv(testing::ReadBytes(fromCli));
    std::vector<RecordRow> window = ParseRecordCsv(testing::ReadBytes(fromWindow));
    ASSERT_EQ(window.size(), cli.size());
    ASSERT_FALSE(window.empty());
    // Read a moment apart: the times of the last good reads aside.
    for (std::size_t r = 0; r < cli.size(); ++r) {
        // A time of the last good read must be present in one record exactly where it is present
        // in the other.
        EXPECT_EQ(window[r].lastGoodAt.empty(), cli[r].lastGoodAt.empty()) << r;
        window[r].lastGoodAt = cli[r].lastGoodAt;
        // Row by row, every other field must match.
        EXPECT_EQ(window[r], cli[r]) << r;
    }
}

TEST_F(ReadDevice, TheRecordsTwoFilesStayApartNeverReplaceAnInputAndSayWhatWasSaved) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportText = testing::ReadBytes(kWorkedExample);
    const std::string exportPath = temp.Write("rio8-export.json", exportText);
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    auto& initials = harness.Control<QLineEdit>("CheckedByBox");
    // These initials go into the record beside the tick.
    initials.setText("JS");
    Table().setFocus();
    // Makes row 1 the current and selected row, so Space ticks TankLevel.
    Table().selectionModel()->setCurrentIndex(Table().model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(&Table(), Qt::Key_Space);
    ASSERT_TRUE(harness.window.Readings().Checked(1));

    // A name ending in .html is the page's; the CSV goes beside it.
    harness.dialogs.saveAnswers.push_back(test::Q((temp.Path() / "sheet.html").string()));
    harness.window.SaveRecordClick();
    // Choosing sheet.html saves the CSV as sheet.csv beside it.
    EXPECT_TRUE(Status().contains("Saved sheet.csv and sheet.html.")) << Status().toStdString();
    const std::vector<RecordRow> rows = ParseRecordCsv(testing::ReadBytes((temp.Path() / "sheet.csv").string()));
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1].checkedBy, "JS");
    // The value recorded as checked is the one shown at the tick, 1234.
    EXPECT_EQ(rows[1].valueChecked, "1234");
    const std::string page = testing::ReadBytes((temp.Path() / "sheet.html").string());
    // rfind from position 0 finds the text only at the start: the page begins with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_NE(page.find("<td>JS</td>"), std::string::npos);

    // Neither file may be the export or the earlier import the window names.
    const std::string earlier = temp.Write("earlier.csv", "kept");
    // The earlier import is named by its .html file. Choosing earlier.csv would write earlier.html
    // beside it, which is why that choice is refused below.
    harness.Control<QLineEdit>("KeepIdsFrom").setText(test::Q((temp.Path() / "earlier.html").string()));
    const std::string earlierPage = temp.Write("earlier.html", "kept too");
    const struct {
        std::string chosen;
        const char* said;
    } kRefused[] = {
        {exportPath, "Record not saved: rio8-export.json: the record file is the export itself."},
        {earlier, "Record not saved: earlier.html: the record file is the earlier import itself."},
    };
    // Each refused choice must leave a refusal in the status line and no "Saved".
    for (const auto& refused : kRefused) {
        harness.dialogs.saveAnswers.push_back(test::Q(refused.chosen));
        harness.window.SaveRecordClick();
        EXPECT_TRUE(Status().contains(refused.said)) << Status().toStdString();
        EXPECT_FALSE(Status().contains("Saved")) << Status().toStdString();
    }
    // The export and both earlier files keep their exact bytes.
    EXPECT_EQ(testing::ReadBytes(exportPath), exportText);
    EXPECT_EQ(testing::ReadBytes(earlier), "kept");
    EXPECT_EQ(testing::ReadBytes(earlierPage), "kept too");

    // A folder that is not there: nothing saved, and the line says so.
    harness.dialogs.saveAnswers.push_back(test::Q((temp.Path() / "absent" / "r.csv").string()));
    harness.window.SaveRecordClick();
    // Only the start of the refusal is checked; the reason that follows comes from the failed
    // write.
    EXPECT_TRUE(Status().contains("Record not saved: r.csv: ")) << Status().toStdString();
    EXPECT_FALSE(Status().contains("Saved")) << Status().toStdString();
}

TEST_F(ReadDevice, ATickWithoutInitialsAsksOnceAndARenamedDeviceTakesItsTicksOver) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    StartWorkedExample(server);
    const std::string exportPath = WorkedExampleExport();
    // The device name box holds RIO-A; the ticks are kept under this name.
    harness.Edit(3).setText("RIO-A");
    Read(exportPath, test::Q(server.Address()));
    ASSERT_EQ(Table().model()->rowCount(), 3);
    // A tick made with the Checked by box empty brings up the prompt for initials.
    Table().model()->setData(Table().model()->index(0, 7), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(Status().contains("Who checks? Type your initials in Checked by")) << Status().toStdString();
    Table().model()->setData(Table().model()->index(2, 8), "lamp on", Qt::EditRole);
    // The tick's time text is five characters long, with no initials after it.
    EXPECT_EQ(Cell(0, 7).size(), 5) << "the time of the tick, with no initials";

    // Renaming the device before reading again makes the status name the device the ticks still
    // belong to.
    harness.Edit(3).setText("RIO-B");
    EXPECT_TRUE(Status().contains(
        QStringLiteral("The ticks belong to the tags of \"RIO-A\" at %1").arg(test::Q(server.Address()))))
        << Status().toStdString();
    Read(exportPath, test::Q(server.Address()));
    // Two tags move over to RIO-B: TankLevel's... rather, Running's tick and FlowRate's remark.
    EXPECT_TRUE(Status().contains("The ticks and remarks of 2 tags of \"RIO-A\" go with the device, now \"RIO-B\"."))
        << Status().toStdString();
    EXPECT_TRUE(harness.window.Readings().Checked(0));
    EXPECT_EQ(Cell(2, 8), "lamp on");
    EXPECT_TRUE(Status().contains("1 of 3 tags checked")) << Status().toStdString();
    EXPECT_FALSE(Status().contains("Who checks?")) << "asked once, and said once";
}

}  // namespace
}  // namespace zorvan
