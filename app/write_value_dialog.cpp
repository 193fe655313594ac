// The write dialog's controls and the preview that follows what is typed.
#include "write_value_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvan {

WriteValueDialog::WriteValueDialog(WriteValueRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)) {
    // The request is moved into request_ first, and ShowPreview later calls the preview function
    // held in that member.
    setWindowTitle(request_.title);
    auto* form = new QFormLayout;
    // The fixed rows' labels can be selected with the mouse, so the tag, register and value read
    // now can be copied. They are parented to the dialog, which deletes them.
    const auto fixed = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    form->addRow(QStringLiteral("Tag:"), fixed(request_.tag));
    form->addRow(QStringLiteral("Register:"), fixed(request_.reg));
    form->addRow(QStringLiteral("Read now:"), fixed(request_.valueNow));
    value_ = new QLineEdit(this);
    // These object names let tests find the value box, the preview and the Write button.
    value_->setObjectName(QStringLiteral("WriteValueBox"));
    value_->setAccessibleName(QStringLiteral("Value to write"));
    auto* valueLabel = new QLabel(QStringLiteral("&Value to write:"), this);
    valueLabel->setBuddy(value_);
    form->addRow(valueLabel, value_);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("WritePreview"));
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(this);
    write_ = buttons->addButton(QStringLiteral("&Write"), QDialogButtonBox::AcceptRole);
    write_->setObjectName(QStringLiteral("WriteButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Enter in the box never writes by accident: Write is pressed, not defaulted.
    write_->setAutoDefault(false);
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every edit recomputes the preview, so Write's enabled state follows the text now typed.
    connect(value_, &QLineEdit::textChanged, this, &WriteValueDialog::ShowPreview);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview_);
    layout->addWidget(buttons);
    // This runs once before any typing, so the preview and Write's state match the empty box from
    // the start.
    ShowPreview();
}

QString WriteValueDialog::Value() const { return value_->text(); }

QString WriteValueDialog::PreviewText() const { return preview_->text(); }

bool WriteValueDialog::CanWrite() const { return write_->isEnabled(); }

void WriteValueDialog::ShowPreview() {
    // With no preview function in the request, a default-built WritePreview is shown.
    const WritePreview preview = request_.preview ? request_.preview(value_->text()) : WritePreview{};
    preview_->setText(preview.text);
    // Write is enabled only while the preview for the current text is writable. It is the accept
    // button, and after acceptance a caller reads the text through Value.
    write_->setEnabled(preview.writable);
}

}  // namespace zorvan
