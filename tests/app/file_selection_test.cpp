// "File to Import" with the open-file dialog replaced by a recorder.

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include "app/open_dialog.h"
#include "conversion/output_path.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;

/// Whether `output` is `DefaultOutputPath` of `exportPath` at one of the two
/// minutes around the click.
void ExpectNamedNowFor(const QString& output, const std::string& exportPath, const std::string& before) {
    // The caller works out `before` ahead of the action and this call works out the name after it,
    // so a change of minute during the click still passes.
    const std::string after = DefaultOutputPath(exportPath, SystemClock());
    EXPECT_TRUE(output.toStdString() == before || output.toStdString() == after)
        << output.toStdString() << " is not named for " << exportPath;
}

// Unlike the drop fixture, SetUp fills no box, so the export and output boxes start out empty.
class FileSelection : public ::testing::Test {
protected:
    /// Answers the next dialog with `answer` (nullopt: cancel) and presses "File to Import".
    void Pick(std::optional<QString> answer) {
        // Each Pick adds one answer before it makes one click, so the recorder's answers and the
        // dialog openings stay paired in order.
        harness.dialogs.openAnswers.push_back(std::move(answer));
        QTest::mouseClick(&harness.FileButton(), Qt::LeftButton);
    }

    void SetUp() override { ASSERT_TRUE(harness.ShowExposed()); }

    zorvan::testing::TempFolder folder;
    test::WindowHarness harness;
};

TEST_F(FileSelection, DialogIsTitledListsEveryFileAndOpensInTheFixedFolderOnlyWhenItExists) {
    Pick(std::nullopt);
    ASSERT_EQ(harness.dialogs.openRequests.size(), 1u);
    const OpenFileRequest& request = harness.dialogs.openRequests[0];
    EXPECT_EQ(request.title, QStringLiteral("Open existing file"));
    // The window's filter has no "|", so FileTypesOfFilter gives no types and the dialog shows
    // every file.
    EXPECT_TRUE(request.fileTypes.isEmpty()) << "a filter without \"|\" gives no file type";
    EXPECT_EQ(request.fileName, QString());
    const QString fixed = QStringLiteral("/mnt/disc1t/downloads/");
    // The expected value depends on the machine running the test: the fixed folder is handed on
    // only where it exists as a directory, and otherwise an empty string is.
    EXPECT_EQ(request.initialDir, QFileInfo(fixed).isDir() ? fixed : QString());
    // The component's own properties keep the fixed texts whether or not the folder exists.
    EXPECT_EQ(harness.window.OpenDialog1.InitialDir, fixed);
    EXPECT_EQ(harness.window.OpenDialog1.Filter, QStringLiteral("*.json;*.JSON"));
}

TEST_F(FileSelection, CancelShowsTheMessageAndChangesNothing) {
    Pick(std::nullopt);
    ASSERT_EQ(harness.dialogs.shown.size(), 1u);
    EXPECT_EQ(harness.dialogs.shown[0].kind, test::ShownBox::Kind::Message);
    EXPECT_EQ(harness.dialogs.shown[0].title, ApplicationTitle());
    EXPECT_EQ(harness.dialogs.shown[0].text, QStringLiteral("No se ha seleccionado fichero"));
    // Both boxes were empty before the cancel and must still be empty after it.
    EXPECT_EQ(harness.Edit(1).text(), QString());
    EXPECT_EQ(harness.Edit(4).text(), QString());
}

