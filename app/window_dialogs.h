// The window's modal boxes behind one interface, so that tests can answer them without blocking.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace zorvan {

/// What the user chose in the exception report.
enum class ExceptionChoice {
    Ok,     ///< go on: the window keeps working
    Abort,  ///< end the program at once
};

/// How the open-file dialog is to be shown.
struct OpenFileRequest {
    QString title;
    QString initialDir;     ///< an existing folder, or empty for the dialog's default
    QStringList fileTypes;  ///< Qt name filters ("Text (*.txt)"); empty: every file, no type selector
    QString fileName;       ///< what the file-name box starts with
};

/// How the save-file dialog is to be shown.
struct SaveFileRequest {
    QString title;
    QString fileName;       ///< the file the dialog starts with, its folder included
    QStringList fileTypes;  ///< Qt name filters ("Device lists (*.csv)")
    QString defaultSuffix;  ///< added to a name typed without one ("csv")
};

/// The modal boxes of the window. The program uses the Qt ones; tests put in
/// replacements that answer without blocking.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    /// Shows `text` in a modal box titled `title`, without icon, with one OK
    /// button that is also the default; returns when the box is dismissed.
    virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text) = 0;

    /// Shows the exception report `text` titled `title`, with the error icon
    /// and the buttons OK (default, also Esc and the close button) and Abort.
    virtual ExceptionChoice ShowException(QWidget* parent, const QString& title, const QString& text) = 0;

    /// Asks `text` in a modal box titled `title`, with the question icon and
    /// the buttons Yes (the default) and No (also Esc and the close button);
    /// true when the user answered Yes.
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& text) = 0;

    /// Runs the open-file dialog; gives the confirmed name as a full path, or
    /// nothing when the user cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const OpenFileRequest& request) = 0;

    /// Runs the open-file dialog for one or more existing files; gives the
    /// confirmed names as full paths in the order the dialog gives them, or
    /// nothing when the user cancelled.
    virtual std::optional<QStringList> OpenFiles(QWidget* parent, const OpenFileRequest& request) = 0;

    /// Runs the save-file dialog, which asks before an existing file is
    /// replaced; gives the confirmed name as a full path, or nothing when the
    /// user cancelled.
    virtual std::optional<QString> SaveFile(QWidget* parent, const SaveFileRequest& request) = 0;
};

}  // namespace zorvan
