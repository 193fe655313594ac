// Whole conversions through the window's "Convert" button, with the boxes
// replaced by a recorder.

#include <filesystem>
#include <regex>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "app/box_texts.h"
#include "app/memo.h"
#include "conversion/convert_export.h"
#include "conversion/output_path.h"
#include "tests/support/recording_report.h"
#include "tests/support/system_error_text.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::Q;

using test::ShownBox;

// The box texts the recorder must capture, compared word for word. In these tests kNothingWritten
// ends each conversion that writes nothing. kFailed comes before it when the export cannot be read
// or mapped. kNoData comes before it only for the empty-root export.
const QString kNothingWritten =
    QString::fromUtf8("No se ha generado el fichero por no encontrar datos de importación válidos");
const QString kFailed = QStringLiteral("Error!");
const QString kNoData = QStringLiteral("El Fichero no contiene datos adecuados");

// Read once when the test program starts. Each test writes its own copy into its temporary folder,
// so the example file itself is never opened for writing.
const std::string kExample = zorvan::testing::ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json");

/// What the conversion library itself writes for `exportPath` with the
/// window's inputs, run directly into `outputPath`.
std::string LibraryOutput(const std::string& exportPath, const std::string& outputPath) {
    // Runs the library with the same address and device name the window passes, but into a
    // separate file. This gives a reference to compare the window's output with; the random
    // identifiers still differ between the two.
    zorvan::testing::ScriptedConversion().Convert({exportPath, "192.168.1.50", "PLC-1", outputPath});
    return zorvan::testing::ReadBytes(outputPath);
}

/// The text the memo shows for a file: its lines joined by LF, no final break.
QString MemoOf(const std::string& fileBytes) {
    // Only CR LF pairs become LF here; a lone CR stays as it is. Only one final LF is dropped, so
    // "a\r\n\r\n" becomes "a\n\n" and then "a\n".
    QString text = QString::fromStdString(fileBytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

/// The file's text with every short identifier replaced, since the window
/// draws random ones.
std::string WithoutIdentifiers(const std::string& text) {
    // The pattern is built once, because it is static. It matches two runs of eight lowercase hex
    // digits joined by a hyphen. Uppercase digits or other run lengths are left as they are.
    static const std::regex id("[0-9a-f]{8}-[0-9a-f]{8}");
    return std::regex_replace(text, id, "<id>");
}

/// An export of `count` variables named V0, V1, ...
std::string ExportOf(int count) {
    // A comma goes before every entry but the first. For a count of 2 this gives V0 at address "0"
    // and V1 at address "1", both coils. A count of 0 gives an empty variables array.
    std::string text = R"({"modbusSlave": "2", "variables": [)";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "") + std::string(R"({"variable": "V)") + std::to_string(i) +
                R"(", "dataType": "uint16", "modbusAddress": ")" + std::to_string(i) + R"(", "modbusRegType": "coil"})";
    }
    return text + "]}";
}

/// Runs the event loop until the window's memo has taken in its whole text.
void WaitForTheMemo(test::WindowHarness& harness) { test::WaitUntilFilled(harness.Control<Memo>("Memo4")); }

// Press, folder and harness come from ConvertWindowTest; each test gets its own temporary folder.
class Convert : public test::ConvertWindowTest {
protected:
    // Checks the texts and their order, and that every recorded box is a plain message titled with
    // the application title. With an empty list, any box at all fails the test.
    void ExpectMessages(const std::vector<QString>& texts) {
        EXPECT_EQ(harness.dialogs.Texts(), texts);
        for (const ShownBox& box : harness.dialogs.shown) {
            EXPECT_EQ(box.kind, ShownBox::Kind::Message);
            EXPECT_EQ(box.title, ApplicationTitle());
        }
    }
};

