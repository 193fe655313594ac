// "Keep ids from" beside Convert: the window converting with the ids of an
// earlier import, as zorvan-convert --reuse-ids does, with the boxes
// replaced by a recorder.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "scada/import_reader.h"
#include "tests/support/built_programs.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;
using test::ShownBox;
using testing::ReadBytes;
using testing::RunZorvanConvert;

const std::string kExample = ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json");

/// The worked example with one more variable, a coil named `name` at `address`.
std::string ExampleWithCoil(const std::string& name, const std::string& address) {
    std::string text = kExample;
    text.insert(text.rfind(']'), R"(, {"variable": ")" + name + R"(", "dataType": "bool", "modbusAddress": ")" +
                                     address + R"(", "modbusRegType": "coil"})");
    return text;
}

// The earlier export had a valve the new one no longer has, and the new one a pump.
const std::string kBefore = ExampleWithCoil("OldValve", "3");
const std::string kAfter = ExampleWithCoil("NewPump", "1");

/// Inserts `text` after the first `after` that follows `from` in `bytes`.
void InsertAfter(std::string& bytes, const std::string& from, const std::string& after, const std::string& text) {
    const std::size_t at = bytes.find(after, bytes.find(from));
    ASSERT_NE(at, std::string::npos) << after;
    bytes.insert(at + after.size(), text);
}

/// Our import file at `path` as the SCADA's device export holds it once its
/// editors set the polling, a delay between frames, and TankLevel's logging
/// and divisor.
void AddScadaSettings(const std::string& path) {
    std::string bytes = ReadBytes(path);
    InsertAfter(bytes, "\"polling\"", "\"polling\": ", "2");  // 1000 becomes 21000
    InsertAfter(bytes, "\"polling\"", ",\n", "\t\"delay\": 20,\n");
    InsertAfter(bytes, "\"TankLevel\"", "\"memaddress\": \"400000\",\n", "\t\t\t\"divisor\": 10,\n");
    InsertAfter(bytes, "\"TankLevel\"", "\"enabled\": ", "true, \"was\": ");
    std::ofstream(testing::PathFromUtf8(path), std::ios::binary) << bytes;
}

/// The one device of the import file at `path`.
ScadaDevice OnlyDevice(const std::string& path) {
    std::vector<ScadaDevice> devices = ParseImportFile(ReadBytes(path));
    if (devices.size() != 1) throw std::runtime_error(path + " holds " + std::to_string(devices.size()) + " devices");
    return std::move(devices.front());
}

