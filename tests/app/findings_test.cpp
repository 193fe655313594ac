// The findings of the export in the window: listed as `--check` words them
// when an export is picked, dropped or opened and after each Convert,
// without a box, and a finding's variable shown in the memo.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "app/memo.h"
#include "checker/export_check.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;

const std::string kExample = zorvan::testing::ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json");

/// An export that converts without a message and has a warning of every
/// kind: no "modbusSlave"; then, by variable, nothing, skipped, a type
/// outside the SCADA's, a word on a coil, an unknown register type, an
/// address out of range, a value past the last register, a 2-register value
/// that a later tag overlaps, a shared name and register, no recognised key,
/// and missing members.
const char* const kEveryWarning = R"({"variables": [
    {"variable": "Pump1#Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"},
    "not a variable",
    {"variable": "Level", "dataType": "int32_le", "modbusAddress": "9", "modbusRegType": "holding_register"},
    {"variable": "Flow", "dataType": "uint16", "modbusAddress": "3", "modbusRegType": "coil"},
    {"variable": "Valve", "dataType": "bool", "modbusAddress": "4", "modbusRegType": "input_register"},
    {"variable": "Far", "dataType": "uint16", "modbusAddress": "70000", "modbusRegType": "holding_register"},
    {"variable": "Edge", "dataType": "float32", "modbusAddress": "65535", "modbusRegType": "holding_register"},
    {"variable": "Wide", "dataType": "float32", "modbusAddress": "19", "modbusRegType": "holding_register"},
    {"variable": "Inside", "dataType": "uint16", "modbusAddress": "20", "modbusRegType": "holding_register"},
    {"variable": "Level", "dataType": "uint16", "modbusAddress": "19", "modbusRegType": "holding_register"},
    {"note": "no recognised key"},
    {"variable": "Bare"}
]})";

/// Errors that stop the conversion from writing: addresses that are no
/// numbers and a converter that names no type, besides a word on a register.
const char* const kErrors = R"j({"modbusSlave": "3", "variables": [
    {"variable": "A", "dataType": "uint16", "modbusAddress": "n/a", "modbusRegType": "holding_register"},
    {"variable": "B", "dataType": "bool", "modbusAddress": "2", "modbusRegType": "holding_register"},
    {"variable": "C", "dataType": "bool", "modbusAddress": 3, "modbusRegType": "coil"},
    {"variable": "D", "dataType": "bool", "modbusAddress": "4", "modbusRegType": "coil", "valueConverters": ["cast(x,)"]}
]})j";

class Findings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.ShowExposed());
        harness.Edit(2).setText(QStringLiteral("192.168.1.50"));
    }

    QListView& List() { return harness.Control<QListView>("FindingsList"); }
    QTabWidget& Tabs() { return harness.Control<QTabWidget>("PageTabs"); }
    QString FindingsCaption() { return Tabs().tabText(Tabs().indexOf(&harness.Control<QWidget>("FindingsPage"))); }
    QString Summary() { return harness.Control<QLabel>("FindingsSummary").text(); }

    /// Runs the event loop until the check asked for last has listed its findings.
    void WaitForTheFindings() {
        const QDeadlineTimer deadline(60000);
        while (harness.window.IsChecking() && !deadline.hasExpired()) QTest::qWait(5);
        ASSERT_FALSE(harness.window.IsChecking()) << "the check did not end";
    }

    /// The rows of the list as the view's model gives them.
    std::vector<QString> Rows() {
        std::vector<QString> rows;
        const QAbstractItemModel& model = *List().model();
        for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model.index(row, 0).data().toString());
        return rows;
    }

    /// What `zorvan-convert --check` prints for the export at `path`, less its counts line.
    std::vector<QString> CheckLines(const std::string& path) {
        std::vector<QString> lines;
        for (const CheckFinding& finding : CheckExport(path, harness.window.NumberSeparators()).findings) {
            lines.push_back(Q(FindingLine(finding)));
        }
        return lines;
    }

    /// Presses Enter on the first finding that names variable `position`.
    void Activate(std::size_t position) {
        const auto& findings = harness.window.Findings().Report().findings;
        for (std::size_t row = 0; row < findings.size(); ++row) {
            if (findings[row].position == position) {
                List().setFocus();
                List().setCurrentIndex(List().model()->index(static_cast<int>(row), 0));
                QTest::keyClick(&List(), Qt::Key_Return);
                return;
            }
        }
        FAIL() << "no finding names variables[" << position << "]";
    }

    /// The memo's selected text, its lines broken by LF.
    QString MemoSelection() {
        QString text = harness.Memo().textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }

    zorvan::testing::TempFolder folder;
    test::WindowHarness harness;
};