TEST_F(Convert, WorkedExampleNamesWritesAndShowsTheImportFile) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    // The default name depends on the clock, so it is taken just before and just after the press.
    // The window's name must match one of the two, which covers a clock tick during the
    // conversion.
    const std::string before = DefaultOutputPath(exportPath, SystemClock());
    Press(exportPath, "");
    const std::string after = DefaultOutputPath(exportPath, SystemClock());

    ExpectMessages({});
    // Edit 4 is the output path, which the window fills in itself when it is given empty.
    const std::string outputPath = harness.Edit(4).text().toStdString();
    EXPECT_TRUE(outputPath == before || outputPath == after) << outputPath;
    const std::string written = zorvan::testing::ReadBytes(outputPath);
    // Identifiers are masked on both sides; everything else must match the library's own output
    // byte for byte.
    EXPECT_EQ(WithoutIdentifiers(written), WithoutIdentifiers(LibraryOutput(exportPath, folder.File("direct.JSON"))));
    for (const char* field :
         {R"("address": "192.168.1.50")", R"("name": "PLC-1")", R"("slaveid": "5")", R"("name": "FlowRate")"}) {
        EXPECT_NE(written.find(field), std::string::npos) << field;
    }
    EXPECT_EQ(harness.Memo().toPlainText(), MemoOf(written));

    // The line above the memo says what was written, and its warnings once the check is in.
    auto& status = harness.Control<QLabel>("ConvertStatus");
    // For example, "Wrote name.JSON: 1 device, 3 tags". The warning count is added only after the
    // background check ends, so at first only the start of the text is compared.
    const QString wrote = QStringLiteral("Wrote %1: 1 device, 3 tags").arg(QFileInfo(Q(outputPath)).fileName());
    EXPECT_FALSE(status.isHidden());
    EXPECT_TRUE(status.text().startsWith(wrote)) << status.text().toStdString();
    // Polls in 5 ms steps for up to 10 s. If the check is still running after that, the next
    // expectation fails instead of the test hanging.
    QElapsedTimer waited;
    waited.start();
    while (harness.window.IsChecking() && waited.elapsed() < 10000) QTest::qWait(5);
    EXPECT_EQ(status.text(), wrote + QStringLiteral(", 0 warnings"));
}

TEST_F(Convert, CtrlReturnPressesConvertFromAnyControl) {
    // Key events reach the shortcut only when the window is shown and active, hence the ASSERT.
    ASSERT_TRUE(harness.ShowActive());
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    harness.Edit(1).setText(Q(exportPath));
    harness.Edit(4).setText(Q(folder.File("out.JSON")));
    harness.Edit(3).setFocus();
    // The spy proves that the shortcut went through the button's clicked signal. The file's
    // existence alone would not show that.
    QSignalSpy clicked(&harness.ConvertButton(), &QPushButton::clicked);
    QTest::keyClick(&harness.Edit(3), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::WaitForSignal(clicked, 2000)) << "Ctrl+Return presses Convert";
    EXPECT_TRUE(std::filesystem::exists(folder.File("out.JSON")));
}

TEST_F(Convert, AgainForTheSameExportReplacesTheFileWithNewIdentifiers) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    Press(exportPath, "");
    const QString outputPath = harness.Edit(4).text();
    const std::string first = zorvan::testing::ReadBytes(outputPath.toStdString());
    // A real mouse click reuses the output path that the first press filled in.
    QTest::mouseClick(&harness.ConvertButton(), Qt::LeftButton);
    EXPECT_EQ(harness.Edit(4).text(), outputPath);
    const std::string second = zorvan::testing::ReadBytes(outputPath.toStdString());
    // The two files must differ, yet be equal once their identifiers are masked: only fresh
    // identifiers change.
    EXPECT_NE(first, second);
    EXPECT_EQ(WithoutIdentifiers(first), WithoutIdentifiers(second));
    EXPECT_EQ(harness.Memo().toPlainText(), MemoOf(second));
}

TEST_F(Convert, WithoutAnExportFileDoesNothingVisible) {
    const std::string missing = folder.File("missing.json");
    // Three ways of having no export: an empty path, a file that does not exist, and a folder.
    for (const std::string& exportPath : {std::string(), missing, folder.Path().string()}) {
        Press(exportPath, "");
        EXPECT_EQ(harness.Edit(4).text(), QString()) << exportPath;
        EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("previous text")) << exportPath;
    }
    ExpectMessages({});
}

TEST_F(Convert, WithoutImportableDataShowsWhyWritesNothingAndClearsTheMemo) {
    struct Case {
        const char* what;
        const char* exportText;
        std::vector<QString> messages;
    } const cases[] = {
        {"unrecognised names", R"({"variables": [{"name": "A", "type": "bool", "address": "1"}]})", {kNothingWritten}},
        {"root array", R"([{"variable": "A"}])", {kNothingWritten}},
        {"empty root", "{}", {kNoData, kNothingWritten}},
        {"byte-order mark", "\xEF\xBB\xBF{\"variables\": [{\"variable\": \"A\"}]}", {kFailed, kNothingWritten}},
        {"not JSON", "{\"variables\": [", {kFailed, kNothingWritten}},
    };
    // Numbers each case's export file, so that no case reuses the file of the one before.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the recorder and sets a known memo text, so that each case sees only its own
        // boxes and its own clearing of the memo.
        harness.dialogs.shown.clear();
        harness.Memo().setPlainText(QStringLiteral("previous text"));
        const std::string outputPath = folder.File("out.JSON");
        // An export of its own for each case: on Windows the check of the one
        // before may still hold that file open without sharing.
        Press(folder.Write("export-" + std::to_string(++number) + ".json", c.exportText), outputPath);
        ExpectMessages(c.messages);
        // memoWhenShown is the memo's text at the moment the box appeared. It must still be the
        // old text, so every box is shown before the memo is cleared.
        for (const ShownBox& box : harness.dialogs.shown) {
            EXPECT_EQ(box.memoWhenShown, QStringLiteral("previous text")) << "messages come before the memo";
        }
        EXPECT_FALSE(std::filesystem::exists(outputPath));
        EXPECT_EQ(harness.Memo().toPlainText(), QString()) << "no file at the output path: the memo is cleared";
    }
}