/// The text the memo shows for a file: its lines joined by LF, no final break.
QString MemoOf(const std::string& fileBytes) {
    QString text = Q(fileBytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

/// Every id of `device` and its tags.
std::set<std::string> IdsOf(const ScadaDevice& device) {
    std::set<std::string> ids{device.id};
    for (const ScadaTag& tag : device.tags) ids.insert(tag.id);
    return ids;
}

/// `text` with each of our ids that `kept` does not hold replaced by "<new>":
/// new ids are random, so two files that drew them agree only once masked.
std::string WithNewIdsMasked(const std::string& text, const std::set<std::string>& kept) {
    static const std::regex id("[dt]_[0-9a-f]{8}-[0-9a-f]{8}");
    std::string masked;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
        masked.append(from, (*it)[0].first);
        masked += kept.contains(it->str()) ? it->str() : "<new>";
        from = (*it)[0].second;
    }
    return masked.append(from, text.cend());
}

class KeepIds : public test::ConvertWindowTest {
protected:
    /// zorvan-convert of `exportPath` with the window's address and name into
    /// `outputPath`, plus `more`; fails the test when it does not convert.
    testing::ProgramResult Cli(const std::string& exportPath, const std::string& outputPath,
                               std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{exportPath, "--ip", "192.168.1.50", "--name", "PLC-1", "-o", outputPath};
        arguments.insert(arguments.end(), more.begin(), more.end());
        testing::ProgramResult result = RunZorvanConvert(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return result;
    }

    /// Chooses `path` in the dialog of the button beside "Keep ids from".
    void Choose(const std::string& path) {
        harness.dialogs.openAnswers.push_back(Q(path));
        QTest::mouseClick(&harness.Control<QPushButton>("KeepIdsBrowse"), Qt::LeftButton);
    }

    QLineEdit& KeepIdsBox() { return harness.Control<QLineEdit>("KeepIdsFrom"); }
    QString Status() { return harness.Control<QLabel>("ConvertStatus").text(); }

    /// The status line once the check of the export is in.
    QString StatusAfterTheCheck() {
        QElapsedTimer waited;
        waited.start();
        while (harness.window.IsChecking() && waited.elapsed() < 10000) QTest::qWait(5);
        return Status();
    }

    std::vector<ShownBox::Kind> Kinds() const {
        std::vector<ShownBox::Kind> kinds;
        for (const ShownBox& box : harness.dialogs.shown) kinds.push_back(box.kind);
        return kinds;
    }
};

const std::string kKeptLines =
    "device \"PLC-1\": id reused, tag ids: 3 reused, 1 new\n"
    "device \"PLC-1\": kept the SCADA's polling, delay; 1 tag keeps its settings (logging 1, divisor 1)\n"
    "device \"PLC-1\": no longer has tag \"OldValve\"; its settings go with it\n";

TEST_F(KeepIds, ReconvertingKeepsTheIdsReuseIdsKeepsAndSaysWhatItSays) {
    const std::string earlier = folder.File("earlier.JSON");
    Cli(folder.Write("before.json", kBefore), earlier);
    AddScadaSettings(earlier);
    const std::string exportPath = folder.Write("after.json", kAfter);
    const std::string cliFile = folder.File("cli.JSON");
    const auto cli = Cli(exportPath, cliFile, {"--reuse-ids", earlier});
    EXPECT_EQ(cli.standardError, kKeptLines);
    const std::string cliBytes = ReadBytes(cliFile);
    for (const char* setting : {"\t\"polling\": 21000,\n\t\"delay\": 20,\n", "\t\t\t\"divisor\": 10,\n",
                                "\t\t\t\t\"enabled\": true,\n\t\t\t\t\"was\": false,\n"}) {
        EXPECT_NE(cliBytes.find(setting), std::string::npos) << setting;
    }

    Choose(earlier);
    EXPECT_EQ(KeepIdsBox().text(), Q(earlier));
    const std::string windowFile = folder.File("window.JSON");
    Press(exportPath, windowFile);
    EXPECT_TRUE(harness.dialogs.shown.empty()) << "a new file: nothing to confirm";

    // The device and every tag still there keep their ids; the valve's is gone.
    const ScadaDevice before = OnlyDevice(earlier);
    const ScadaDevice after = OnlyDevice(windowFile);
    EXPECT_EQ(after.id, before.id);
    ASSERT_EQ(after.tags.size(), 4u);
    for (const ScadaTag& old : before.tags) {
        const auto same = std::find_if(after.tags.begin(), after.tags.end(),
                                       [&](const ScadaTag& tag) { return tag.identity.name == old.identity.name; });
        if (old.identity.name == "OldValve") {
            EXPECT_EQ(same, after.tags.end());
            EXPECT_FALSE(IdsOf(after).contains(old.id)) << "the valve's id is not handed to another tag";
        } else {
            ASSERT_NE(same, after.tags.end()) << *old.identity.name;
            EXPECT_EQ(same->id, old.id) << *old.identity.name;
        }
    }
    // Byte for byte the CLI's file, but for the ids both drew afresh.
    const std::set<std::string> kept = IdsOf(before);
    EXPECT_EQ(WithNewIdsMasked(ReadBytes(windowFile), kept), WithNewIdsMasked(ReadBytes(cliFile), kept));
    EXPECT_NE(WithNewIdsMasked(ReadBytes(windowFile), kept).find("<new>"), std::string::npos) << "the pump's id";

    // The status line says what --reuse-ids says, under what was written.
    EXPECT_EQ(StatusAfterTheCheck(),
              QStringLiteral("Wrote window.JSON: 1 device, 4 tags, 0 warnings\n") + Q(cli.standardError).trimmed());
}

TEST_F(KeepIds, AFileThatIsNoImportSaysWhyAndWritesNothing) {
    struct Case {
        const char* what;
        std::string bytes;  ///< empty: no file
    } const cases[] = {
        {"missing", ""},
        {"not JSON", "["},
        {"an export", kExample},
        {"a device without id", R"([{"name": "PLC-1"}])"},
    };
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "previous-" + std::to_string(++number) + ".JSON";
        const std::string previous = c.bytes.empty() ? folder.File(name) : folder.Write(name, c.bytes);
        const auto cli = RunZorvanConvert({exportPath, "-o", "-", "--reuse-ids", previous});
        ASSERT_EQ(cli.exitCode, 1);
        const std::string said = "--reuse-ids: ";
        ASSERT_TRUE(cli.standardError.starts_with(said)) << cli.standardError;
        const QString reason = Q(cli.standardError.substr(said.size())).trimmed();

        Choose(previous);
        const auto files = testing::Snapshot(folder.Path());
        Press(exportPath, "");
        EXPECT_EQ(Status(), QStringLiteral("Nothing written: ") + reason);
        EXPECT_EQ(harness.Edit(4).text(), QString()) << "the output is not even named";
        EXPECT_EQ(testing::Snapshot(folder.Path()), files);
        EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("previous text"));
        EXPECT_TRUE(harness.dialogs.shown.empty());
    }
}

