// Dragging files onto the window: real drag-enter and drop events carrying
// URLs, sent where the file manager's drag would land.

#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/file_drop.h"
#include "conversion/output_path.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;

// Wraps the URLs in a new QMimeData owned by the caller, so a test can build drags that carry web
// or sftp addresses, or no address at all.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Turns each local path into a file URL, as a file manager's drag carries it, so the window
// receives URLs and not plain text.
std::unique_ptr<QMimeData> FilesAt(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
    return Urls(urls);
}

// Each test starts with the window shown and two boxes filled, so a refused drop shows up as those
// texts staying as they were.
class FileDrop : public ::testing::Test {
protected:
    void SetUp() override {
        // Drag and drop events reach the widgets as they would in use only once the window is
        // shown and exposed, so the test stops here if that fails.
        ASSERT_TRUE(harness.ShowExposed());
        // "before.json" and "before.JSON" are the markers that the refusal tests compare the boxes
        // against after each drag.
        harness.Edit(1).setText(QStringLiteral("before.json"));
        harness.Edit(4).setText(QStringLiteral("before.JSON"));
    }

    /// Sends a drag-enter with `data` onto `target` (its middle); true when
    /// the window took it, with the action it would take.
    bool DragOnto(QWidget& target, const QMimeData& data,
                  Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
        // The event lands at the target's centre and by default offers copy, move and link, as a
        // file manager does.
        QDragEnterEvent enter(target.rect().center(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        // Proposing Move lets the tests check that the window changes the action to Copy or Link
        // instead of keeping what was proposed.
        enter.setDropAction(Qt::MoveAction);  // what a file manager proposes within one disk
        QApplication::sendEvent(&target, &enter);
        // The tests read the action the window settled on from lastAction after each call.
        lastAction = enter.dropAction();
        return enter.isAccepted();
    }

    /// Sends the drop of `data` onto `target`; true when it was taken.
    bool DropOnto(QWidget& target, const QMimeData& data,
                  Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
        // No action is proposed on the drop, so lastAction holds whatever the event carries after
        // the window has handled it.
        QDropEvent drop(QPointF(target.rect().center()), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        lastAction = drop.dropAction();
        return drop.isAccepted();
    }

    /// The places a drag from the file manager can land on.
    std::vector<QWidget*> Targets() {
        // A drag onto the memo reaches its viewport, since Qt's scroll areas deliver drag events
        // there, so the viewport is the target and not the memo itself.
        return {&harness.window, &harness.Edit(1), &harness.Edit(2), harness.Memo().viewport(),
                &harness.Control<QWidget>("Image1")};
    }

    zorvan::testing::TempFolder folder;
    test::WindowHarness harness;
    // IgnoreAction until the first event, so reading it before any drag shows no action.
    Qt::DropAction lastAction = Qt::IgnoreAction;
};

TEST_F(FileDrop, OneFileDroppedAnywhereBecomesTheExportAndNamesTheOutput) {
    // Spaces and letters beyond ASCII in the folder and the file name.
    std::filesystem::create_directory(folder.Path() / "carpeta con espacios");
    // As the system writes it: on Windows the window shows C:\...\año.json.
    const std::string exportPath =
        QDir::toNativeSeparators(Q(folder.Write("carpeta con espacios/año 2024 ñandú.json", "{}"))).toStdString();
    // Edit(1) and the memo are reset on every round so that each target starts out the same; the
    // memo check shows that a drop onto it inserts no text.
    for (QWidget* target : Targets()) {
        SCOPED_TRACE(target->objectName().toStdString());
        harness.Edit(1).setText(QStringLiteral("before.json"));
        harness.Memo().setPlainText(QStringLiteral("memo"));
        const auto data = FilesAt({Q(exportPath)});
        EXPECT_TRUE(DragOnto(*target, *data));
        // Move is refused because the file manager would delete the export after the drop.
        EXPECT_EQ(lastAction, Qt::CopyAction) << "a move would have the file manager delete the export";
        // The output name depends on the clock, so it is worked out before and after the drop; if
        // the minute changes in between, either name is accepted.
        const std::string before = DefaultOutputPath(exportPath, SystemClock());
        EXPECT_TRUE(DropOnto(*target, *data));
        EXPECT_EQ(lastAction, Qt::CopyAction);
        const std::string after = DefaultOutputPath(exportPath, SystemClock());
        EXPECT_EQ(harness.Edit(1).text(), Q(exportPath)) << "the path itself, not a URL inserted as text";
        const std::string output = harness.Edit(4).text().toStdString();
        EXPECT_TRUE(output == before || output == after) << output;
        EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("memo"));
    }
    // Checked once after all targets, so no drop onto any of them opened a box or a dialog.
    EXPECT_TRUE(harness.dialogs.shown.empty());
    EXPECT_TRUE(harness.dialogs.openRequests.empty()) << "no dialog opens";
    // A single file never starts a plant, so the plant's model stays empty.
    EXPECT_EQ(harness.window.Plant().rowCount(), 0) << "one file is no plant";
}

// Any folder or non-local address in the list refuses the whole drag, even when a valid file comes
// with it; so does an empty list.
TEST_F(FileDrop, AFolderOrAWebAddressAmongTheFilesAreRefusedWithoutAMessage) {
    const QString file = Q(folder.Write("a.json", "{}"));
    const QString other = Q(folder.Write("b.json", "{}"));
    // The folder's name ends in .json, so the refusal has to come from its being a folder and not
    // from its extension.
    const QString subfolder = Q(folder.File("carpeta.json"));
    std::filesystem::create_directory(subfolder.toStdString());
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
    };
    Case cases[] = {
        {"a folder", FilesAt({subfolder})},
        {"a file and a web address",
         Urls({QUrl::fromLocalFile(other), QUrl(QStringLiteral("https://example.com/e.json"))})},
        {"a folder and a file", FilesAt({subfolder, file})},
        {"a web address", Urls({QUrl(QStringLiteral("https://example.com/export.json"))})},
        {"a remote file", Urls({QUrl(QStringLiteral("sftp://host/export.json"))})},
        {"no address at all", Urls({})},
    };
    // Every case is tried on every target; a false DragOnto means no drop cursor, and the boxes
    // must still hold the markers from SetUp.
    for (const Case& c : cases) {
        for (QWidget* target : Targets()) {
            SCOPED_TRACE(std::string(c.what) + " onto " + target->objectName().toStdString());
            EXPECT_FALSE(DragOnto(*target, *c.data)) << "no drop cursor";
            EXPECT_FALSE(DropOnto(*target, *c.data));
            EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("before.json"));
            EXPECT_EQ(harness.Edit(4).text(), QStringLiteral("before.JSON"));
        }
    }
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

// When only Move is offered there is no acceptable action, so the drag is refused; when Link is
// also offered, Link is chosen over Move.
TEST_F(FileDrop, AFileOfferedOnlyForMovingIsRefusedAndOneForLinkingIsLinked) {
    const auto data = FilesAt({Q(folder.Write("a.json", "{}"))});
    EXPECT_FALSE(DragOnto(harness.window, *data, Qt::MoveAction));
    EXPECT_FALSE(DropOnto(harness.window, *data, Qt::MoveAction));
    EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("before.json"));
    EXPECT_TRUE(DragOnto(harness.window, *data, Qt::LinkAction | Qt::MoveAction));
    EXPECT_EQ(lastAction, Qt::LinkAction);
}