TEST_F(Convert, MappingFailureWritesNothingAndShowsTheFileAlreadyThere) {
    // An output file that is already there, with CR LF breaks. It must come through the failed
    // conversion byte for byte.
    const std::string outputPath = folder.Write("devicescada.JSON", "[\r\n{ \"old\": true }\r\n]\r\n");
    std::string broken = kExample;
    // Replaces the first quoted "9" in the example, three characters long, with "n/a". The status
    // line below attributes this value to variables[1] "TankLevel".
    broken.replace(broken.find("\"9\""), 3, "\"n/a\"");
    Press(folder.Write("export.json", broken), outputPath);

    ExpectMessages({kFailed, kNothingWritten});
    EXPECT_EQ(harness.dialogs.shown.at(1).memoWhenShown, QStringLiteral("previous text"));
    EXPECT_EQ(zorvan::testing::ReadBytes(outputPath), "[\r\n{ \"old\": true }\r\n]\r\n") << "left untouched";
    // The memo shows the file that is already there, with CR LF turned into LF and the last break
    // dropped.
    EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("[\n{ \"old\": true }\n]"));
    // What failed, as the command line says it after "Error!", in the line above the memo.
    EXPECT_EQ(harness.Control<QLabel>("ConvertStatus").text(),
              QStringLiteral("Nothing written: ") + kFailed +
                  QStringLiteral(" variables[1] \"TankLevel\": modbusAddress \"n/a\" is not a number ") +
                  kNothingWritten);
}

TEST_F(Convert, TheFileAlreadyThereIsShownLineByLineWhateverItsBreaksAndByteOrderMark) {
    struct Case {
        const char* what;
        std::string file;
        QString memo;
    } const cases[] = {
        {"CR LF and an empty last line", "uno\r\ndos\r\n\r\n", QStringLiteral("uno\ndos\n")},
        {"lone CR and LF", "uno\rdos\ntres\r", QStringLiteral("uno\ndos\ntres")},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "a\xC3\xB1o\r\n\r\n",
         QString::fromUtf8("año\n")},
        {"UTF-16 byte-order mark",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0\n\0\n\0",
                     14),
         QStringLiteral("a\nb\n")},
        {"no line break", "solo", QStringLiteral("solo")},
    };
    // Written once: on Windows a check of the export may still hold it open without sharing.
    const std::string exportPath = folder.Write("export.json", "{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes each case's bytes over the same output path. The UTF-16 case is given a length of
        // 14, because its bytes hold NULs that would otherwise end the string early.
        const std::string outputPath = folder.Write("devicescada.JSON", c.file);
        Press(exportPath, outputPath);
        // The memo may fill from the event loop, so its text is read only once it is full.
        WaitForTheMemo(harness);
        EXPECT_EQ(harness.Memo().toPlainText(), c.memo);
    }
}

TEST_F(Convert, WriteFailureGoesToTheExceptionReportAndOkKeepsTheWindowWorking) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    // The folder does not exist, so creating the file fails and the exception report is shown
    // instead of a message box.
    const std::string unwritable = folder.File("no-such-folder/out.JSON");
    Press(exportPath, unwritable);

    ASSERT_EQ(harness.dialogs.shown.size(), 1u);
    const ShownBox& report = harness.dialogs.shown[0];
    EXPECT_EQ(report.kind, ShownBox::Kind::Exception);
    EXPECT_EQ(report.title, ApplicationTitle());
    // The expected text is the path plus the system's own wording for a missing file or folder,
    // which differs between platforms.
    EXPECT_EQ(report.text, ExceptionReportText(Q("Unable to create file \"" + unwritable + "\": " +
                                                 testing::SystemErrorText(std::errc::no_such_file_or_directory,
                                                                          testing::kWindowsPathNotFound))));
    EXPECT_EQ(harness.Memo().toPlainText(), QStringLiteral("previous text")) << "the memo keeps its old lines";
    EXPECT_TRUE(harness.window.isVisible());

    // A second press with a writable path must convert normally, showing that the report left the
    // window working.
    const std::string good = folder.File("out.JSON");
    harness.dialogs.shown.clear();
    Press(exportPath, good);
    ExpectMessages({});
    EXPECT_EQ(harness.Memo().toPlainText(), MemoOf(zorvan::testing::ReadBytes(good)));
}