TEST_F(KeepIds, WritingOverAnEarlierImportAsksWhatTheScadaWillSeeAndNoWritesNothing) {
    const std::string output = folder.File("PLC-1.JSON");
    Cli(folder.Write("before.json", kBefore), output);
    AddScadaSettings(output);
    const std::string earlierBytes = ReadBytes(output);
    const std::string exportPath = folder.Write("after.json", kAfter);
    Choose(output);
    const QString question = QStringLiteral(
        "PLC-1.JSON holds device \"PLC-1\" with 4 tags. Written with the ids kept, it gives the SCADA:\n"
        "Device \"PLC-1\" keeps its id.\n"
        "Tags kept: 3\n"
        "Tags new: 1\n"
        "Tags no longer there: \"OldValve\" (the screens bound to them stop updating, and their settings go with "
        "them)\n"
        "device \"PLC-1\": kept the SCADA's polling, delay; 1 tag keeps its settings (logging 1, divisor 1)\n"
        "\n"
        "Write \"PLC-1.JSON\"?");

    harness.dialogs.confirmAnswer = false;
    const auto files = testing::Snapshot(folder.Path());
    Press(exportPath, output);
    ASSERT_EQ(Kinds(), std::vector{ShownBox::Kind::Question});
    EXPECT_EQ(harness.dialogs.shown[0].title, ApplicationTitle());
    EXPECT_EQ(harness.dialogs.shown[0].text, question);
    EXPECT_EQ(testing::Snapshot(folder.Path()), files) << "No writes nothing";
    EXPECT_EQ(Status(), QStringLiteral("Nothing written: PLC-1.JSON is left as it was."));
    EXPECT_EQ(harness.Memo().toPlainText(), MemoOf(earlierBytes)) << "the memo shows the file that stays";

    harness.dialogs.shown.clear();
    harness.dialogs.confirmAnswer = true;
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    ASSERT_EQ(Kinds(), std::vector{ShownBox::Kind::Question});
    EXPECT_EQ(harness.dialogs.shown[0].text, question);
    EXPECT_NE(ReadBytes(output), earlierBytes);
    EXPECT_EQ(OnlyDevice(output).id, ParseImportFile(earlierBytes).at(0).id);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Wrote PLC-1.JSON: 1 device, 4 tags"))) << Status().toStdString();
}

TEST_F(KeepIds, WithoutKeepIdsWritingOverAFileAsksNothing) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    const std::string output = folder.File("out.JSON");
    Press(exportPath, output);
    const std::string first = ReadBytes(output);
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    EXPECT_TRUE(harness.dialogs.shown.empty());
    EXPECT_NE(ReadBytes(output), first) << "new ids, as without the choice";
}

TEST_F(KeepIds, TheDialogProposesTheNewestImportOfTheDeviceAndOnlyAChoiceFillsTheBox) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    const std::string older = folder.File("older.JSON");
    const std::string newer = folder.File("newer.JSON");
    const std::string other = folder.File("other-device.JSON");
    Cli(exportPath, older);
    Cli(exportPath, newer);
    ASSERT_EQ(RunZorvanConvert({exportPath, "--name", "Other", "-o", other}).exitCode, 0);
    // Newest first: the export, another device's file, then the two of PLC-1.
    const auto now = std::filesystem::file_time_type::clock::now();
    int hoursAgo = 0;
    for (const std::string& path : {exportPath, other, newer, older}) {
        std::filesystem::last_write_time(testing::PathFromUtf8(path), now - std::chrono::hours(hoursAgo++));
    }
    harness.Edit(1).setText(Q(exportPath));

    harness.dialogs.openAnswers.push_back(std::nullopt);  // cancelled
    QTest::mouseClick(&harness.Control<QPushButton>("KeepIdsBrowse"), Qt::LeftButton);
    ASSERT_EQ(harness.dialogs.openRequests.size(), 1u);
    EXPECT_EQ(harness.dialogs.openRequests[0].fileName, Q(newer));
    EXPECT_EQ(harness.dialogs.openRequests[0].initialDir, Q(testing::Utf8Text(folder.Path())));
    EXPECT_EQ(KeepIdsBox().text(), QString()) << "a proposal is not a choice";

    // Read-only: typing changes nothing; Delete empties it.
    Choose(older);
    EXPECT_EQ(KeepIdsBox().text(), Q(older));
    EXPECT_EQ(harness.dialogs.openRequests[1].fileName, Q(newer));
    QTest::keyClicks(&KeepIdsBox(), QStringLiteral("x"));
    EXPECT_EQ(KeepIdsBox().text(), Q(older));
    QTest::keyClick(&KeepIdsBox(), Qt::Key_Delete);
    EXPECT_EQ(KeepIdsBox().text(), QString());
}

}  // namespace
}  // namespace zorvan
