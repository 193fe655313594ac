// "It should read…" on a reading: the dialog beside the window, its
// candidates following the device pass after pass, the pick recorded beside
// the export, and the next Convert writing the tag as picked.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/readings_page.h"
#include "plant/tag_corrections.h"
#include "scada/import_reader.h"
#include "tests/app/window_harness.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::TempFolder;

// The worked example's export, read as bytes and copied into the test's temp folder before use.
const std::string kWorkedExample = std::string(ZORVAN_EXAMPLES_DIR) + "/rio8-export.json";

/// Runs the event loop until `done` or `limitMs` have passed; `done` then.
template <typename Done>
bool WaitFor(Done done, int limitMs = 8000) {
    // The timer counts from the first call; each 10 ms qWait runs the event loop, so the window's
    // passes, the dialog's search and the test server all move on while the test waits.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) QTest::qWait(10);
    // Asks `done` once more after the limit, so a condition met in the last wait still counts; the
    // result is the condition, not whether time ran out.
    return done();
}

// The display text of one cell, as the tables show it.
QString Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

TEST(ShouldRead, TheCandidatesFollowThePassesAndThePickedOneIsWhatConvertWrites) {
    test::WindowHarness harness;
    // Active, not just shown: the Ctrl+E key click below reaches the table's shortcut only in the
    // active window.
    ASSERT_TRUE(harness.ShowActive());
    TempFolder temp;
    // FlowRate (300021 in the export) sits one register above, low word first.
    ModbusTestServer::Options options;
    options.unitId = 5;
    ModbusTestServer server(options);
    // Registers 20 to 22 of kind 4 hold the words the search is to find; register 22 is changed
    // twice below to move the value.
    server.SetRegister(4, 20, 0x7E7E);
    server.SetRegister(4, 21, 0x0000);
    server.SetRegister(4, 22, 0x41AC);
    // Started before Read is pressed, so the first pass already finds the device.
    server.Start();
    // Copied into the temp folder because the pick is recorded in a CSV beside the export, and
    // that file is read back from the temp folder below.
    const std::string exportPath = temp.Write("rio8-export.json", testing::ReadBytes(kWorkedExample));

    // Repeat with a one-second interval keeps passes coming, which the candidates need in order to
    // follow the device's value.
    harness.Control<QCheckBox>("RepeatBox").setChecked(true);
    harness.Control<QDoubleSpinBox>("RepeatInterval").setValue(1);
    harness.Edit(1).setText(test::Q(exportPath));
    harness.Edit(2).setText(test::Q(server.Address()));
    QTest::mouseClick(&harness.Control<QPushButton>("ReadButton"), Qt::LeftButton);
    auto& status = harness.Control<QLabel>("ReadingsStatus");
    // "Last pass" in the status means at least one pass has ended, so the table has rows to pick
    // from.
    ASSERT_TRUE(WaitFor([&] { return status.text().contains("Last pass"); })) << status.text().toStdString();

    // Ctrl+E on the FlowRate row; the same action is in the table's context menu.
    auto& table = harness.Control<QTableView>("ReadingsTable");
    table.setFocus();
    // Row 2 is the third tag, FlowRate, as the next line checks; the current index is the row that
    // Ctrl+E works on.
    table.setCurrentIndex(table.model()->index(2, 0));
    ASSERT_EQ(Cell(*table.model(), 2, 0), "FlowRate");
    // The action must be on the table itself, where Ctrl+E fires it.
    const auto actions = table.actions();
    ASSERT_TRUE(std::any_of(actions.begin(), actions.end(),
                            [](const QAction* a) { return a->text() == QStringLiteral("It should read\u2026"); }));
    EXPECT_EQ(table.contextMenuPolicy(), Qt::CustomContextMenu) << "one menu with the writes' actions";
    QTest::keyClick(&table, Qt::Key_E, Qt::ControlModifier);
    // The dialog comes through ShowBeside, so the recorder holds it; exactly one is expected.
    ASSERT_EQ(harness.dialogs.besides.size(), 1u);
    QDialog* dialog = harness.dialogs.besides.front();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal()) << "the window goes on reading beside it";

    dialog->findChild<QLineEdit*>("FieldValue")->setText("21.5");
    QTest::mouseClick(dialog->findChild<QPushButton*>("SearchButton"), Qt::LeftButton);
    const auto* candidates = dialog->findChild<QTableView*>("Candidates")->model();
    // The search runs without blocking the window, so the test waits until it has at least one
    // candidate; on timeout the failure shows the dialog's search state.
    ASSERT_TRUE(WaitFor([&] { return candidates->rowCount() > 0; }))
        << dialog->findChild<QLabel*>("SearchState")->text().toStdString();
    // Columns in order: type, register, value read, whether it matches the field, and the
    // explanation.
    EXPECT_EQ(Cell(*candidates, 0, 0), "Float32MLE");
    EXPECT_EQ(Cell(*candidates, 0, 1), "300022");
    EXPECT_EQ(Cell(*candidates, 0, 2), "21.5");
    EXPECT_EQ(Cell(*candidates, 0, 3), "yes");
    EXPECT_EQ(Cell(*candidates, 0, 4),
              "type Float32MLE instead of Float32 (the device sends the low word first); register 300022, one above "
              "the export's: the manual may count from 0");
    // A picture of the dialog goes to the artifacts folder; mkpath first, since saving a picture
    // does not create folders.
    const QString picture = QStringLiteral(ZORVAN_ARTIFACTS_DIR "/should-read.png");
    QDir().mkpath(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
    EXPECT_TRUE(dialog->grab().save(picture, "PNG"));

    // The device's value moves: the candidate no longer gives 21.5, and says since which pass.
    server.SetRegister(4, 22, 0x41B0);
    ASSERT_TRUE(WaitFor([&] { return Cell(*candidates, 0, 3).startsWith("no, since pass "); }))
        << Cell(*candidates, 0, 3).toStdString();
    EXPECT_EQ(Cell(*candidates, 0, 2), "22");
    // Putting the word back turns the match to "yes" again on a later pass.
    server.SetRegister(4, 22, 0x41AC);
    ASSERT_TRUE(WaitFor([&] { return Cell(*candidates, 0, 3) == "yes"; }));

    // Picking it records it beside the export.
    dialog->findChild<QTableView*>("Candidates")->selectRow(0);
    QTest::mouseClick(dialog->findChild<QPushButton*>("UseButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->findChild<QLabel*>("PickState")->text(),
              "Recorded in rio8-export-corrections.csv: the next Convert writes \"FlowRate\" as Float32MLE at 300022.");
    // The CSV stores the plain address 22, while the dialog shows it as 300022.
    const auto recorded = ReadCorrections(temp.File("rio8-export-corrections.csv"));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].device, "ZORVAN");
    EXPECT_EQ(recorded[0].type, "Float32MLE");
    EXPECT_EQ(recorded[0].address, "22");
    EXPECT_EQ(recorded[0].valueSeen, "21.5");

    // The commissioning record carries it in its remark and its correction column.
    const auto record = harness.window.findChild<ReadingsPage*>("ReadingsPage")->Readings().Record(std::nullopt);
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[2].correction, "Float32MLE at 300022 (the field showed 21.5)");
    EXPECT_EQ(record[2].remark, "corrected on the bench: Float32MLE at 300022 (the field showed 21.5)");

    // Reading stops before Convert is pressed, and the test waits until it really has.
    QTest::mouseClick(&harness.Control<QPushButton>("StopButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !harness.window.IsReading(); }));
    dialog->close();
    // `besides` holds a QPointer, which turns null only once the dialog object is destroyed, so
    // this checks that closing it also deletes it.
    EXPECT_TRUE(WaitFor([&] { return harness.dialogs.besides.front().isNull(); })) << "a closed dialog goes";

    // Convert writes the tag as picked, and the Findings say so.
    harness.Edit(4).setText(test::Q(temp.File("out.JSON")));
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    // Convert finishes in the background; the test waits until the file exists.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(temp.File("out.JSON")); }));
    const auto devices = ParseImportFile(testing::ReadBytes(temp.File("out.JSON")));
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_EQ(devices[0].tags.size(), 3u);
    EXPECT_EQ(devices[0].tags[2].type, "Float32MLE");
    EXPECT_EQ(devices[0].tags[2].identity.address, "22");
    EXPECT_TRUE(harness.Control<QLabel>("ConvertStatus").text().contains("1 corrected on the bench (see Findings)"))
        << harness.Control<QLabel>("ConvertStatus").text().toStdString();
    const auto* findings = harness.Control<QListView>("FindingsList").model();
    const QString expected =
        QStringLiteral(
            "warning: corrections: \"FlowRate\": written as Float32MLE at address 22, corrected on the bench at %1 "
            "(the export says Float32 at address 21)")
            .arg(QString::fromStdString(recorded[0].when.substr(11, 5)));
    // Findings may arrive after the file does, and in any order, so every row is searched until
    // the line turns up.
    EXPECT_TRUE(WaitFor([&] {
        for (int row = 0; row < findings->rowCount(); ++row)
            if (Cell(*findings, row, 0) == expected) return true;
        return false;
    })) << expected.toStdString();
}

}  // namespace
}  // namespace zorvan
