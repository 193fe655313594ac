// The Plant page through its buttons, with the dialogs replaced by a
// recorder: rows added, edited in place and removed, device lists opened and
// saved, and Convert plant checked against `zorvan-convert --devices`.

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/memo.h"
#include "app/plant_model.h"
#include "conversion/output_path.h"
#include "plant/device_list.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/recording_report.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;

// Read once, when the tests start; the first test uses it as an export of unit 5 with three tags.
const std::string kExample = zorvan::testing::ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json");

/// An export of two tags on unit 7, with a warning (a word on a coil).
const char* const kSecondExport = R"({"modbusSlave": "7", "variables": [
    {"variable": "Nivel depósito", "dataType": "uint16", "modbusAddress": "3", "modbusRegType": "coil"},
    {"variable": "Caudal", "dataType": "float32", "modbusAddress": "10", "modbusRegType": "holding_register"}
]})";

/// The worked example with an address that is no number: it does not convert.
std::string Unconvertible() {
    // Only the first "9" in quotes is replaced. If the example held none, find would return npos
    // and replace would throw std::out_of_range.
    std::string text = kExample;
    text.replace(text.find("\"9\""), 3, "\"n/a\"");
    return text;
}

/// `text` with each short identifier replaced by the order of its first
/// appearance ("<id1>", "<id2>", ...): two files compare equal when they
/// differ only in the identifiers drawn, each used in the same places.
std::string NumberedIds(const std::string& text) {
    // Matches only lowercase hex, eight digits, a hyphen, eight more.
    static const std::regex id("[0-9a-f]{8}-[0-9a-f]{8}");
    // Maps each identifier text to its number, in order of first sight.
    std::map<std::string, std::size_t> numbers;
    std::string out;
    auto last = text.cbegin();
    // The text between matches is copied unchanged, so only the identifiers differ from the input.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        out.append(last, (*it)[0].first);
        // emplace leaves an existing entry as it is, so a repeated identifier gets its first
        // number again. The argument is evaluated before the insert, so a new one gets the next
        // number. For example "aaaaaaaa-00000000 bbbbbbbb-11111111 aaaaaaaa-00000000" becomes
        // "<id1> <id2> <id1>".
        const auto [entry, added] = numbers.emplace(it->str(), numbers.size() + 1);
        out += "<id" + std::to_string(entry->second) + ">";
        last = (*it)[0].second;
    }
    // Appends what follows the last match, or the whole text when nothing matched.
    out.append(last, text.cend());
    return out;
}

