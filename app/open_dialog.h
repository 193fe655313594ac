// The window's open-file dialog, which starts from the last name confirmed.
#pragma once

#include <QString>
#include <QStringList>

#include "window_dialogs.h"

class QWidget;

namespace zorvan {

/// The file types of a filter text made of description|patterns pairs
/// ("JSON files|*.json;*.JSON|All files|*"), as Qt name filters
/// ("JSON files (*.json *.JSON)"). A text without "|" makes no pair, so it
/// gives no file type; a trailing description without patterns is dropped.
QStringList FileTypesOfFilter(const QString& filter);

/// The window's open-file dialog: its settings, and the full path of the last
/// confirmed name, which the next opening starts with.
class OpenDialog {
public:
    QString Title = QStringLiteral("Open existing file");
    QString InitialDir;
    QString Filter;
    QString FileName;  ///< empty until a name is confirmed; a cancel leaves it

    /// Runs the dialog modally over `parent`. The initial folder is handed on
    /// only when it names an existing folder. Returns true when the user
    /// confirmed a name, which is then kept in `FileName`.
    bool Execute(WindowDialogs& dialogs, QWidget* parent);
};

}  // namespace zorvan
