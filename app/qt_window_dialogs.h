// The window's boxes and file dialogs as Qt's own, for the program; tests put in others.
#pragma once

#include "window_dialogs.h"

namespace zorvan {

/// The window's boxes as QMessageBox and QFileDialog.
class QtWindowDialogs final : public WindowDialogs {
public:
    void ShowMessage(QWidget* parent, const QString& title, const QString& text) override;
    ExceptionChoice ShowException(QWidget* parent, const QString& title, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> OpenFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QStringList> OpenFiles(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const SaveFileRequest& request) override;
};

}  // namespace zorvan
