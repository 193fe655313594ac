// The texts of the window's message box and exception report.
#pragma once

#include <QString>

namespace zorvan {

/// The text of the exception report for a failure's message: the message
/// with a full stop appended (unless it is empty or already ends in "."), two
/// CR LF, "Press OK to ignore and risk data corruption.", CR LF and
/// "Press Abort to kill the program.".
QString ExceptionReportText(const QString& message);

/// The title of every box: the program file's name without folder and
/// without its last extension ("C:/Tools/ZorvanConvert.exe" gives "ZorvanConvert").
QString ProgramTitle(const QString& programFilePath);

}  // namespace zorvan
