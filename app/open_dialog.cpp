// The window's open-file dialog, which starts from the last name confirmed.
#include "open_dialog.h"

#include <QFileInfo>

namespace zorvan {

QStringList FileTypesOfFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList fileTypes;
    // Parts pair up as description then patterns; `i + 1 < size` stops before a trailing
    // description, so "A|*.a;*.b|B" gives only "A (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        fileTypes.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return fileTypes;
}

bool OpenDialog::Execute(WindowDialogs& dialogs, QWidget* parent) {
    OpenFileRequest request;
    request.title = Title;
    // A folder that no longer exists is passed on as empty, leaving the start folder to the
    // dialogs.
    request.initialDir = QFileInfo(InitialDir).isDir() ? InitialDir : QString();
    request.fileTypes = FileTypesOfFilter(Filter);
    request.fileName = FileName;
    const std::optional<QString> chosen = dialogs.OpenFile(parent, request);
    // On cancel FileName keeps the last confirmed name.
    if (!chosen) {
        return false;
    }
    FileName = *chosen;
    return true;
}

}  // namespace zorvan
