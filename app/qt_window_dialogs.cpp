// The window's boxes and file dialogs as Qt's own, for the program; tests put in others.
#include "qt_window_dialogs.h"

#include <QDialog>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "write_value_dialog.h"

namespace zorvan {

namespace {

// A label shows CR LF as a glyph followed by a break; the user sees plain breaks.
QString WithPlainLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Texts are shown as they are: a path holding "<" must not turn into markup.
void SetBoxText(QMessageBox& box, const QString& title, const QString& text) {
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(WithPlainLineBreaks(text));
}

// A box with `icon` and OK, the default and Esc.
std::unique_ptr<QMessageBox> OkBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) {
    auto box = std::make_unique<QMessageBox>(parent);
    SetBoxText(*box, title, text);
    box->setIcon(icon);
    QPushButton* ok = box->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

// A question with `icon`, Yes and No. Each question guards a file or a
// device: Enter and Esc keep it, so No is the default and Esc.
std::unique_ptr<QMessageBox> YesNoBox(QWidget* parent, const QString& title, const QString& text,
                                      QMessageBox::Icon icon) {
    auto box = std::make_unique<QMessageBox>(parent);
    SetBoxText(*box, title, text);
    box->setIcon(icon);
    box->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    return box;
}

// Runs the question; true when Yes was pressed.
bool AnsweredYes(QMessageBox& box) {
    box.exec();
    return box.buttonRole(box.clickedButton()) == QMessageBox::YesRole;
}

// Qt's own dialog always shows a file-type selector; with no file types there is none.
void HideFileTypeSelector(QFileDialog& dialog) {
    for (auto* name : {"fileTypeCombo", "fileTypeLabel"}) {
        if (auto* child = dialog.findChild<QWidget*>(QLatin1String(name))) {
            child->hide();
        }
    }
}

void SetFileTypes(QFileDialog& dialog, const QStringList& fileTypes) {
    if (fileTypes.isEmpty()) {
        dialog.setNameFilter(QString());
        HideFileTypeSelector(dialog);
    } else {
        dialog.setNameFilters(fileTypes);
    }
}

// The files confirmed, as the system writes paths; none when cancelled.
QStringList Run(QFileDialog& dialog) {
    QStringList chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& file : dialog.selectedFiles()) chosen.push_back(QDir::toNativeSeparators(file));
    }
    return chosen;
}

// The first file confirmed; none when cancelled.
std::optional<QString> RunForOne(QFileDialog& dialog) {
    const QStringList chosen = Run(dialog);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.constFirst();
}

// The name the dialog proposes, when there is one.
void ProposeFileName(QFileDialog& dialog, const QString& fileName) {
    if (!fileName.isEmpty()) {
        dialog.selectFile(QDir::fromNativeSeparators(fileName));
    }
}

// An open dialog for `request` that confirms files as `mode` allows.
std::unique_ptr<QFileDialog> OpenDialog(QWidget* parent, const OpenFileRequest& request, QFileDialog::FileMode mode) {
    // Qt's dialog works with "/" and answers with it; the window shows and
    // passes paths as the system writes them (C:\folder\file.json on Windows).
    auto dialog = std::make_unique<QFileDialog>(parent, request.title, QDir::fromNativeSeparators(request.initialDir));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(mode);
    SetFileTypes(*dialog, request.fileTypes);
    return dialog;
}

}  // namespace

void QtWindowDialogs::ShowMessage(QWidget* parent, const QString& title, const QString& text) {
    OkBox(parent, title, text, QMessageBox::NoIcon)->exec();
}

ExceptionChoice QtWindowDialogs::ShowException(QWidget* parent, const QString& title, const QString& text) {
    const auto box = OkBox(parent, title, text, QMessageBox::Critical);
    QPushButton* abort = box->addButton(QStringLiteral("Abort"), QMessageBox::DestructiveRole);
    box->exec();
    return box->clickedButton() == abort ? ExceptionChoice::Abort : ExceptionChoice::Ok;
}

bool QtWindowDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
    return AnsweredYes(*YesNoBox(parent, title, text, QMessageBox::Question));
}

std::unique_ptr<QMessageBox> DangerBox(QWidget* parent, const QString& title, const QString& text) {
    return YesNoBox(parent, title, text, QMessageBox::Warning);
}

bool QtWindowDialogs::ConfirmDanger(QWidget* parent, const QString& title, const QString& text) {
    return AnsweredYes(*DangerBox(parent, title, text));
}

std::optional<QString> QtWindowDialogs::AskWriteValue(QWidget* parent, const WriteValueRequest& request) {
    WriteValueDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Value();
}

std::optional<QString> QtWindowDialogs::OpenFile(QWidget* parent, const OpenFileRequest& request) {
    // A typed name of a file that does not exist is accepted as well.
    const auto dialog = OpenDialog(parent, request, QFileDialog::AnyFile);
    ProposeFileName(*dialog, request.fileName);
    return RunForOne(*dialog);
}

std::optional<QStringList> QtWindowDialogs::OpenFiles(QWidget* parent, const OpenFileRequest& request) {
    const auto dialog = OpenDialog(parent, request, QFileDialog::ExistingFiles);
    const QStringList chosen = Run(*dialog);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QString> QtWindowDialogs::SaveFile(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    SetFileTypes(dialog, request.fileTypes);
    dialog.setDefaultSuffix(request.defaultSuffix);
    ProposeFileName(dialog, request.fileName);
    return RunForOne(dialog);
}

void QtWindowDialogs::ShowBeside(QWidget* /*parent*/, QDialog& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace zorvan
