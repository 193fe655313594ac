// Writes from the Readings page against the test server on 127.0.0.1: the
// device's allowance (asked with a warning whose default is No), Write
// value… with its live preview and its refusals, the read back, Restore and
// the record's columns.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/device_strip_model.h"

#include "app/qt_window_dialogs.h"
#include "app/write_value_dialog.h"
#include "tests/app/window_harness.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/scada_rules_device.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::TempFolder;

/// Shows `dialog` and saves what it looks like among the build's artifacts, to be looked at.
void SaveShot(QWidget& dialog, const char* name) {
    // Showing the dialog first gives it a real size and layout, and the short wait lets the event
    // loop handle the show before grab renders it.
    dialog.show();
    QTest::qWait(20);
    // mkpath creates the artifacts folder and any missing parents, and succeeds when the folder
    // already exists, so the first shot of a run can be saved.
    QDir().mkpath(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
    // EXPECT rather than ASSERT: a shot that fails to save is reported, but the test goes on.
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(ZORVAN_ARTIFACTS_DIR "/") + QLatin1String(name)));
}

// Fixture with a running Modbus test server, a temporary plant file that names that server, and a
// window that has already read the file once. The members are destroyed in reverse order of
// declaration, so the harness and its window go before the folder and the server.
class WriteFromWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The register is set before Start, so the first read already sees the value.
        server.SetRegister(3, 20, 0x4148);  // 12.5
        server.Start();
        ASSERT_TRUE(harness.ShowActive());
        // The import is written only after Start and uses server.Address(), so the file points at
        // the live server.
        path = temp.Write("plant.json", testing::OutputsImport(server.Address()));
        // Every test begins with readings already taken, so there are rows to select.
        Read();
    }
    // Puts the plant file's path in Edit1, clicks ReadButton and blocks until the window no longer
    // reports reading. Tests also call it mid-test to start a fresh read.
    void Read() {
        harness.Edit(1).setText(test::Q(path));
        QTest::mouseClick(&harness.Control<QPushButton>("ReadButton"), Qt::LeftButton);
        WaitFor([this] { return !harness.window.IsReading(); });
    }
    /// Runs the event loop until `done`, for up to 10 s.
    template <typename Done>
    void WaitFor(Done done) {
        // Polls every 10 ms. After 10 s it stops waiting, and the final EXPECT fails with the
        // current status text, so a stuck read or write shows why.
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) QTest::qWait(10);
        EXPECT_TRUE(done()) << Status().toStdString();
    }
    QTableView& Table() { return harness.Control<QTableView>("ReadingsTable"); }
    QString Status() { return harness.Control<QLabel>("ReadingsStatus").text(); }
    /// The device strip's State cell of the one device, as the screen reader reads it.
    QString StripState() {
        // Only row 0 is read, since the plant file holds one device. AccessibleTextRole gives the
        // text a screen reader announces, which carries the writes-allowed suffix.
        const QAbstractItemModel& strip = *harness.Control<QTableView>("DeviceStrip").model();
        return strip.data(strip.index(0, DeviceStripModel::kState), Qt::AccessibleTextRole).toString();
    }
    // Looks the action up by object name on every call.
    QAction& Action(const char* name) { return *harness.window.findChild<QAction*>(QLatin1String(name)); }
    // Sets both focus and the current row, because the tests below read actions and press keys
    // against the table's current row.
    void SelectRow(int row) {
        Table().setFocus();
        Table().setCurrentIndex(Table().model()->index(row, 0));
    }
    // The device label as the window words it: the device name followed by the server's address in
    // parentheses.
    QString Device() const { return QStringLiteral("PLC-1 (%1)").arg(test::Q(server.Address())); }

    ModbusTestServer server;
    TempFolder temp;
    std::string path;
    test::WindowHarness harness;
};