TEST_F(Convert, AbortInTheExceptionReportEndsTheProgramWithExitCodeZero) {
    const std::string exportPath = folder.Write("rio8-export.json", kExample);
    // The recorder answers the exception report with Abort instead of its usual choice.
    harness.dialogs.exceptionChoice = ExceptionChoice::Abort;
    // EXPECT_EXIT runs the press in a child process. The child must end with exit code 0; anything
    // it prints is accepted.
    EXPECT_EXIT(Press(exportPath, folder.File("no-such-folder/out.JSON")), ::testing::ExitedWithCode(0), "");
}

TEST_F(Convert, MemoTextIsSetWholeAndLargeTextsStayIntact) {
    // Many variables: the memo ends up with the whole file, every line a line.
    // Names that differ by more than case: on Windows many.json and many.JSON are one file.
    const std::string outputPath = folder.File("many-import.JSON");
    // 2000 variables, enough that the memo's text is large.
    Press(folder.Write("many.json", ExportOf(2000)), outputPath);
    ExpectMessages({});
    WaitForTheMemo(harness);
    const QString memo = harness.Memo().toPlainText();
    EXPECT_EQ(memo, MemoOf(zorvan::testing::ReadBytes(outputPath)));
    int lines = 0;
    // Counts each block, plus any Unicode line separators inside a block. Either way of holding a
    // line counts once, and the total must equal the number of LFs plus one.
    for (QTextBlock block = harness.Memo().document()->begin(); block.isValid(); block = block.next()) {
        lines += static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
    }
    EXPECT_EQ(lines, memo.count(QLatin1Char('\n')) + 1);
    EXPECT_TRUE(memo.contains(QStringLiteral("\"name\": \"V1999\"")));

    // The memo keeps wrapping like a fresh one, and stays editable with its own undo.
    const QPlainTextEdit fresh;
    EXPECT_EQ(harness.Memo().wordWrapMode(), fresh.wordWrapMode());
    EXPECT_EQ(harness.Memo().document()->defaultTextOption().wrapMode(),
              fresh.document()->defaultTextOption().wrapMode());
    EXPECT_EQ(harness.Memo().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(harness.Memo().font(), fresh.font());
    harness.Memo().setFocus();
    harness.Memo().moveCursor(QTextCursor::End);
    // Types one character at the end; a single undo must then remove only that character and bring
    // back the converted text.
    QTest::keyClicks(&harness.Memo(), QStringLiteral("!"));
    EXPECT_TRUE(harness.Memo().toPlainText().endsWith(QStringLiteral("]!")));
    harness.Memo().undo();
    EXPECT_EQ(harness.Memo().toPlainText(), memo) << "undo goes back to the converted text, not before it";
}

TEST_F(Convert, ASecondConvertWhileTheMemoFillsShowsOnlyItsOwnFile) {
    // 20000 variables, large enough that the memo fills in steps from the event loop.
    const std::string bigExport = folder.Write("big.json", ExportOf(20000));
    // Names that differ by more than case: on Windows big.json and big.JSON are one file.
    const std::string bigOutput = folder.File("big-import.JSON");
    Press(bigExport, bigOutput);
    // Without an unfinished fill, the rest of this test would not test what it claims to.
    ASSERT_TRUE(harness.Control<Memo>("Memo4").IsFilling()) << "a file this large fills from the event loop";
    // One turn of the event loop, so that the big fill has begun before the second press.
    QApplication::processEvents();

    // Another export: its file replaces the memo at once and for good.
    const std::string smallOutput = folder.File("small-import.JSON");
    Press(folder.Write("small.json", kExample), smallOutput);
    const QString small = MemoOf(zorvan::testing::ReadBytes(smallOutput));
    EXPECT_EQ(harness.Memo().toPlainText(), small);
    EXPECT_FALSE(harness.Memo().isReadOnly());
    // Gives any leftover steps of the first fill 300 ms to run, if they were going to.
    QTest::qWait(300);
    EXPECT_EQ(harness.Memo().toPlainText(), small) << "nothing of the first file comes back";

    // Convert with no export file leaves the memo as it is: a fill going on
    // goes on to the end of its file.
    Press(bigExport, bigOutput);
    QApplication::processEvents();
    Press(folder.File("missing.json"), smallOutput);
    WaitForTheMemo(harness);
    EXPECT_EQ(harness.Memo().toPlainText(), MemoOf(zorvan::testing::ReadBytes(bigOutput)));
    ExpectMessages({});
}

}  // namespace
}  // namespace zorvan