TEST_F(Findings, EveryKindIsListedAsTheCheckWordsItWithItsSeverityAndCount) {
    struct Case {
        const char* what;
        std::string exportText;
        std::size_t errors;
    } const cases[] = {
        {"every kind of warning", kEveryWarning, 0},
        {"failing field rules and a word on a register", kErrors, 3},
        {"nothing importable", R"({"modbusSlave": "1", "variables": [7, {}]})", 1},
        {"an export that does not load", "{\"variables\": [", 1},
        {"an import file", R"([{"id": "d_1", "type": "ModbusTCP", "property": {"address": "10.0.0.5"}, "tags": [
             {"id": "t_1", "name": "A", "type": "Bool", "memaddress": "400000", "address": "1"},
             {"id": "t_2", "name": "B", "type": "Int16", "memaddress": "400000", "address": "1"}]}])",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("export.json", c.exportText);
        harness.window.TakeExportName(Q(path));
        WaitForTheFindings();
        const std::vector<QString> expected = CheckLines(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Rows(), expected);
        const CheckReport& report = harness.window.Findings().Report();
        EXPECT_EQ(report.Errors(), c.errors);
        EXPECT_EQ(FindingsCaption(), QStringLiteral("&Findings (%1)").arg(expected.size()));
        EXPECT_EQ(Summary(), QStringLiteral("export.json: ") + Q(CountsLine(report)));
        for (int row = 0; row < List().model()->rowCount(); ++row) {
            const QModelIndex index = List().model()->index(row, 0);
            EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull()) << "row " << row << " has an icon";
            const bool error = report.findings[static_cast<std::size_t>(row)].severity == FindingSeverity::Error;
            EXPECT_EQ(index.data().toString().startsWith(QStringLiteral("error: ")), error) << "row " << row;
        }
    }
    // The warnings' export has a finding for the export and for each variable
    // but the first and the one a later tag overlaps.
    const std::string path = folder.Write("warnings.json", kEveryWarning);
    harness.window.TakeExportName(Q(path));
    WaitForTheFindings();
    std::vector<bool> named(12, false);
    bool exportWide = false;
    for (const CheckFinding& finding : harness.window.Findings().Report().findings) {
        if (finding.position) named.at(*finding.position) = true;
        exportWide = exportWide || (!finding.position && finding.member == "modbusSlave");
    }
    EXPECT_TRUE(exportWide);
    EXPECT_EQ(named, std::vector<bool>({false, true, true, true, true, true, true, false, true, true, true, true}));
    EXPECT_TRUE(harness.dialogs.shown.empty()) << "a check shows no box";
}

TEST_F(Findings, APathTypedIntoTheExportBoxIsCheckedOnceTypingStops) {
    const std::string clean = folder.Write("clean.json", kExample);
    const std::string failing = folder.Write(
        "failing.json", R"({"modbusSlave": "1", "variables": [{"variable": "a", "modbusAddress": "n/a"}]})");
    harness.window.TakeExportName(Q(clean));
    WaitForTheFindings();
    harness.Edit(1).clear();
    harness.Edit(1).setFocus();
    QTest::keyClicks(&harness.Edit(1), Q(failing));
    QElapsedTimer waited;
    waited.start();
    while (!Summary().startsWith(QStringLiteral("failing.json: ")) && waited.elapsed() < 10000) QTest::qWait(20);
    EXPECT_EQ(Summary(), QStringLiteral("failing.json: ") + Q(CountsLine(harness.window.Findings().Report())));
    EXPECT_EQ(harness.window.Findings().Report().Errors(), 1u);
}

