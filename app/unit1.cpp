#include "unit1.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTime>
#include <QTimer>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>

#include "box_texts.h"
#include "file_drop.h"
#include "probe/device_address.h"
#include "probe/probe_source.h"
#include "conversion/convert_export.h"
#include "conversion/file_system.h"
#include "conversion/output_path.h"
#include "regional_separators.h"
#include "run_messages_line.h"
#include "tag_lines.h"
#include "ui_unit1.h"
#include "window_layout.h"
#include "window_report.h"
#include "window_resources.h"

namespace zorvan {

namespace {

// Where the window's frame stands on the screen, in device pixels: it does
// not follow the screen density.
constexpr int kScreenLeft = 521;
constexpr int kScreenTop = 97;

// How long Read device waits for the connection and for each answer.
constexpr std::chrono::milliseconds kReadTimeout{1000};
// Rows of the Readings table that its columns are fitted to.
constexpr int kRowsMeasured = 100;
// How often the reading's progress line is brought up to date.
constexpr int kStatusEveryMs = 100;

// What "File to Import" hands to the open-file dialog on every click.
const QString kInitialDir = QStringLiteral("/mnt/disc1t/downloads/");
const QString kFilter = QStringLiteral("*.json;*.JSON");

std::string Utf8(const QString& text) {
    return text.toStdString();
}

/// Counts the tags of the device record a conversion built, and leaves it as it is.
class TagCount final : public DeviceTreeStep {
public:
    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override {
        tags = 0;
        const JsonTree::NodeId list = built->FindMember(built->Root(), "tags");
        if (list == JsonTree::kNone) return built;
        for (auto tag = built->FirstChild(list); tag != JsonTree::kNone; tag = built->NextSibling(tag)) ++tags;
        return built;
    }
    std::size_t tags = 0;
};

/// Names the first few variables that Read device leaves out because they do
/// not convert; the Findings list names every one.
QString UnconvertedNote(const std::vector<std::string>& unconverted) {
    constexpr std::size_t kNamed = 3;
    if (unconverted.empty()) return {};
    QStringList named;
    for (std::size_t i = 0; i < std::min(kNamed, unconverted.size()); ++i) named << QString::fromStdString(unconverted[i]);
    if (unconverted.size() > kNamed) named << QStringLiteral("and %1 more (see Findings)").arg(unconverted.size() - kNamed);
    return QStringLiteral("Not read: ") + named.join(QStringLiteral("; ")) + QStringLiteral(".");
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
    layout_ = std::make_unique<WindowLayout>(*this, *ui->Panel1, *ui->Image1, *ui->PageTabs);
    ui->FindingsList->setModel(&findings_);
    // Enter, and a double click, activate a finding.
    connect(ui->FindingsList, &QListView::activated, this, &TForm1::ShowTagOfFinding);
    connect(&check_, &BackgroundCheck::Finished, this, &TForm1::ShowFindings);
    ShowFindingsState();
    ShowConvertStatus(QString());
    const qreal ratio = screen()->devicePixelRatio();
    move(static_cast<int>(std::lround(kScreenLeft / ratio)), static_cast<int>(std::lround(kScreenTop / ratio)));
    connect(ui->Button4, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button4Click); });
    connect(ui->ReadButton, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::ReadDeviceClick); });
    connect(ui->StopButton, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::StopClick); });
    ui->ReadingsTable->setModel(&readings_);
    ui->ReadingsTable->verticalHeader()->setDefaultSectionSize(ui->ReadingsTable->fontMetrics().height() + 6);
    ui->ReadingsTable->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the first rows' texts; measuring every row of a large plant takes long.
    ui->ReadingsTable->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    // The progress line follows the readings a few times a second, not at each one.
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusEveryMs);
    connect(&statusTimer_, &QTimer::timeout, this, &TForm1::ShowReadingState);
    auto* copy = new QAction(ui->ReadingsTable);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TForm1::CopySelectedReadings);
    ui->ReadingsTable->addAction(copy);
    connect(&read_, &DeviceRead::PassStarted, this, [this](int pass) {
        if (pass > 1) readings_.BeginPass();
        pass_ = pass;
        tagsDone_ = 0;
        tagsFailed_ = 0;
        ShowReadingState();
    });
    connect(&read_, &DeviceRead::TagRead, this,
            [this](std::size_t device, std::size_t tag, const TagReading& reading) {
                readings_.SetReading(device, tag, reading);
                ++tagsDone_;
                if (reading.error) ++tagsFailed_;
                if (!statusTimer_.isActive()) statusTimer_.start();
            });
    connect(&read_, &DeviceRead::PassFinished, this, [this](int pass) {
        // The columns fit what the first pass read, and keep their width after.
        if (pass == 1) ui->ReadingsTable->resizeColumnsToContents();
        passFinished_ = true;
        lastPassRead_ = tagsDone_ - tagsFailed_;
        lastPassFailed_ = tagsFailed_;
        passFinishedAt_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        ShowReadingState();
    });
    connect(&read_, &DeviceRead::Finished, this, [this] {
        ShowReadingButtons();
        ShowReadingState();
    });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button5Click); });
    // Tab moves on from the lists as from every other control; the arrows move within them.
    ui->ReadingsTable->setTabKeyNavigation(false);
    ui->FindingsList->setTabKeyNavigation(false);
    // Convert's caption has no mnemonic: Ctrl+Return presses it from anywhere in the window.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* convert = new QShortcut(keys, this);
        connect(convert, &QShortcut::activated, ui->Button4, &QPushButton::animateClick);
    }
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
    TagCount tags;
    // Whatever the run's end, the memo shows what it gave, the status line
    // says it, and the export is checked again. The memo holds the export's
    // import file once the run wrote it.
    const auto finish = [&](ConversionOutcome outcome, const QString& failure) {
        report.ShowPendingMemo();
        memoExport_ = outcome == ConversionOutcome::Written ? inputs.exportPath : std::string();
        convertWrote_.clear();
        if (outcome == ConversionOutcome::Written) {
            convertWrote_ = QStringLiteral("Wrote %1: 1 device, %2 %3")
                                .arg(QFileInfo(ui->Edit4->text()).fileName())
                                .arg(tags.tags)
                                .arg(tags.tags == 1 ? QStringLiteral("tag") : QStringLiteral("tags"));
            ShowConvertStatus(convertWrote_);
        } else if (outcome == ConversionOutcome::NoExportFile) {
            ShowConvertStatus(QStringLiteral("Nothing written: there is no export at \"%1\".").arg(ui->Edit1->text()));
        } else {
            RunMessagesLine said = report.Said();
            if (!failure.isEmpty()) said.Add(failure);
            ShowConvertStatus(QStringLiteral("Nothing written: ") + said.Joined());
        }
        CheckExportAt(QString::fromStdString(inputs.exportPath));
    };
    ConversionOutcome outcome = ConversionOutcome::NothingWritten;
    try {
        outcome = ConvertExport(inputs, ConversionEnvironment{ids, clock, separators_}, report, &tags);
    } catch (const std::exception& failure) {
        finish(ConversionOutcome::NothingWritten, QString::fromUtf8(failure.what()));
        throw;
    } catch (...) {
        finish(ConversionOutcome::NothingWritten, QString());
        throw;
    }
    finish(outcome, QString());
}