// The line edit keeps its own text drop, while the window and Image1 take only URLs.
TEST_F(FileDrop, PlainTextStillDropsIntoTheBoxesButNotOntoTheWindow) {
    QMimeData text;
    text.setText(QStringLiteral("192.168.1.50"));
    EXPECT_TRUE(DragOnto(harness.Edit(2), text));
    EXPECT_FALSE(DragOnto(harness.window, text));
    EXPECT_FALSE(DragOnto(harness.Control<QWidget>("Image1"), text));
}

// The drop of a missing file is accepted but leaves the export box unchanged, and the output is
// renamed from the export still in the box.
TEST_F(FileDrop, ADroppedNameWithNoFileThereKeepsTheExportAndStillNamesTheOutput) {
    // As when the dialog returns a typed name of a missing file.
    const std::string missing = folder.File("gone.json");
    const auto data = FilesAt({Q(missing)});
    EXPECT_TRUE(DragOnto(harness.window, *data));
    // The name is based on "before.json" because the export box keeps that value.
    const std::string before = DefaultOutputPath("before.json", SystemClock());
    EXPECT_TRUE(DropOnto(harness.window, *data));
    EXPECT_EQ(harness.Edit(1).text(), QStringLiteral("before.json"));
    const std::string output = harness.Edit(4).text().toStdString();
    EXPECT_TRUE(output == before || output == DefaultOutputPath("before.json", SystemClock())) << output;
}