TEST_F(Findings, ACleanExportSaysSoAndEveryConvertChecksAgainWithoutChangingItsBoxes) {
    const std::string path = folder.Write("rio8-export.json", kExample);
    harness.window.TakeExportName(Q(path));
    WaitForTheFindings();
    EXPECT_EQ(Rows(), std::vector<QString>{});
    EXPECT_EQ(FindingsCaption(), QStringLiteral("&Findings (0)"));
    EXPECT_EQ(Summary(), QStringLiteral("rio8-export.json: No findings"));

    // The export changes on disk; Convert lists its new findings and shows
    // the conversion's own boxes only.
    folder.Write("rio8-export.json", kErrors);
    harness.Edit(4).setText(Q(folder.File("out.JSON")));
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    const std::vector<QString> conversionBoxes{
        QStringLiteral("Error!"),
        QString::fromUtf8("No se ha generado el fichero por no encontrar datos de importación válidos")};
    EXPECT_EQ(harness.dialogs.Texts(), conversionBoxes);
    WaitForTheFindings();
    EXPECT_EQ(Rows(), CheckLines(path));
    EXPECT_EQ(harness.dialogs.Texts(), conversionBoxes);
    EXPECT_EQ(Tabs().currentWidget(), &harness.Control<QWidget>("MemoPage")) << "the memo stays in front";

    // Convert with no file at the export path does nothing but the check,
    // which finds the export unreadable.
    const std::string missing = folder.File("missing.json");
    harness.Edit(1).setText(Q(missing));
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    WaitForTheFindings();
    EXPECT_EQ(Rows(), CheckLines(missing));
    EXPECT_EQ(harness.window.Findings().Report().Errors(), 1u);
    EXPECT_EQ(harness.dialogs.Texts(), conversionBoxes);

    // An empty export box: nothing to check, nothing listed.
    harness.Edit(1).clear();
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    EXPECT_FALSE(harness.window.IsChecking());
    EXPECT_EQ(Rows(), std::vector<QString>{});
    EXPECT_EQ(FindingsCaption(), QStringLiteral("&Findings"));
}

/// An export of 60,000 variables, whose check takes a while (some 0.4 s on a desktop).
std::string LargeExport() {
    std::string large = R"({"variables": [)";
    for (int i = 0; i < 60000; ++i) {
        large += (i ? "," : "") + std::string(R"({"variable": "V)") + std::to_string(i) +
                 R"(", "dataType": "uint16", "modbusAddress": ")" + std::to_string(i) +
                 R"(", "modbusRegType": "holding_register"})";
    }
    return large + "]}";
}

/// Long enough for the check of a pick to be under way, well short of the large export's whole check.
constexpr int kCheckUnderWayMs = 30;

TEST_F(Findings, ALargeExportIsCheckedWhileTheWindowAnswersAndOnlyTheLastCheckIsListed) {
    const std::string bigPath = folder.Write("big.json", LargeExport());
    QElapsedTimer wholeCheck;
    wholeCheck.start();
    harness.window.TakeExportName(Q(bigPath));
    EXPECT_TRUE(harness.window.IsChecking()) << "the check runs off the window's thread";
    EXPECT_EQ(Rows(), std::vector<QString>{});
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("Checking big.json"))) << Summary().toStdString();
    WaitForTheFindings();
    const qint64 wholeMs = wholeCheck.elapsed();
    EXPECT_EQ(Rows(), CheckLines(bigPath));

    // A second pick while the first is checked: only the second is listed,
    // and it does not wait for the first check, which is abandoned.
    const std::string smallPath = folder.Write("small.json", kErrors);
    for (const int underWayMs : {0, kCheckUnderWayMs}) {
        harness.window.TakeExportName(Q(bigPath));
        QTest::qWait(underWayMs);
        ASSERT_TRUE(harness.window.IsChecking());
        QElapsedTimer smallCheck;
        smallCheck.start();
        harness.window.TakeExportName(Q(smallPath));
        WaitForTheFindings();
        EXPECT_LT(smallCheck.elapsed(), wholeMs / 2) << "the small export waited for the large one's check";
        QTest::qWait(300);
        EXPECT_EQ(Rows(), CheckLines(smallPath));
    }
}

