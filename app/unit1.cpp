#include "unit1.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QLabel>
#include <QLocale>
#include <QScreen>

#include "box_texts.h"
#include "file_drop.h"
#include "conversion/convert_export.h"
#include "conversion/file_system.h"
#include "conversion/output_path.h"
#include "regional_separators.h"
#include "ui_unit1.h"
#include "window_report.h"
#include "window_resources.h"

namespace zorvan {

namespace {

// Where the window's frame stands on the screen, in device pixels: it does
// not follow the screen density.
constexpr int kScreenLeft = 521;
constexpr int kScreenTop = 97;

// What "File to Import" hands to the open-file dialog on every click.
const QString kInitialDir = QStringLiteral("/mnt/disc1t/downloads/");
const QString kFilter = QStringLiteral("*.json;*.JSON");

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

QString ApplicationTitle() {
    return ProgramTitle(QCoreApplication::applicationFilePath());
}

TForm1::TForm1(WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), dialogs_(dialogs),
      separators_(RegionalSeparators(QLocale::system())) {
    LoadWindowResources();
    ui->setupUi(this);
    // Labels take the size of their text in the font in use, as they grow with it.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) {
        label->adjustSize();
    }
    const qreal ratio = screen()->devicePixelRatio();
    move(static_cast<int>(std::lround(kScreenLeft / ratio)), static_cast<int>(std::lround(kScreenTop / ratio)));
    connect(ui->Button4, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button4Click); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button5Click); });
    ui->Button4->setFocus();
    // Boxes that take dropped text see a dragged file first; the window
    // looks at their drags before they do.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops()) child->installEventFilter(this);
    }
}

TForm1::~TForm1() = default;

void TForm1::Button4Click() {
    const ConversionInputs inputs{Utf8(ui->Edit1->text()), Utf8(ui->Edit2->text()), Utf8(ui->Edit3->text()),
                                  Utf8(ui->Edit4->text())};
    RandomIdSource ids;
    const SystemClock clock;
    WindowReport report(*ui->Edit4, *ui->Memo4, [this](const QString& text) { ShowMessageBox(text); });
    try {
        ConvertExport(inputs, ConversionEnvironment{ids, clock, separators_}, report);
    } catch (...) {
        report.ShowPendingMemo();
        throw;
    }
    report.ShowPendingMemo();
}

void TForm1::Button5Click() {
    OpenDialog1.InitialDir = kInitialDir;
    OpenDialog1.Filter = kFilter;
    if (!OpenDialog1.Execute(dialogs_, this)) {
        ShowMessageBox(QStringLiteral("No se ha seleccionado fichero"));
        return;
    }
    TakeExportName(OpenDialog1.FileName);
}

void TForm1::TakeExportName(const QString& name) {
    if (IsExistingFile(Utf8(name))) {
        ui->Edit1->setText(name);
    }
    ui->Edit4->setText(QString::fromStdString(DefaultOutputPath(Utf8(ui->Edit1->text()), SystemClock())));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto& drag = static_cast<QDropEvent&>(*event);
        if (drag.mimeData() != nullptr && drag.mimeData()->hasUrls()) {
            AnswerDrag(drag);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    AnswerDrag(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
    AnswerDrag(*event);
}

void TForm1::AnswerDrag(QDropEvent& event) {
    const std::optional<QString> path = AnswerFileDrag(event);
    if (path && event.type() == QEvent::Drop) {
        TakeExportName(*path);
    }
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        separators_ = RegionalSeparators(QLocale::system());
    }
    return QWidget::event(event);
}

void TForm1::RunHandler(void (TForm1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& failure) {
        ReportFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        ReportFailure(QStringLiteral("Unknown failure"));
    }
}

void TForm1::ReportFailure(const QString& message) {
    if (dialogs_.ShowException(this, ApplicationTitle(), ExceptionReportText(message)) == ExceptionChoice::Abort) {
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    }
}

void TForm1::ShowMessageBox(const QString& text) {
    dialogs_.ShowMessage(this, ApplicationTitle(), text);
}

}  // namespace zorvan