void TForm1::ShowConvertStatus(const QString& line) {
    ui->ConvertStatus->setText(line);
    ui->ConvertStatus->setVisible(!line.isEmpty());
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
    CheckExportAt(ui->Edit1->text());
}

void TForm1::CheckExportAt(const QString& exportPath) {
    findings_.Clear();
    checkedExport_ = Utf8(exportPath);
    if (exportPath.isEmpty()) {
        check_.Cancel();
    } else {
        check_.Start(checkedExport_, separators_);
    }
    ShowFindingsState();
}

void TForm1::ShowFindings(ExportFindings& findings) {
    // The file just written gets its warnings once the check of its export is in.
    if (!convertWrote_.isEmpty() && findings.exportPath == memoExport_) {
        const std::size_t warnings = findings.report.Warnings();
        ShowConvertStatus(QStringLiteral("%1, %2 %3").arg(convertWrote_).arg(warnings).arg(
            warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings")));
        convertWrote_.clear();
    }
    findings_.SetReport(std::move(findings.report), std::move(findings.tagOfVariable));
    ShowFindingsState();
}

void TForm1::ShowFindingsState() {
    const int tab = ui->PageTabs->indexOf(ui->FindingsPage);
    QString caption = QStringLiteral("&Findings");
    QIcon icon;
    QString summary;
    if (check_.IsBusy()) {
        summary = QStringLiteral("Checking %1\u2026").arg(QFileInfo(QString::fromStdString(checkedExport_)).fileName());
    } else if (findings_.HasReport()) {
        const CheckReport& report = findings_.Report();
        caption += QStringLiteral(" (%1)").arg(report.findings.size());
        summary = report.findings.empty() ? QStringLiteral("No findings") : QString::fromStdString(CountsLine(report));
        if (report.Errors() > 0) {
            icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        } else if (report.Warnings() > 0) {
            icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        }
    }
    ui->PageTabs->setTabText(tab, caption);
    ui->PageTabs->setTabIcon(tab, icon);
    ui->FindingsSummary->setText(summary);
}

void TForm1::ShowTagOfFinding(const QModelIndex& index) {
    const std::optional<std::size_t> tag = findings_.TagOfRow(index.row());
    if (!tag || memoExport_.empty() || memoExport_ != checkedExport_) return;
    const std::optional<TextSpan> lines = ui->Memo4->TagLinesOf(*tag);
    if (!lines) return;
    ui->PageTabs->setCurrentWidget(ui->MemoPage);
    // The end first, then the start with the tag selected: both come into view.
    QTextCursor cursor(ui->Memo4->document());
    cursor.setPosition(static_cast<int>(lines->start + lines->length));
    ui->Memo4->setTextCursor(cursor);
    cursor.setPosition(static_cast<int>(lines->start), QTextCursor::KeepAnchor);
    ui->Memo4->setTextCursor(cursor);
    ui->Memo4->setFocus();
}

std::optional<std::vector<ScadaDevice>> TForm1::DevicesToRead() {
    const auto say = [this](const QString& line) {
        ui->ReadingsStatus->setText(line);
        return std::nullopt;
    };
    const std::string exportPath = Utf8(ui->Edit1->text());
    if (exportPath.empty() || !IsExistingFile(exportPath)) return say(QStringLiteral("Pick the export (File to Import) first."));
    // The conversion's messages, each "Error!" followed by what failed, as the command line shows them.
    RunMessagesLine said;
    const ConversionMessages heard{[&](std::string_view message) { said.Message(message); },
                                   [&](std::string_view failed) { said.FailureDetail(failed); }};
    ProbeSource source;
    try {
        source = LoadProbeSource(exportPath, Utf8(ui->Edit2->text()), Utf8(ui->Edit3->text()), separators_, heard);
    } catch (const ProbeSourceError& failure) {
        if (!failure.ConversionSaidWhy()) said.Add(QString::fromUtf8(failure.what()));
        return say(QStringLiteral("Nothing to read: ") + said.Joined());
    }
    if (!source.importFile) {
        const QString address = ui->Edit2->text();
        if (address.isEmpty()) return say(QStringLiteral("Type the device's IP address (ip or ip:port) first."));
        if (!ParseDeviceAddress(Utf8(address))) {
            return say(QStringLiteral("The IP address \"%1\" is not ip or ip:port with a port from 1 to 65535.").arg(address));
        }
    }
    std::vector<ScadaDevice> devices;
    QStringList notes;
    if (!source.unconvertedVariables.empty()) notes << UnconvertedNote(source.unconvertedVariables);
    for (auto& device : source.devices) {
        if (device.type != "ModbusTCP") {
            notes << QStringLiteral("Device \"%1\" is not ModbusTCP and is not read.").arg(QString::fromStdString(device.name.value_or("")));
            continue;
        }
        if (const auto warning = IgnoredPortWarning(device)) notes << QString::fromStdString(*warning);
        devices.push_back(std::move(device));
    }
    const bool anyTag = std::any_of(devices.begin(), devices.end(), [](const ScadaDevice& d) { return !d.tags.empty(); });
    if (!anyTag) return say(QStringList{QStringLiteral("No tags to read."), notes.join(QStringLiteral(" "))}.join(' ').trimmed());
    readNotes_ = notes.join(QStringLiteral(" "));
    return devices;
}

void TForm1::ReadDeviceClick() {
    if (read_.IsRunning()) return;
    auto devices = DevicesToRead();
    if (!devices) return;
    readings_.ShowTags(*devices);
    ui->ReadingsTable->resizeColumnsToContents();
    ui->PageTabs->setCurrentWidget(ui->ReadingsPage);
    pass_ = 0;
    passFinished_ = false;
    std::optional<std::chrono::milliseconds> every;
    if (ui->RepeatBox->isChecked()) every = std::chrono::seconds(ui->RepeatInterval->value());
    read_.Start(std::move(*devices), ModbusTcpReaders(kReadTimeout), every);
    ShowReadingButtons();
    ShowReadingState();
}

void TForm1::StopClick() {
    read_.Stop();
    ShowReadingState();
}

void TForm1::ShowReadingButtons() {
    ui->ReadButton->setEnabled(!read_.IsRunning());
    ui->StopButton->setEnabled(read_.IsRunning());
}

void TForm1::ShowReadingState() {
    const std::size_t tags = static_cast<std::size_t>(readings_.rowCount());
    QString line;
    if (passFinished_) {
        line = QStringLiteral("Last pass finished at %1: %2 tags read, %3 failed.")
                   .arg(passFinishedAt_)
                   .arg(lastPassRead_)
                   .arg(lastPassFailed_);
    }
    if (read_.IsRunning() && pass_ > 0) {
        const QString progress = QStringLiteral("Pass %1: %2 of %3 tags").arg(pass_).arg(tagsDone_).arg(tags);
        line = line.isEmpty() ? progress + QStringLiteral("\u2026") : progress + QStringLiteral("\u2026 ") + line;
    }
    if (!readNotes_.isEmpty()) line += QStringLiteral(" ") + readNotes_;
    ui->ReadingsStatus->setText(line.trimmed());
}

void TForm1::CopySelectedReadings() {
    const QModelIndexList selected = ui->ReadingsTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    QGuiApplication::clipboard()->setText(readings_.RowsText(selected));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layout_) layout_->Apply(event->size());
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
