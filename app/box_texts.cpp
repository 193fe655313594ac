// The texts of the window's message box and exception report.
#include "box_texts.h"

#include <QFileInfo>

namespace zorvan {

QString ExceptionReportText(const QString& message) {
    QString sentence = message;
    if (!sentence.isEmpty() && !sentence.endsWith(QLatin1Char('.'))) {
        sentence += QLatin1Char('.');
    }
    return sentence +
           QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Abort to kill the program.");
}

QString ProgramTitle(const QString& programFilePath) { return QFileInfo(programFilePath).completeBaseName(); }

}  // namespace zorvan
