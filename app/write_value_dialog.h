// The write dialog: the tag, its register, the value now, and a live preview of the write.
#pragma once

#include <QDialog>
#include <QString>

#include "window_dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvan {

/// The write dialog: the tag, its register and the value read now, a box
/// for the value to write and, under it, the request's preview as it is
/// typed; Write is pressed only while the preview is writable.
class WriteValueDialog final : public QDialog {
    Q_OBJECT
public:
    explicit WriteValueDialog(WriteValueRequest request, QWidget* parent = nullptr);

    /// The value typed.
    QString Value() const;
    /// The preview under the box.
    QString PreviewText() const;
    /// Whether Write can be pressed.
    bool CanWrite() const;
    /// The box for the value.
    QLineEdit& ValueBox() { return *value_; }

private:
    void ShowPreview();

    WriteValueRequest request_;
    QLineEdit* value_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* write_ = nullptr;
};

}  // namespace zorvan
