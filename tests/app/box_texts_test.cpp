// Tests the texts of the window's boxes: the exception report and the title.
#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "app/box_texts.h"
#include "app/unit1.h"

namespace zorvan {
namespace {

const char* const kReportTail =
    "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Abort to kill the program.";

TEST(ExceptionReportText, AddsOneFullStopAndTheTwoInstructionLines) {
    // A full stop is added only when the message does not already end in one. An empty message
    // stays empty, a trailing blank does not count as a stop, and line breaks inside the message
    // are kept.
    struct Case {
        const char* message;
        const char* sentence;
    } const cases[] = {
        {"Unable to create file \"/x/out.JSON\": No such file or directory",
         "Unable to create file \"/x/out.JSON\": No such file or directory."},
        {"Already a sentence.", "Already a sentence."},
        {"", ""},
        {"Ends in dots...", "Ends in dots..."},
        {"Ends in a blank. ", "Ends in a blank. ."},
        {"Línea uno\r\nlínea dos", "Línea uno\r\nlínea dos."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExceptionReportText(QString::fromUtf8(c.message)).toStdString(),
                  std::string(c.sentence) + kReportTail)
            << c.message;
    }
}

// The folder and only the last extension are dropped. For example, "ZorvanConvert.v2.exe" keeps
// its ".v2".
TEST(ProgramTitle, IsTheFileNameWithoutFolderAndLastExtension) {
    struct Case {
        const char* path;
        const char* title;
    } const cases[] = {
        {"/usr/local/bin/ZorvanConvert", "ZorvanConvert"},
        {"C:/Program Files/Zorvan/ZorvanConvert.exe", "ZorvanConvert"},
        {"/opt/tools/Conversor de Zorvan.exe", "Conversor de Zorvan"},
        {"/opt/tools/ZorvanConvert.v2.exe", "ZorvanConvert.v2"},
        {"ZorvanConvert", "ZorvanConvert"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramTitle(QString::fromUtf8(c.path)).toStdString(), c.title) << c.path;
    }
}

TEST(ProgramTitle, OfTheRunningProgramNamesThisTestProgram) {
    EXPECT_EQ(ApplicationTitle(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // The test binary is named window_tests, so that is the title of the running program.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("window_tests"));
}

}  // namespace
}  // namespace zorvan