TEST_F(WriteFromWindow, TheAllowanceIsAskedWithAWarningWhoseDefaultIsNo) {
    // The box is built directly, with no parent, so the box itself can be inspected. In the window
    // flow the harness answers it instead.
    const auto box = DangerBox(nullptr, QStringLiteral("Allow writes"), QStringLiteral("x"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    ASSERT_NE(box->defaultButton(), nullptr);
    // The default button has NoRole, and Escape presses that same button, so both Return and
    // Escape decline.
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::NoRole);
    EXPECT_EQ(box->escapeButton(), box->defaultButton());

    SelectRow(0);
    QAction& allow = Action("AllowWritesAction");
    EXPECT_EQ(allow.text(), QStringLiteral("Allow writes to ") + Device());
    EXPECT_FALSE(Action("WriteValueAction").isEnabled()) << "no write before the device is allowed";
    allow.trigger();  // answered No, the box's default
    ASSERT_FALSE(harness.dialogs.shown.empty());
    // The harness records each box it is asked to show. This one's text must name the device
    // together with its address.
    EXPECT_EQ(harness.dialogs.shown.back().kind, test::ShownBox::Kind::Warning);
    EXPECT_TRUE(harness.dialogs.shown.back().text.contains(Device() + QStringLiteral(", and it will act on them")))
        << harness.dialogs.shown.back().text.toStdString();
    EXPECT_FALSE(allow.isChecked());
    EXPECT_FALSE(Action("WriteValueAction").isEnabled());
    EXPECT_FALSE(Status().contains(QStringLiteral("Writes allowed")));

    // From here on the harness answers the danger box with Yes.
    harness.dialogs.dangerAnswer = true;
    allow.trigger();
    EXPECT_TRUE(allow.isChecked());
    EXPECT_TRUE(Action("WriteValueAction").isEnabled());
    EXPECT_TRUE(Status().contains(QStringLiteral("Writes allowed to ") + Device() + QStringLiteral(".")));
    EXPECT_TRUE(StripState().endsWith(QStringLiteral("; writes allowed"))) << StripState().toStdString();
    // The count of boxes shown so far, so the reselection below can be checked not to ask again.
    const std::size_t asked = harness.dialogs.shown.size();
    SelectRow(1);
    SelectRow(0);
    EXPECT_TRUE(allow.isChecked()) << "asked once per device";
    EXPECT_EQ(harness.dialogs.shown.size(), asked);

    // A new read ends the allowance.
    Read();
    // After a fresh Read the allowance is gone: the action is unchecked, and neither the status
    // nor the strip mentions it.
    SelectRow(0);
    EXPECT_FALSE(allow.isChecked());
    EXPECT_FALSE(Status().contains(QStringLiteral("Writes allowed")));
    EXPECT_FALSE(StripState().contains(QStringLiteral("writes allowed"))) << StripState().toStdString();
    // No write reached the server in this whole test, because granting or losing the allowance
    // sends nothing to the device.
    EXPECT_TRUE(server.WriteLog().empty());
}

TEST_F(WriteFromWindow, WriteValueShowsTheRequestWritesReadsBackAndRestores) {
    harness.dialogs.dangerAnswer = true;
    // These initials are what the record later stores as forcedBy.
    QTest::keyClicks(harness.window.findChild<QLineEdit*>("CheckedByBox"), QStringLiteral("JS"));
    SelectRow(0);
    Action("AllowWritesAction").trigger();
    // A queued answer makes the harness return "12.3" from the write dialog instead of showing it.
    // The request the dialog was given is kept in writeRequests.
    harness.dialogs.writeAnswers.push_back(QStringLiteral("12.3"));
    QTest::keyClick(&Table(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(harness.dialogs.writeRequests.size(), 1u) << "Ctrl+Shift+W opens the write dialog";
    const WriteValueRequest request = harness.dialogs.writeRequests.back();
    EXPECT_EQ(request.tag, QStringLiteral("Setpoint"));
    // Register 400021 is server register 20, the one set in SetUp. 400021 − 400001 = 20, the same
    // start address that appears in the write frame below.
    EXPECT_EQ(request.reg, QStringLiteral("400021"));
    EXPECT_EQ(request.valueNow, QStringLiteral("12.5"));

    // The real dialog, typed into as a user types.
    WriteValueDialog dialog(request);
    EXPECT_FALSE(dialog.CanWrite()) << "nothing typed";
    QTest::keyClicks(&dialog.ValueBox(), QStringLiteral("12.3"));
    // A Float32 spans two registers, hence the range 400021–400022 and two data words. 12.3 has no
    // exact Float32, so the nearest one is shown as what will read back.
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("FC16 to 400021\u2013400022: 4144 CCCD\nThe SCADA will then show "
                                                   "12.300000190734863. (the SCADA writes the nearest Float32, "
                                                   "12.300000190734863)"));
    EXPECT_TRUE(dialog.CanWrite());
    SaveShot(dialog, "write-dialog.png");
    dialog.ValueBox().clear();
    // 1e39 is beyond the largest finite Float32 and would become Infinity, so the preview refuses
    // it and CanWrite turns false.
    QTest::keyClicks(&dialog.ValueBox(), QStringLiteral("1e39"));
    EXPECT_TRUE(dialog.PreviewText().startsWith(
        QStringLiteral("Not written: the SCADA writes 1e+39 as Infinity (7F80 0000), which reads back as no value")))
        << dialog.PreviewText().toStdString();
    EXPECT_FALSE(dialog.CanWrite());
    SaveShot(dialog, "write-dialog-refused.png");

    // The harness answer started the write. Waiting on the status text avoids a fixed sleep.
    WaitFor([this] { return Status().contains(QStringLiteral("wrote 12.3")); });
    EXPECT_TRUE(Status().contains(QStringLiteral("PLC-1 Setpoint: wrote 12.3, read back 12.300000190734863.")))
        << Status().toStdString();
    // A Modbus TCP frame: transaction 0, protocol 0, then a length of 0x000B = 11 bytes (unit 1 +
    // function 1 + address 2 + count 2 + byte count 1 + data 4). After that come unit 1, function
    // 0x10 (FC16), start 0x0014 = 20, 2 registers, 4 bytes, and the two Float32 words.
    EXPECT_EQ(server.WriteLog(), std::vector<std::string>{"0000 000B 01 10 0014 0002 04 4144 CCCD"});
    std::vector<RecordRow> record = harness.window.Readings().Record(std::nullopt);
    // The value column shows what was read back, not what was typed.
    EXPECT_EQ(record[0].value, "12.300000190734863") << "the table shows the read back";
    EXPECT_EQ(record[0].forced, "12.3");
    EXPECT_EQ(record[0].readBack, "12.300000190734863");
    EXPECT_FALSE(record[0].forcedAt.empty());
    EXPECT_EQ(record[0].forcedBy, "JS") << "who wrote: the initials in Checked by";
    EXPECT_EQ(record[1].forced, "") << "only the tag written";

    QAction& restore = Action("RestoreAction");
    // Moving away and back lets Restore's caption be built for row 0's latest write, offering the
    // value that was there before it.
    SelectRow(1);
    SelectRow(0);
    EXPECT_EQ(restore.text(), QStringLiteral("&Restore 12.5"));
    restore.trigger();
    WaitFor([this] { return Status().contains(QStringLiteral("wrote 12.5")); });
    EXPECT_TRUE(Status().contains(QStringLiteral("PLC-1 Setpoint: wrote 12.5, read back 12.5.")));
    // The register again holds the bit pattern set in SetUp.
    EXPECT_EQ(server.Register(3, 20), 0x4148);
    record = harness.window.Readings().Record(std::nullopt);
    // Restoring keeps the forced value in the record and adds the restored one beside it.
    EXPECT_EQ(record[0].forced, "12.3");
    EXPECT_EQ(record[0].restored, "12.5");
}

TEST_F(WriteFromWindow, AnInputRegisterIsRefusedInThePreview) {
    harness.dialogs.dangerAnswer = true;
    // Row 2 of the plant file is a tag on an input register.
    SelectRow(2);
    Action("AllowWritesAction").trigger();
    // With no queued answer, the harness cancels the dialog, yet it still records the request that
    // the real dialog below is built from.
    Action("WriteValueAction").trigger();  // the dialog is cancelled
    ASSERT_EQ(harness.dialogs.writeRequests.size(), 1u);
    WriteValueDialog dialog(harness.dialogs.writeRequests.back());
    QTest::keyClicks(&dialog.ValueBox(), QStringLiteral("5"));
    // The refusal depends only on the register kind, so any typed value gets it.
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("Not written: the SCADA never writes an input register."));
    EXPECT_FALSE(dialog.CanWrite());
    // Gives any stray write 50 ms to reach the server before the log is checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.WriteLog().empty());
}

}  // namespace
}  // namespace zorvan