TEST_F(FileSelection, PickingAFileOfAnyKindSetsTheExportAndNamesTheOutput) {
    // Files with any extension or with none are taken, since the filter restricts nothing.
    for (const char* name : {"rio8-export.json", "notes.txt", "picture.png", "sin extension"}) {
        const std::string path = folder.Write(name, "anything");
        const std::string before = DefaultOutputPath(path, SystemClock());
        Pick(Q(path));
        EXPECT_EQ(harness.Edit(1).text(), Q(path));
        ExpectNamedNowFor(harness.Edit(4).text(), path, before);
    }
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

TEST_F(FileSelection, ConfirmingAMissingFileOrAFolderKeepsTheExportButRenamesTheOutput) {
    // With an empty export path the new name has no folder part.
    std::string before = DefaultOutputPath("", SystemClock());
    Pick(Q(folder.File("typed-but-missing.json")));
    EXPECT_EQ(harness.Edit(1).text(), QString());
    ExpectNamedNowFor(harness.Edit(4).text(), "", before);
    EXPECT_FALSE(harness.Edit(4).text().contains(QLatin1Char('/')));

    const std::string existing = folder.Write("export.json", "{}");
    Pick(Q(existing));
    // "stale" makes it visible that picking a folder still writes a new output name.
    harness.Edit(4).setText(QStringLiteral("stale"));
    before = DefaultOutputPath(existing, SystemClock());
    // A folder is not taken as the export, but the output is renamed from the export that stays in
    // the box.
    Pick(Q(folder.Path().string()));
    EXPECT_EQ(harness.Edit(1).text(), Q(existing)) << "a folder is not a file";
    ExpectNamedNowFor(harness.Edit(4).text(), existing, before);
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

// The dialog opens with the last confirmed name even when that name was a missing file that never
// reached the export box, and a cancel leaves the name as it was.
TEST_F(FileSelection, NextOpeningStartsWithTheLastConfirmedNameAndCancelKeepsIt) {
    const std::string first = folder.Write("first.json", "{}");
    Pick(Q(first));
    Pick(std::nullopt);
    Pick(Q(folder.File("missing.json")));
    Pick(std::nullopt);
    ASSERT_EQ(harness.dialogs.openRequests.size(), 4u);
    EXPECT_EQ(harness.dialogs.openRequests[0].fileName, QString());
    EXPECT_EQ(harness.dialogs.openRequests[1].fileName, Q(first));
    EXPECT_EQ(harness.dialogs.openRequests[2].fileName, Q(first)) << "a cancel keeps the name";
    EXPECT_EQ(harness.dialogs.openRequests[3].fileName, Q(folder.File("missing.json")));
    EXPECT_EQ(harness.Edit(1).text(), Q(first));
}

TEST_F(FileSelection, AConfirmedPickReplacesTheNameAConversionUsedAndACancelDoesNot) {
    const std::string path = folder.Write("export.json", "{}");
    // A name of the form a conversion leaves behind; the cancel must keep it, and the confirmed
    // pick must replace it.
    harness.Edit(4).setText(QStringLiteral("/somewhere/devicescada202001010000.JSON"));
    Pick(std::nullopt);
    EXPECT_EQ(harness.Edit(4).text(), QStringLiteral("/somewhere/devicescada202001010000.JSON"));
    const std::string before = DefaultOutputPath(path, SystemClock());
    Pick(Q(path));
    ExpectNamedNowFor(harness.Edit(4).text(), path, before);
}

// Only an existing folder is handed on, with any trailing slash kept as given; a missing path, a
// file or an empty string gives an empty folder.
TEST(OpenDialog, HandsOnTheInitialFolderOnlyWhenItIsAnExistingFolder) {
    zorvan::testing::TempFolder folder;
    const std::string file = folder.Write("a.json", "{}");
    struct Case {
        QString initialDir, handedOn;
    } const cases[] = {
        {Q(folder.Path().string()), Q(folder.Path().string())},
        {Q(folder.Path().string()) + QLatin1Char('/'), Q(folder.Path().string()) + QLatin1Char('/')},
        {Q(folder.File("missing")), QString()},
        {Q(file), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        test::RecordingDialogs dialogs;
        dialogs.openAnswers.push_back(std::nullopt);
        OpenDialog dialog;
        dialog.InitialDir = c.initialDir;
        // A cancelled dialog makes Execute return false; no parent widget is given.
        EXPECT_FALSE(dialog.Execute(dialogs, nullptr));
        ASSERT_EQ(dialogs.openRequests.size(), 1u);
        EXPECT_EQ(dialogs.openRequests[0].initialDir, c.handedOn) << c.initialDir.toStdString();
    }
}

// Texts are read as description|pattern pairs, with each ';' in a pattern turned into a space and
// a description without a pattern dropped; for example, "JSON|*.json|All files|*" gives "JSON
// (*.json)" and "All files (*)".
TEST(OpenDialog, FilterTextsGiveFileTypesOnlyInDescriptionPatternPairs) {
    struct Case {
        const char* filter;
        QStringList fileTypes;
    } const cases[] = {
        {"*.json;*.JSON", {}},
        {"", {}},
        {"JSON files|*.json;*.JSON", {QStringLiteral("JSON files (*.json *.JSON)")}},
        {"JSON|*.json|All files|*", {QStringLiteral("JSON (*.json)"), QStringLiteral("All files (*)")}},
        {"JSON|*.json|Dangling", {QStringLiteral("JSON (*.json)")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypesOfFilter(QString::fromUtf8(c.filter)), c.fileTypes) << c.filter;
    }
}

}  // namespace
}  // namespace zorvan