TEST_F(Findings, ClosingTheWindowAbandonsTheCheckInProgress) {
    const std::string bigPath = folder.Write("big.json", LargeExport());
    QElapsedTimer clock;
    clock.start();
    harness.window.TakeExportName(Q(bigPath));
    WaitForTheFindings();
    const qint64 wholeMs = clock.elapsed();

    auto closing = std::make_unique<test::WindowHarness>();
    closing->window.show();
    closing->window.TakeExportName(Q(bigPath));
    QTest::qWait(kCheckUnderWayMs);
    ASSERT_TRUE(closing->window.IsChecking());
    clock.restart();
    closing->window.close();
    closing.reset();
    EXPECT_LT(clock.elapsed(), wholeMs / 2) << "closing waited for the check to end";
    QTest::qWait(100);  // nothing of the abandoned check arrives
}

TEST_F(Findings, EnterOrADoubleClickOnAFindingShowsItsVariablesTagInTheMemo) {
    const std::string path = folder.Write("warnings.json", kEveryWarning);
    harness.window.TakeExportName(Q(path));
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    ASSERT_TRUE(harness.dialogs.shown.empty());
    WaitForTheFindings();
    Tabs().setCurrentWidget(&harness.Control<QWidget>("FindingsPage"));

    // Variables 2 and 4 make the second and third tags: variable 1 makes none.
    Activate(2);
    EXPECT_EQ(Tabs().currentWidget(), &harness.Control<QWidget>("MemoPage"));
    EXPECT_EQ(QApplication::focusWidget(), &harness.Memo());
    const QString level = MemoSelection();
    EXPECT_TRUE(level.startsWith(QStringLiteral("\t\t\"t_"))) << level.toStdString();
    EXPECT_TRUE(level.endsWith(QStringLiteral("\n\t\t},")) || level.endsWith(QStringLiteral("\n\t\t}")))
        << level.toStdString();
    EXPECT_TRUE(level.contains(QStringLiteral("\t\t\t\"name\": \"Level\",\n\t\t\t\"type\": \"Int32_Le\"")))
        << level.toStdString();

    Tabs().setCurrentWidget(&harness.Control<QWidget>("FindingsPage"));
    const auto& findings = harness.window.Findings().Report().findings;
    const auto valve =
        std::find_if(findings.begin(), findings.end(), [](const CheckFinding& f) { return f.position == 4u; });
    ASSERT_NE(valve, findings.end());
    const QModelIndex valveRow = List().model()->index(static_cast<int>(valve - findings.begin()), 0);
    QApplication::processEvents();  // the page shown is laid out
    List().scrollTo(valveRow);
    // A click, then the double click on the same row, as a user's hand does.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, List().visualRect(valveRow).center());
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, List().visualRect(valveRow).center());
    EXPECT_TRUE(MemoSelection().contains(QStringLiteral("\"name\": \"Valve\""))) << MemoSelection().toStdString();

    // A finding without a tag (the skipped element, the export's own) changes nothing.
    const QString before = MemoSelection();
    for (std::size_t row = 0; row < findings.size(); ++row) {
        if (findings[row].position && *findings[row].position != 1) continue;
        Tabs().setCurrentWidget(&harness.Control<QWidget>("FindingsPage"));
        List().setFocus();
        List().setCurrentIndex(List().model()->index(static_cast<int>(row), 0));
        QTest::keyClick(&List(), Qt::Key_Return);
        EXPECT_EQ(Tabs().currentWidget(), &harness.Control<QWidget>("FindingsPage")) << "row " << row;
        EXPECT_EQ(MemoSelection(), before);
    }

    // Another export picked: the memo still holds the first one's file.
    harness.window.TakeExportName(Q(folder.Write("other.json", kEveryWarning)));
    WaitForTheFindings();
    Tabs().setCurrentWidget(&harness.Control<QWidget>("FindingsPage"));
    Activate(2);
    EXPECT_EQ(Tabs().currentWidget(), &harness.Control<QWidget>("FindingsPage"));
    EXPECT_EQ(MemoSelection(), before);
}

}  // namespace
}  // namespace zorvan