// DraggedFile wants exactly one local file; DraggedFiles accepts several, even the same file
// twice, but refuses the list if any of them is a folder.
TEST(DraggedFile, IsTheOneLocalFileThatIsNotAFolder) {
    zorvan::testing::TempFolder folder;
    const QString file = Q(folder.Write("x y.json", "{}"));
    EXPECT_EQ(DraggedFile(*FilesAt({file})), file);
    EXPECT_EQ(DraggedFile(*FilesAt({Q(folder.Path().string())})), std::nullopt);
    EXPECT_EQ(DraggedFile(*FilesAt({file, file})), std::nullopt);
    EXPECT_EQ(DraggedFiles(*FilesAt({file, file})), (QStringList{file, file}));
    EXPECT_EQ(DraggedFiles(*FilesAt({file, Q(folder.Path().string())})), std::nullopt);
    EXPECT_EQ(DraggedFile(*Urls({QUrl(QStringLiteral("http://h/x.json"))})), std::nullopt);
    QMimeData text;
    text.setText(file);
    EXPECT_EQ(DraggedFile(text), std::nullopt) << "a path as plain text is no dragged file";
}

// A missing or empty first argument gives no name; a relative one is resolved against the current
// folder and written with the system's separators.
TEST(ExportNameFromArguments, IsTheFirstArgumentAsAnAbsolutePath) {
    const QString here = QDir::currentPath();
    EXPECT_EQ(ExportNameFromArguments({QStringLiteral("ZorvanConvert")}), std::nullopt);
    EXPECT_EQ(ExportNameFromArguments({QStringLiteral("ZorvanConvert"), QString()}), std::nullopt);
    // "/" on Linux, "C:/" on Windows; the name comes back as the system writes it.
    const QString absolute = QDir::rootPath() + QStringLiteral("tmp/año 1/e.json");
    EXPECT_EQ(ExportNameFromArguments({QStringLiteral("ZorvanConvert"), absolute}), QDir::toNativeSeparators(absolute));
    // For example, with the current folder at /work, "sub/e.json" becomes /work/sub/e.json, with
    // backslashes on Windows.
    EXPECT_EQ(ExportNameFromArguments({QStringLiteral("ZorvanConvert"), QStringLiteral("sub/e.json")}),
              QDir::toNativeSeparators(here + QStringLiteral("/sub/e.json")));
}

// TakeExportName fills the export box and renames the output the same way a pick does.
TEST_F(FileDrop, AnExportOpenedWithTheProgramIsTakenLikeAPickedOne) {
    const std::string exportPath = folder.Write("abierto.json", "{}");
    const std::string before = DefaultOutputPath(exportPath, SystemClock());
    harness.window.TakeExportName(Q(exportPath));
    EXPECT_EQ(harness.Edit(1).text(), Q(exportPath));
    const std::string output = harness.Edit(4).text().toStdString();
    EXPECT_TRUE(output == before || output == DefaultOutputPath(exportPath, SystemClock())) << output;
}

}  // namespace
}  // namespace zorvan