// Each test starts on the Plant page of a fresh window, with files in a fresh temporary folder.
class Plant : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the window is shown, so conversions in these tests draw their ids from
        // the scripted source; the first test looks for one of its ids in the written file.
        harness.window.UseIdSource(std::make_unique<zorvan::testing::ScriptedIds>());
        ASSERT_TRUE(harness.ShowActive());
        Tabs().setCurrentWidget(&harness.Control<QWidget>("PlantPage"));
    }

    // Controls are found by object name, so renaming one in the window breaks these helpers.
    QTabWidget& Tabs() { return harness.Control<QTabWidget>("PageTabs"); }
    QTableView& Table() { return harness.Control<QTableView>("PlantTable"); }
    const QAbstractItemModel& Rows() { return *Table().model(); }
    // The display text by default; tests pass ToolTipRole or the accessible roles to read a row's
    // reasons.
    QString Cell(int row, int column, int role = Qt::DisplayRole) {
        return Rows().data(Rows().index(row, column), role).toString();
    }
    QString Status() { return harness.Control<QLabel>("PlantStatus").text(); }
    // A real mouse click, so the button's clicked signal runs its handler as a user's click would.
    void Click(const char* button) { QTest::mouseClick(&harness.Control<QPushButton>(button), Qt::LeftButton); }

    /// "Add exports…" with the dialog answering `paths`.
    void AddExports(const std::vector<std::string>& paths) {
        // Native separators, so the paths look like those a platform dialog returns.
        QStringList files;
        for (const std::string& path : paths) files.push_back(QDir::toNativeSeparators(Q(path)));
        // The answer must be queued before the click that opens the dialog. With nothing queued,
        // the recorder's dialog counts as cancelled, as the empty-plant test relies on.
        harness.dialogs.openFilesAnswers.push_back(files);
        Click("AddExportsButton");
    }

    /// Gives each row without an IP address one, as a row without converts to nothing.
    void GiveAddresses() {
        for (int row = 0; row < Rows().rowCount(); ++row) {
            // Only empty addresses are filled; an address typed earlier is kept. setData on the
            // model skips the editor that TypeInto goes through.
            const QModelIndex address = Rows().index(row, PlantModel::kAddress);
            if (address.data().toString().isEmpty()) Table().model()->setData(address, QStringLiteral("127.0.0.1"));
        }
    }

    /// Runs the event loop until no row is being checked.
    void WaitForTheChecks() {
        // Polls every 5 ms for up to a minute; the assertion below turns a timeout into a failure
        // instead of a silent pass.
        const QDeadlineTimer deadline(60000);
        while (harness.window.IsCheckingPlant() && !deadline.hasExpired()) QTest::qWait(5);
        ASSERT_FALSE(harness.window.IsCheckingPlant());
    }

    /// Types `text` into the cell, in place, as a user does: F2, the text, Enter.
    void TypeInto(int row, int column, const QString& text) {
        // The table needs the focus so that F2 reaches it and so that the check of the focus
        // widget after Enter means something.
        Table().setFocus();
        Table().setCurrentIndex(Rows().index(row, column));
        QTest::keyClick(&Table(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, &Table()) << "F2 opens an editor in the cell";
        // Ctrl+A selects the cell's old text, so what is typed replaces it instead of being
        // appended.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            // QTest knows the keys of ASCII alone; other letters come as text.
            if (c.unicode() < 0x80) {
                QTest::keyClick(editor, c.toLatin1());
            } else {
                // Sent as a text event with no known key: the character reaches the editor even
                // though no key code stands for it.
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        // Return commits the typed text to the model through the delegate.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the delegate closes its editor a moment later
        ASSERT_EQ(QApplication::focusWidget(), &Table()) << "Enter takes the text and closes the editor";
    }

    /// The files in `folder`, by name.
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(zorvan::testing::Utf8Text(entry.path().filename()));
        // Sorted, because directory_iterator gives no set order and the result is compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the harness, so it outlives it: members are destroyed in reverse order, and
    // the window goes before the folder does.
    zorvan::testing::TempFolder folder;
    test::WindowHarness harness;
};

TEST_F(Plant, ConvertPlantWritesWhatDevicesWritesBesideTheListWithAndWithoutKeptIds) {
    // A folder name with a non-ASCII letter, built from UTF-8, to carry such paths through the
    // dialog, the list and the conversion.
    std::filesystem::create_directories(folder.Path() / zorvan::testing::PathFromUtf8("exports/año"));
    std::filesystem::create_directories(folder.Path() / "lists");
    const std::string first = folder.Write("exports/rio8-export.json", kExample);
    const std::string second = folder.Write("exports/año/bomba ñ.json", kSecondExport);
    // The first export twice: three rows, as each row is a device of its own.
    AddExports({first, second, first});
    ASSERT_EQ(Rows().rowCount(), 3);
    EXPECT_EQ(Cell(1, PlantModel::kExport), QStringLiteral("bomba ñ.json"));
    EXPECT_EQ(Cell(1, PlantModel::kName), QStringLiteral("bomba ñ")) << "named after its file";
    EXPECT_EQ(Cell(1, PlantModel::kAddress), QString());

    // Edited in place; one export twice is two devices.
    TypeInto(0, PlantModel::kAddress, QStringLiteral("192.168.1.50"));
    // The name holds a comma and quotes; the cell must show it exactly as typed, and the saved
    // list must read back as three devices.
    TypeInto(0, PlantModel::kName, QStringLiteral("PLC-1, \"north\""));
    // An address with a port after the colon.
    TypeInto(1, PlantModel::kAddress, QStringLiteral("192.168.1.51:1502"));
    TypeInto(2, PlantModel::kAddress, QStringLiteral("192.168.1.52"));
    TypeInto(2, PlantModel::kName, QStringLiteral("Estación 2"));
    EXPECT_EQ(Cell(0, PlantModel::kName), QStringLiteral("PLC-1, \"north\""));

    // The slave id, tag and finding columns are filled by the background checks, so they are read
    // only after every check has ended.
    WaitForTheChecks();
    // What each export makes, as the conversion reads it.
    for (const auto& [row, slave, tags, findings] : {std::tuple{0, "5", "3", "0"}, {1, "7", "2", "1"}}) {
        EXPECT_EQ(Cell(row, PlantModel::kSlaveId), QLatin1String(slave)) << row;
        EXPECT_EQ(Cell(row, PlantModel::kTags), QLatin1String(tags)) << row;
        EXPECT_EQ(Cell(row, PlantModel::kFindings), QLatin1String(findings)) << row;
    }
    EXPECT_FALSE(Rows().data(Rows().index(1, PlantModel::kFindings), Qt::DecorationRole).value<QIcon>().isNull())
        << "the warning's icon";
    // Only the columns a user fills in can be edited; these are derived from the export.
    for (int column : {PlantModel::kExport, PlantModel::kSlaveId, PlantModel::kTags, PlantModel::kFindings}) {
        EXPECT_FALSE(Rows().flags(Rows().index(0, column)).testFlag(Qt::ItemIsEditable)) << column;
    }

    // Saved as a device list, the plant file goes beside it.
    const std::string list = folder.File("lists/plant.csv");
    // The answer for the save dialog that the Save list button opens.
    harness.dialogs.saveAnswers.push_back(QDir::toNativeSeparators(Q(list)));
    Click("SaveListButton");
    ASSERT_TRUE(std::filesystem::exists(list)) << Status().toStdString();
    EXPECT_EQ(ReadDeviceList(list).size(), 3u);
    // The default output name depends on the clock, so it is computed just before and just after
    // the click; the file that exists is the one written, whichever side of a tick the click fell
    // on.
    const std::string before = DefaultOutputPath(list, SystemClock());
    Click("ConvertPlantButton");
    const std::string after = DefaultOutputPath(list, SystemClock());
    const std::string written = std::filesystem::exists(before) ? before : after;
    ASSERT_TRUE(std::filesystem::exists(written)) << Status().toStdString();
    const std::string bytes = zorvan::testing::ReadBytes(written);

    const std::string cliOutput = folder.File("cli.JSON");
    // The command-line tool converts the same saved list. Its ids come from another source, so the
    // two files are compared with their ids numbered, which still requires every id to appear in
    // the same places.
    const auto cli = zorvan::testing::RunZorvanConvert({"--devices", list, "-o", cliOutput});
    ASSERT_EQ(cli.exitCode, 0) << cli.standardError;
    EXPECT_EQ(NumberedIds(bytes), NumberedIds(zorvan::testing::ReadBytes(cliOutput)));
    EXPECT_NE(bytes.find("\"t_ffffffff-ffff0000\""), std::string::npos) << "the window's id source drew the ids";

    // Shown in the memo as Convert shows its file, and said.
    test::WaitUntilFilled(harness.Control<Memo>("Memo4"));
    // The memo's text is the file's with CR LF made LF and the final break dropped; chop(1)
    // assumes the file ends in exactly one LF after that.
    QString memo = Q(bytes);
    memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo.chop(1);
    EXPECT_EQ(harness.Memo().toPlainText(), memo);
    // The same message on both pages' status labels.
    const QString wrote = QStringLiteral("Wrote %1: 3 devices, 8 tags").arg(QFileInfo(Q(written)).fileName());
    EXPECT_EQ(Status(), wrote);
    EXPECT_EQ(harness.Control<QLabel>("ConvertStatus").text(), wrote);

    // "Save as…" puts the same plant where the dialog says.
    const std::string chosen = folder.File("elsewhere.JSON");
    harness.dialogs.saveAnswers.push_back(QDir::toNativeSeparators(Q(chosen)));
    Click("SavePlantAsButton");
    // Two save requests: the list, then this one.
    ASSERT_EQ(harness.dialogs.saveRequests.size(), 2u);
    // The dialog's starting file name points into the list's folder.
    EXPECT_EQ(QFileInfo(harness.dialogs.saveRequests.back().fileName).absolutePath(), QFileInfo(Q(list)).absolutePath())
        << "the dialog starts beside the list";
    EXPECT_EQ(NumberedIds(zorvan::testing::ReadBytes(chosen)), NumberedIds(bytes));
    // No message box came up in any step so far.
    EXPECT_TRUE(harness.dialogs.shown.empty());

    // With "Keep ids from" the plant file, converting over it asks first, then
    // keeps every id: the same bytes again, as --reuse-ids gives them.
    harness.Control<QLineEdit>("KeepIdsFrom").setText(QDir::toNativeSeparators(Q(written)));
    // Refuse the question about replacing the file: nothing may be written, and the status says
    // the file is untouched.
    harness.dialogs.confirmAnswer = false;
    harness.dialogs.saveAnswers.push_back(QDir::toNativeSeparators(Q(written)));
    Click("SavePlantAsButton");
    ASSERT_EQ(harness.dialogs.shown.size(), 1u);
    EXPECT_EQ(harness.dialogs.shown[0].kind, test::ShownBox::Kind::Question);
    EXPECT_EQ(Status(), QStringLiteral("Nothing written: %1 is left as it was.").arg(QFileInfo(Q(written)).fileName()));
    harness.dialogs.confirmAnswer = true;
    // This time the overwrite is confirmed.
    harness.dialogs.saveAnswers.push_back(QDir::toNativeSeparators(Q(written)));
    Click("SavePlantAsButton");
    const std::string keptOutput = folder.File("cli-kept.JSON");
    // Run after the window rewrote the file, so the tool reuses the ids of the file the window has
    // just written; both outputs must equal the first plant's bytes.
    const auto kept = zorvan::testing::RunZorvanConvert({"--devices", list, "--reuse-ids", written, "-o", keptOutput});
    ASSERT_EQ(kept.exitCode, 0) << kept.standardError;
    EXPECT_EQ(zorvan::testing::ReadBytes(written), bytes) << "every id kept";
    EXPECT_EQ(zorvan::testing::ReadBytes(keptOutput), bytes);
    // The status adds, after the write message, the same line the tool prints on standard error
    // for the kept ids.
    EXPECT_EQ(Status(), wrote + QLatin1Char('\n') + Q(kept.standardError).trimmed());
}

TEST_F(Plant, WithoutAListThePlantFileGoesBesideTheFirstExport) {
    std::filesystem::create_directories(folder.Path() / "b");
    AddExports({folder.Write("a.json", kExample), folder.Write("b/b.json", kSecondExport)});
    // Without addresses the rows would convert to nothing and no file would appear.
    GiveAddresses();
    // Before and after the click, as in the first test, since the name depends on the clock.
    const std::string before = DefaultOutputPath(folder.File("a.json"), SystemClock());
    Click("ConvertPlantButton");
    const std::string after = DefaultOutputPath(folder.File("a.json"), SystemClock());
    EXPECT_TRUE(std::filesystem::exists(before) || std::filesystem::exists(after)) << Status().toStdString();
}

TEST_F(Plant, AListThatDoesNotParseNamesItsLineAndChangesNothing) {
    const std::string exportPath = folder.Write("a.json", kExample);
    AddExports({exportPath});
    // A list that opens, used last; its export a.json is found in the list's own folder.
    const std::string good = folder.Write("good.csv", "export,ip,name\na.json,10.0.0.1,PLC-1\n");
    struct Case {
        const char* name;
        std::string text;
        QString said;
    } const cases[] = {
        {"short.csv", "export,ip,name\na.json,1,x\nb.json,2\n",
         QStringLiteral("short.csv not opened: line 3: 2 fields, but the header has 3")},
        {"quote.csv", "export;ip;name\na.json;1;\"x\n",
         QStringLiteral("quote.csv not opened: line 2: a quoted field is not closed")},
        {"header.csv", "file,ip,name\n",
         QStringLiteral("header.csv not opened: line 1: unknown column \"file\"; the header is export,ip,name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.dialogs.openAnswers.push_back(QDir::toNativeSeparators(Q(folder.Write(c.name, c.text))));
        Click("OpenListButton");
        EXPECT_EQ(Status(), c.said);
        ASSERT_EQ(Rows().rowCount(), 1);
        // The first line of the tooltip is the export's full path, so this shows the row is the
        // original one.
        EXPECT_EQ(Cell(0, PlantModel::kExport, Qt::ToolTipRole).section(QLatin1Char('\n'), 0, 0),
                  QDir::toNativeSeparators(Q(exportPath)));
    }
    // Nor is the list taken as the plant's: Convert plant writes beside the export, not beside a bad list.
    std::filesystem::create_directories(folder.Path() / "lists");
    // A header with only the export column; after it fails, the list must not become the plant's
    // list.
    harness.dialogs.openAnswers.push_back(QDir::toNativeSeparators(Q(folder.Write("lists/bad.csv", "export\n"))));
    Click("OpenListButton");
    Click("ConvertPlantButton");
    // The lists folder still holds only the bad list, so Convert plant wrote nothing beside it.
    EXPECT_EQ(FilesIn(folder.Path() / "lists"), std::vector<std::string>{"bad.csv"});

    // A good list replaces the rows, its exports taken from its folder.
    harness.dialogs.openAnswers.push_back(QDir::toNativeSeparators(Q(good)));
    // The good list replaces the one row: its address and name are the list's.
    Click("OpenListButton");
    EXPECT_EQ(Status(), QStringLiteral("Opened good.csv: 1 device."));
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Cell(0, PlantModel::kAddress), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Cell(0, PlantModel::kName), QStringLiteral("PLC-1"));
    // Every failure above was reported in the status, never in a message box.
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

TEST_F(Plant, AFailingRowIsMarkedWithItsReasonAndNothingIsWritten) {
    const std::string good = folder.Write("good.json", kExample);
    const std::string broken = folder.Write("broken.json", Unconvertible());
    const std::string missing = folder.File("missing.json");
    // One export that converts, one that does not, and one path with no file at all.
    AddExports({good, broken, missing});
    // The checks run first, so the rows already carry their reasons when Convert plant is clicked.
    WaitForTheChecks();
    GiveAddresses();
    harness.Memo().setPlainText(QStringLiteral("previous text"));
    // A snapshot of the whole folder; comparing it after the click proves that no file was added
    // or changed.
    const auto before = zorvan::testing::Snapshot(folder.Path());
    Click("ConvertPlantButton");

    EXPECT_EQ(zorvan::testing::Snapshot(folder.Path()), before) << "nothing written";
    // One failing row is enough to write nothing, even though row 0 would convert.
    EXPECT_EQ(Status(), QStringLiteral("Nothing written: 2 of 3 devices failed; the marked rows say why."));
    // The memo keeps its text, since nothing was written to show.
    EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("previous text"));
    const QString brokenTip = Cell(1, PlantModel::kExport, Qt::ToolTipRole);
    EXPECT_TRUE(brokenTip.endsWith(
        QStringLiteral("Not converted: variables[1] \"TankLevel\": modbusAddress \"n/a\" is not a number")))
        << brokenTip.toStdString();
    EXPECT_TRUE(Cell(2, PlantModel::kExport, Qt::ToolTipRole)
                    .endsWith(QStringLiteral("Not converted: no file at ") + QDir::toNativeSeparators(Q(missing))));
    // The same reason is given to a screen reader as to the tooltip.
    EXPECT_EQ(Cell(1, PlantModel::kExport, Qt::AccessibleDescriptionRole), brokenTip) << "a screen reader hears why";
    for (int row = 0; row < 3; ++row) {
        // Row 0 converts, so it alone carries no icon and no reason.
        const bool marked = row > 0;
        EXPECT_EQ(!Rows().data(Rows().index(row, PlantModel::kExport), Qt::DecorationRole).value<QIcon>().isNull(),
                  marked)
            << row;
        EXPECT_EQ(Cell(row, PlantModel::kExport, Qt::ToolTipRole).contains(QStringLiteral("Not converted")), marked)
            << row;
    }

    EXPECT_EQ(Cell(2, PlantModel::kTags), QString()) << "no export, no tag count";
    // The broken row's findings show under Findings when it is selected.
    Table().selectRow(1);
    // Selecting a row shows that row's findings; the broken export has one error.
    EXPECT_EQ(harness.window.Findings().Report().Errors(), 1u);
    // The row says why it was not converted, beside its findings.
    const QString why =
        QStringLiteral("; not converted: variables[1] \"TankLevel\": modbusAddress \"n/a\" is not a number");
    // The visible cell has the count, the accessible text spells it out, and both end with the
    // reason.
    EXPECT_EQ(Cell(1, PlantModel::kFindings), QStringLiteral("1") + why);
    EXPECT_EQ(Cell(1, PlantModel::kFindings, Qt::AccessibleTextRole), QStringLiteral("1 error, 0 warnings") + why);
    EXPECT_EQ(Cell(0, PlantModel::kFindings), QStringLiteral("0"));
    Table().selectRow(0);
    // A row with no findings still shows a report, an empty one.
    EXPECT_TRUE(harness.window.Findings().HasReport());
    EXPECT_TRUE(harness.window.Findings().Report().findings.empty());

    // Delete removes the selected rows; what is left converts, and the marks go.
    Table().setFocus();
    Table().selectRow(1);
    // Adds row 2 to the selection made by selectRow(1), so Delete removes both rows at once.
    Table().selectionModel()->select(Rows().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&Table(), Qt::Key_Delete);
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Cell(0, PlantModel::kExport), QStringLiteral("good.json"));
    Click("ConvertPlantButton");
    // With the failing rows gone the plant converts, and the remaining row loses its mark.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Wrote "))) << Status().toStdString();
    EXPECT_FALSE(Cell(0, PlantModel::kExport, Qt::ToolTipRole).contains(QStringLiteral("Not converted")));

    // "Keep ids from" a file that is no import: nothing written, and why.
    harness.Control<QLineEdit>("KeepIdsFrom").setText(QDir::toNativeSeparators(Q(good)));
    const auto unkept = zorvan::testing::Snapshot(folder.Path());
    harness.dialogs.saveAnswers.push_back(QDir::toNativeSeparators(Q(folder.File("kept.JSON"))));
    // The save dialog is answered, yet the folder must stay as it was.
    Click("SavePlantAsButton");
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Nothing written: "))) << Status().toStdString();
    EXPECT_EQ(zorvan::testing::Snapshot(folder.Path()), unkept);
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

TEST_F(Plant, SeveralDroppedFilesBecomeRowsAndOneStaysTheExport) {
    const QString a = QDir::toNativeSeparators(Q(folder.Write("a.json", kExample)));
    const QString b = QDir::toNativeSeparators(Q(folder.Write("b.json", kSecondExport)));
    harness.Edit(1).setText(QStringLiteral("before.json"));
    Tabs().setCurrentWidget(&harness.Control<QWidget>("MemoPage"));
    // Builds a drag of local file URLs and sends it straight to the target, as a file manager's
    // drag: an enter event, then a drop. The drop counts only if both events were accepted. The
    // mime data lives on the stack and outlives both events, which hold only a pointer to it.
    const auto dropped = [&](QWidget& target, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // As a file manager's drag: it enters, then drops.
        QDragEnterEvent enter(target.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(target.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        return enter.isAccepted() && drop.isAccepted();
    };
    // Two files dropped on the memo become two rows and bring the Plant page forward, while the
    // export field keeps its text.
    EXPECT_TRUE(dropped(*harness.Memo().viewport(), {a, b}));
    ASSERT_EQ(Rows().rowCount(), 2);
    EXPECT_EQ(Cell(0, PlantModel::kExport, Qt::ToolTipRole).section(QLatin1Char('\n'), 0, 0), a);
    EXPECT_EQ(Cell(1, PlantModel::kExport, Qt::ToolTipRole).section(QLatin1Char('\n'), 0, 0), b);
    EXPECT_EQ(Tabs().currentWidget(), &harness.Control<QWidget>("PlantPage")) << "the rows are shown";
    EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("before.json"));

    // A single file dropped on the window goes into the export field and adds no row.
    EXPECT_TRUE(dropped(harness.window, {b}));
    EXPECT_EQ(harness.Edit(1).text(), b) << "one file is the export, as today";
    EXPECT_EQ(Rows().rowCount(), 2);

    std::filesystem::create_directory(folder.Path() / "sub");
    // A folder among the files makes the whole drop refused: no row is added and no box is shown.
    EXPECT_FALSE(dropped(harness.window, {a, Q(folder.File("sub"))})) << "a folder among them: all refused";
    EXPECT_EQ(Rows().rowCount(), 2);
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

TEST_F(Plant, TwoExportsOfOneNameGetTwoNamesAndATypedTwinIsWarnedOf) {
    std::filesystem::create_directories(folder.Path() / "north");
    std::filesystem::create_directories(folder.Path() / "south");
    const std::string north = folder.Write("north/rio8-export.json", kExample);
    const std::string south = folder.Write("south/rio8-export.json", kExample);
    // Three rows from two exports with one file name; north is added twice.
    AddExports({north, south, north});
    ASSERT_EQ(Rows().rowCount(), 3);
    EXPECT_EQ(Cell(0, PlantModel::kName), "rio8-export");
    // Later rows get " (2)", " (3)" after the name, so no two rows share a name.
    EXPECT_EQ(Cell(1, PlantModel::kName), "rio8-export (2)");
    EXPECT_EQ(Cell(2, PlantModel::kName), "rio8-export (3)");
    // No icon and no warning while every name differs.
    EXPECT_FALSE(Rows().data(Rows().index(0, PlantModel::kName), Qt::DecorationRole).isValid());
    EXPECT_FALSE(Status().contains("Warning")) << Status().toStdString();

    // Named alike by hand: both rows are warned of, in the cell and for a screen reader.
    TypeInto(2, PlantModel::kName, "rio8-export");
    const QString warning = "rows 1 and 3 name their devices \"rio8-export\": give each device a name of its own";
    for (const int row : {0, 2}) {
        EXPECT_TRUE(Rows().data(Rows().index(row, PlantModel::kName), Qt::DecorationRole).isValid()) << row;
        EXPECT_TRUE(Cell(row, PlantModel::kExport, Qt::ToolTipRole).endsWith("Warning: " + warning))
            << Cell(row, PlantModel::kExport, Qt::ToolTipRole).toStdString();
        EXPECT_TRUE(Cell(row, PlantModel::kExport, Qt::AccessibleDescriptionRole).contains(warning)) << row;
    }
    // Row 1 keeps its own name and gets no mark.
    EXPECT_FALSE(Rows().data(Rows().index(1, PlantModel::kName), Qt::DecorationRole).isValid());

    // A list with the twins says so when it opens.
    const std::string list = folder.Write("plant.csv",
                                          "export,ip,name\nnorth/rio8-export.json,127.0.0.1,RIO\n"
                                          "south/rio8-export.json,127.0.0.2,RIO\n");
    harness.dialogs.openAnswers.push_back(Q(list));
    Click("OpenListButton");
    // Opening the list succeeds and the status carries the warning.
    EXPECT_TRUE(Status().contains("Warning: rows 1 and 2 name their devices \"RIO\"")) << Status().toStdString();
}

TEST_F(Plant, EmptyPlantAndCancelledDialogsWriteNothing) {
    // With no rows, both buttons only report in the status.
    Click("ConvertPlantButton");
    EXPECT_EQ(Status(), QStringLiteral("Nothing written: the plant has no devices; add exports first."));
    Click("SaveListButton");
    EXPECT_EQ(Status(), QStringLiteral("Nothing saved: the plant has no devices; add exports first."));
    EXPECT_TRUE(harness.dialogs.saveRequests.empty()) << "no dialog for an empty plant";
    // No answer is queued, so the recorder's dialog counts as cancelled and no row is added.
    Click("AddExportsButton");  // cancelled
    EXPECT_EQ(Rows().rowCount(), 0);
    AddExports({folder.Write("a.json", kExample)});
    const auto before = zorvan::testing::Snapshot(folder.Path());
    // Both dialogs are cancelled as well, so the folder is unchanged.
    Click("SavePlantAsButton");  // cancelled
    Click("SaveListButton");     // cancelled
    EXPECT_EQ(zorvan::testing::Snapshot(folder.Path()), before);
    // Two open-files requests, the cancelled one and the answered one; two save requests, both
    // cancelled. The two save clicks on the empty plant asked nothing.
    EXPECT_EQ(harness.dialogs.openFilesRequests.size(), 2u);
    EXPECT_EQ(harness.dialogs.saveRequests.size(), 2u);
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

TEST_F(Plant, ReadDeviceReadsEveryDeviceSideBySideAndASilentOneHoldsNoneOfTheOthers) {
    using zorvan::testing::ModbusTestServer;
    // Two devices that answer and, between them, one that leaves every request unanswered.
    ModbusTestServer::Options unit5;
    // first and last use the worked example's unit 5; silent uses unit 9.
    unit5.unitId = 5;
    ModbusTestServer::Options otherUnit;
    otherUnit.unitId = 9;
    ModbusTestServer first(unit5), silent(otherUnit), last(unit5);
    for (ModbusTestServer* server : {&first, &last}) {
        // Only the two answering servers get a value, which reading rows 1 and 7 must show.
        server->SetRegister(3, 9, 1234);
        server->Start();
    }
    silent.Start();
    // Three copies of the worked example, three tags each: nine reading rows, rows 0 to 2 for
    // device A, 3 to 5 for B and 6 to 8 for C.
    AddExports({folder.Write("a.json", kExample), folder.Write("b.json", kExample), folder.Write("c.json", kExample)});
    WaitForTheChecks();
    ASSERT_EQ(Rows().rowCount(), 3);
    const std::pair<ModbusTestServer*, const char*> devices[] = {{&first, "A"}, {&silent, "B"}, {&last, "C"}};
    for (int row = 0; row < 3; ++row) {
        TypeInto(row, PlantModel::kAddress, Q(devices[row].first->Address()));
        TypeInto(row, PlantModel::kName, devices[row].second);
    }
    // The timeout is 3000 ms, longer than the 2500 ms deadline below, so answers seen before that
    // deadline cannot have waited for the silent device's timeout.
    harness.Control<QSpinBox>("TimeoutBox").setValue(3000);

    QTest::mouseClick(&harness.Control<QPushButton>("ReadButton"), Qt::LeftButton);
    auto& readings = harness.Control<QTableView>("ReadingsTable");
    const auto cell = [&](int row, int column) {
        return readings.model()->data(readings.model()->index(row, column)).toString();
    };
    // The answering devices' rows fill while the silent one still waits.
    const QDeadlineTimer deadline(2500);
    // Column 6 holds each reading's result; all six rows of A and C must be filled.
    const auto answered = [&] {
        if (readings.model()->rowCount() != 9) return false;
        for (int row : {0, 1, 2, 6, 7, 8}) {
            if (cell(row, 6).isEmpty()) return false;
        }
        return true;
    };
    while (!answered() && !deadline.hasExpired()) QTest::qWait(10);
    ASSERT_TRUE(answered()) << "the devices that answer were held up";
    EXPECT_TRUE(harness.window.IsReading()) << "the silent device still waits for its timeout";
    EXPECT_TRUE(cell(3, 6).isEmpty()) << cell(3, 6).toStdString();
    // Column 0 names the device on the first row of each group.
    EXPECT_EQ((QStringList{cell(0, 0), cell(3, 0), cell(6, 0)}), (QStringList{"A", "B", "C"})) << "a Device column";
    // The second tag of each answering device reads the value set on its server.
    EXPECT_EQ(cell(1, 4), "1234");
    EXPECT_EQ(cell(7, 4), "1234");

    // Up to ten seconds for the silent device to time out and end the reading.
    const QDeadlineTimer end(10000);
    while (harness.window.IsReading() && !end.hasExpired()) QTest::qWait(10);
    EXPECT_FALSE(harness.window.IsReading());
    // The silent device's reading does not end as "ok"; the answering devices' readings do.
    EXPECT_NE(cell(3, 6), "ok");
    EXPECT_EQ(cell(0, 6), "ok");
}

TEST(BackgroundChecks, ReportEachCheckInTurnButNotACancelledOne) {
    zorvan::testing::TempFolder folder;
    BackgroundChecks checks;
    // Records each report's key and slave id in the order Finished was emitted.
    std::vector<std::pair<BackgroundChecks::Key, std::string>> reported;
    QObject::connect(&checks, &BackgroundChecks::Finished, [&](BackgroundChecks::Key key, ExportFindings& findings) {
        reported.emplace_back(key, findings.slaveId);
    });
    const auto a = checks.Start(folder.Write("a.json", kExample), {});
    const auto b = checks.Start(folder.Write("b.json", kSecondExport), {});
    const auto c = checks.Start(folder.Write("c.json", kSecondExport), {});
    // b is cancelled right after it starts; its result must never be reported.
    checks.Cancel(b);
    const QDeadlineTimer deadline(60000);
    while (reported.size() < 2 && !deadline.hasExpired()) QTest::qWait(5);
    // A short extra wait after two reports, so a late report of b would still show in the list.
    QTest::qWait(50);
    // a and c in the order they were started, with the slave ids of their exports, 5 and 7.
    const std::vector<std::pair<BackgroundChecks::Key, std::string>> expected{{a, "5"}, {c, "7"}};
    EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace zorvan
