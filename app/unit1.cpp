// The main window, Form1: the conversion's boxes and buttons, and the tabs of its pages.
#include "unit1.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>

#include "box_texts.h"
#include "conversion/convert_export.h"
#include "conversion/output_path.h"
#include "file_drop.h"
#include "keep_ids.h"
#include "plant/device_set.h"
#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/tag_corrections.h"
#include "platform/file_system.h"
#include "regional_separators.h"
#include "run_messages_line.h"
#include "should_read_dialog.h"
#include "tag_count.h"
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

// How long typing in the export box pauses before the path typed is checked.
constexpr int kTypedPathPauseMs = 600;

// What "File to Import" hands to the open-file dialog on every click.
const QString kInitialDir = QStringLiteral("/mnt/disc1t/downloads/");
const QString kFilter = QStringLiteral("*.json;*.JSON");

// What the Plant page's dialogs offer.
const QString kExportTypes = QStringLiteral("Exports (*.json *.JSON)");
const QString kListTypes = QStringLiteral("Device lists (*.csv)");
const QString kAllFiles = QStringLiteral("All files (*)");
const QString kNothingWritten = QStringLiteral("Nothing written");
const QString kRecordTypes = QStringLiteral("Commissioning records (*.csv)");

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

QString ApplicationTitle() { return ProgramTitle(QCoreApplication::applicationFilePath()); }

TForm1::TForm1(WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      dialogs_(dialogs),
      separators_(RegionalSeparators(QLocale::system())) {
    LoadWindowResources();
    ui->setupUi(this);
    // Labels take the size of their text in the font in use, as they grow with it.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) {
        label->adjustSize();
    }
    layout_ = std::make_unique<WindowLayout>(*this, *ui->Panel1, *ui->Image1, *ui->PageTabs);
    // The pages: what checking the export found, and what its tags read.
    connect(ui->FindingsPage, &FindingsPage::CaptionChanged, this, [this](const QString& caption, const QIcon& icon) {
        const int tab = ui->PageTabs->indexOf(ui->FindingsPage);
        ui->PageTabs->setTabText(tab, caption);
        ui->PageTabs->setTabIcon(tab, icon);
    });
    connect(ui->FindingsPage, &FindingsPage::Listed, this, &TForm1::ShowConvertWarnings);
    connect(ui->FindingsPage, &FindingsPage::TagActivated, this, &TForm1::ShowTagInMemo);
    ui->FindingsPage->Check({}, separators_);
    ui->ReadingsPage->AllowWritesThrough(dialogs_);
    connect(ui->ReadingsPage, &ReadingsPage::ReadStarted, this,
            [this] { ui->PageTabs->setCurrentWidget(ui->ReadingsPage); });
    connect(ui->ReadingsPage, &ReadingsPage::BusyChanged, this, &TForm1::ShowReadingButtons);
    connect(ui->ReadingsPage, &ReadingsPage::ShouldReadAsked, this, &TForm1::OpenShouldRead);
    // The plant: a selected row's findings show under Findings.
    connect(ui->PlantPage, &PlantPage::RowSelected, this,
            [this](const std::string& exportPath, const ExportFindings* findings) {
                if (findings != nullptr) {
                    ui->FindingsPage->Show(*findings);
                } else {
                    ui->FindingsPage->Check(exportPath, separators_);
                }
            });
    connect(ui->PlantPage, &PlantPage::AddExportsAsked, this, [this] { RunHandler(&TForm1::AddExportsClick); });
    connect(ui->PlantPage, &PlantPage::OpenListAsked, this, [this] { RunHandler(&TForm1::OpenListClick); });
    connect(ui->PlantPage, &PlantPage::SaveListAsked, this, [this] { RunHandler(&TForm1::SaveListClick); });
    connect(ui->PlantPage, &PlantPage::ConvertAsked, this, [this] { RunHandler(&TForm1::ConvertPlantClick); });
    connect(ui->PlantPage, &PlantPage::SaveAsAsked, this, [this] { RunHandler(&TForm1::SavePlantAsClick); });
    ShowConvertStatus(QString());
    const qreal ratio = screen()->devicePixelRatio();
    move(static_cast<int>(std::lround(kScreenLeft / ratio)), static_cast<int>(std::lround(kScreenTop / ratio)));
    connect(ui->Button4, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button4Click); });
    connect(ui->ReadButton, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::ReadDeviceClick); });
    connect(ui->StopButton, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::StopClick); });
    connect(ui->ReadingsPage, &ReadingsPage::SaveRecordAsked, this, [this] { RunHandler(&TForm1::SaveRecordClick); });
    connect(ui->ReadingsPage, &ReadingsPage::OpenRecordAsked, this, [this] { RunHandler(&TForm1::OpenRecordClick); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::Button5Click); });
    connect(ui->KeepIdsBrowse, &QPushButton::clicked, this, [this] { RunHandler(&TForm1::KeepIdsBrowseClick); });
    // "Keep ids from" is emptied by its clear button, or Delete while it has the focus.
    QAction* forget =
        ui->KeepIdsFrom->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    forget->setText(QStringLiteral("Empty Keep ids from"));
    forget->setVisible(false);
    connect(forget, &QAction::triggered, this, [this] { KeepIdsFrom(QString()); });
    connect(ui->KeepIdsFrom, &QLineEdit::textChanged, forget,
            [forget](const QString& path) { forget->setVisible(!path.isEmpty()); });
    ui->KeepIdsFrom->installEventFilter(this);
    // Convert's caption has no mnemonic: Ctrl+Return presses it from anywhere in the window,
    // or Convert plant while the Plant page is in front.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* convert = new QShortcut(keys, this);
        connect(convert, &QShortcut::activated, this, [this] {
            if (ui->PageTabs->currentWidget() == ui->PlantPage) {
                ui->PlantPage->PressConvert();
            } else {
                ui->Button4->animateClick();
            }
        });
    }
    // Ctrl+T takes the focus to the Readings table, from anywhere in the window.
    auto* toTable = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(toTable, &QShortcut::activated, this, [this] {
        ui->PageTabs->setCurrentWidget(ui->ReadingsPage);
        ui->ReadingsPage->FocusTable();
    });
    // The bench's pages take the logo's room; the Import File page shows the window as it always was.
    ui->ConvertStatus->SetMaxLines(3);
    // A bench page also keeps the window from shrinking past its controls.
    connect(ui->PageTabs, &QTabWidget::currentChanged, this, [this] {
        const bool bench = ui->PageTabs->currentWidget() != ui->MemoPage;
        layout_->SetFolded(bench);
        setMinimumSize(bench ? layout_->MinimumSize() : QSize(0, 0));
        layout_->Apply(size());
    });
    // Read device names what it reads: with plant rows, the plant.
    connect(&ui->PlantPage->Plant(), &QAbstractItemModel::rowsInserted, this, &TForm1::NameReadButton);
    connect(&ui->PlantPage->Plant(), &QAbstractItemModel::rowsRemoved, this, &TForm1::NameReadButton);
    connect(&ui->PlantPage->Plant(), &QAbstractItemModel::modelReset, this, &TForm1::NameReadButton);
    NameReadButton();
    // A path typed into the export box is checked once typing stops.
    typedPathTimer_.setSingleShot(true);
    typedPathTimer_.setInterval(kTypedPathPauseMs);
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this] { typedPathTimer_.start(); });
    connect(&typedPathTimer_, &QTimer::timeout, this, [this] {
        const QString path = ui->Edit1->text();
        CheckExportAt(IsExistingFile(Utf8(path)) ? path : QString());
    });
    // Readings belong to the export and address they were read from, not to what the boxes name later.
    for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit3}) {
        connect(box, &QLineEdit::textChanged, ui->ReadingsPage, &ReadingsPage::MarkStale);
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
    std::unique_ptr<IdReuse> reuse;
    if (const QString previous = ui->KeepIdsFrom->text(); !previous.isEmpty()) {
        try {
            reuse = IdReuseFromFile(Utf8(previous), 1, ids);
        } catch (const PreviousImportError& failure) {
            // Nothing is converted: the boxes and the memo stay as they are.
            convertWrote_.clear();
            convertKept_.clear();
            ShowConvertStatus(QStringLiteral("Nothing written: ") + QString::fromUtf8(failure.what()));
            return;
        }
    }
    // The tags corrected on the bench, from the file beside the export; without it, the run is as ever.
    std::unique_ptr<CorrectionsStep> corrections;
    try {
        if (auto read = CorrectionsForRun(std::nullopt, {inputs.exportPath}); !read.empty())
            corrections = std::make_unique<CorrectionsStep>(std::move(read), reuse.get());
    } catch (const CorrectionsError& failure) {
        convertWrote_.clear();
        convertKept_.clear();
        ShowConvertStatus(QStringLiteral("Nothing written: ") + QString::fromUtf8(failure.what()));
        return;
    }
    ui->FindingsPage->SetConvertNotes({}, {});
    const SystemClock clock;
    WindowReport report(*ui->Edit4, *ui->Memo4, [this](const QString& text) { ShowMessageBox(text); });
    // No file is written over without a word but the one this window wrote last for this export;
    // kept ids written over an earlier import show first what the SCADA will see.
    report.AskBeforeWriting([&](const std::string& path) {
        if (!IsExistingFile(path)) return true;
        if (const auto wrote = writtenBy_.find(path);
            !reuse && wrote != writtenBy_.end() && wrote->second == inputs.exportPath)
            return true;
        const QString file = QString::fromStdString(path);
        const QString question =
            reuse ? ReplaceQuestion(file, *reuse)
                  : WriteOverQuestion(file,
                                      QStringLiteral("the import of %1").arg(QFileInfo(ui->Edit1->text()).fileName()));
        return dialogs_.Confirm(this, ApplicationTitle(), question);
    });
    TagCount tags(corrections ? static_cast<DeviceTreeStep*>(corrections.get()) : reuse.get());
    // Whatever the run's end, the memo shows what it gave, the status line
    // says it, and the export is checked again. The memo holds the export's
    // import file once the run wrote it.
    const auto finish = [&](ConversionOutcome outcome, const QString& failure) {
        report.ShowPendingMemo();
        memoExport_ = outcome == ConversionOutcome::Written ? inputs.exportPath : std::string();
        convertWrote_.clear();
        convertKept_.clear();
        if (outcome == ConversionOutcome::Written) {
            writtenBy_[Utf8(ui->Edit4->text())] = inputs.exportPath;
            convertWrote_ = QStringLiteral("Wrote %1: 1 device, %2 %3")
                                .arg(QFileInfo(ui->Edit4->text()).fileName())
                                .arg(tags.tags)
                                .arg(tags.tags == 1 ? QStringLiteral("tag") : QStringLiteral("tags"));
            if (reuse) convertKept_ = ReuseStatusText(*reuse);
            if (corrections) {
                ui->FindingsPage->SetConvertNotes(inputs.exportPath, corrections->Findings());
                convertWrote_ +=
                    QStringLiteral(", %1 corrected on the bench (see Findings)").arg(corrections->AppliedCount());
            }
            ShowConvertStatus(WithKeptIds(convertWrote_));
        } else if (outcome == ConversionOutcome::NoExportFile) {
            ShowConvertStatus(QStringLiteral("Nothing written: there is no export at \"%1\".").arg(ui->Edit1->text()));
        } else if (outcome == ConversionOutcome::Declined) {
            ShowConvertStatus(
                QStringLiteral("Nothing written: %1 is left as it was.").arg(QFileInfo(ui->Edit4->text()).fileName()));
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

void TForm1::OpenShouldRead(std::size_t device, std::size_t tag) {
    const auto& devices = ui->ReadingsPage->Readings().Devices();
    if (!devices || device >= devices->size() || tag >= (*devices)[device].tags.size()) return;
    ShouldReadTarget target;
    target.device = (*devices)[device];
    target.tag = tag;
    target.readers = ui->ReadingsPage->Readers();
    target.unitId = ui->ReadingsPage->UnitIdRead();
    target.exportPath = ui->ReadingsPage->ExportRead();
    target.decimalSeparator = separators_.decimal;
    auto* dialog = new ShouldReadDialog(std::make_unique<ShouldReadSession>(std::move(target)), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Pass after pass, the candidates follow the tag's words.
    connect(ui->ReadingsPage, &ReadingsPage::TagReadInPass, dialog,
            [dialog, device, tag](std::size_t d, std::size_t t, int pass, const TagReading& reading) {
                if (d == device && t == tag && reading.status == ReadingStatus::Read) dialog->Session().PassRead(pass);
            });
    // The pick goes into the commissioning record too.
    connect(&dialog->Session(), &ShouldReadSession::Picked, ui->ReadingsPage,
            [page = ui->ReadingsPage, device, tag](const QString& correction) {
                page->SetCorrection(device, tag, correction);
            });
    dialogs_.ShowBeside(this, *dialog);
}

QString TForm1::WithKeptIds(const QString& line) const {
    return convertKept_.isEmpty() ? line : line + QLatin1Char('\n') + convertKept_;
}

void TForm1::KeepIdsBrowseClick() {
    OpenFileRequest request;
    request.title = QStringLiteral("Keep ids from");
    request.fileTypes = {QStringLiteral("Import files (*.JSON *.json)"), QStringLiteral("All files (*)")};
    const QString chosen = ui->KeepIdsFrom->text();
    request.fileName = chosen.isEmpty() ? LikelyPreviousImport(ui->Edit1->text(), ui->Edit3->text()) : chosen;
    QString near = request.fileName.isEmpty() ? ui->Edit1->text() : request.fileName;
    // A plant's earlier import is beside its list (or its first export).
    if (chosen.isEmpty() && !ui->PlantPage->PlacePath().empty()) {
        near = QString::fromStdString(ui->PlantPage->PlacePath());
        request.fileName.clear();
    }
    if (!near.isEmpty() && QFileInfo(near).dir().exists()) {
        request.initialDir = QDir::toNativeSeparators(QFileInfo(near).absolutePath());
    }
    if (const std::optional<QString> picked = dialogs_.OpenFile(this, request)) KeepIdsFrom(*picked);
}

void TForm1::KeepIdsFrom(const QString& path) {
    ui->KeepIdsFrom->setText(path);
    // The end shows the file's name when the whole path does not fit.
    ui->KeepIdsFrom->setCursorPosition(static_cast<int>(path.size()));
    ui->KeepIdsFrom->setToolTip(path);
}

void TForm1::ShowConvertStatus(const QString& line) {
    // The label's name says what it is; screen readers read its whole text in its description.
    ui->ConvertStatus->Say(line);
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

void TForm1::CheckExportAt(const QString& exportPath) { ui->FindingsPage->Check(Utf8(exportPath), separators_); }

void TForm1::ShowConvertWarnings(const std::string& exportPath, const CheckReport& report) {
    // The file just written gets its warnings once the check of its export is in.
    if (convertWrote_.isEmpty() || exportPath != memoExport_) return;
    const std::size_t warnings = report.Warnings();
    ShowConvertStatus(WithKeptIds(QStringLiteral("%1, %2 %3")
                                      .arg(convertWrote_)
                                      .arg(warnings)
                                      .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"))));
    convertWrote_.clear();
}

void TForm1::ShowTagInMemo(std::size_t tag) {
    const std::string& checked = ui->FindingsPage->CheckedExport();
    if (memoExport_.empty() || memoExport_ != checked) return;
    const std::optional<TextSpan> lines = ui->Memo4->TagLinesOf(tag);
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

void TForm1::ReadDeviceClick() {
    if (IsReading()) return;
    std::optional<std::chrono::milliseconds> every;
    if (ui->RepeatBox->isChecked())
        every = std::chrono::milliseconds(std::lround(ui->RepeatInterval->value() * 1000.0));
    // With devices on the Plant page, the plant is what is read.
    std::vector<DeviceRow> plant = ui->PlantPage->Devices();
    if (!plant.empty()) {
        const std::string& list = ui->PlantPage->ListPath();
        ui->ReadingsPage->ReadPlant(std::move(plant), list.empty() ? std::string("the plant") : list, separators_,
                                    every);
        return;
    }
    const std::string exportPath = Utf8(ui->Edit1->text());
    if (exportPath.empty() || !IsExistingFile(exportPath)) {
        ui->ReadingsPage->Refuse(QStringLiteral("Pick the export (File to Import) first."));
        return;
    }
    ui->ReadingsPage->Read(exportPath, ui->Edit2->text(), Utf8(ui->Edit3->text()), separators_, every);
}

void TForm1::StopClick() { ui->ReadingsPage->Stop(); }

void TForm1::NameReadButton() {
    const int devices = ui->PlantPage->Plant().rowCount();
    QPushButton& read = *ui->ReadButton;
    if (devices == 0) {
        read.setText(QStringLiteral("&Read device"));
        read.setAccessibleName(QString());
        read.setToolTip(QString());
        return;
    }
    // The button keeps its place and size: the caption is short, its name and tooltip whole.
    read.setText(QStringLiteral("&Read plant (%1)").arg(devices));
    const QString whole =
        QStringLiteral("Read plant (%1)").arg(CountOf(static_cast<std::size_t>(devices), "device", "devices"));
    read.setAccessibleName(whole);
    read.setToolTip(
        whole +
        QStringLiteral(": every device of the Plant page, each at its own IP address; the boxes above are not used"));
}

void TForm1::ShowReadingButtons() {
    ui->ReadButton->setEnabled(!IsReading());
    ui->StopButton->setEnabled(IsReading());
}

const FindingsModel& TForm1::Findings() const { return ui->FindingsPage->Findings(); }

bool TForm1::IsChecking() const { return ui->FindingsPage->IsChecking(); }

void TForm1::SaveRecordClick() {
    const std::optional<QString> path =
        dialogs_.SaveFile(this, {QStringLiteral("Save record"),
                                 QDir::toNativeSeparators(ui->ReadingsPage->RecordPath()),
                                 {kRecordTypes},
                                 QStringLiteral("csv")});
    // Nor the export or the earlier import the window names now, which Convert reads.
    if (path) {
        ui->ReadingsPage->SaveRecord(
            *path, {{Utf8(ui->Edit1->text()), "the export"}, {Utf8(ui->KeepIdsFrom->text()), "the earlier import"}});
    }
}

void TForm1::OpenRecordClick() {
    const QFileInfo start(ui->ReadingsPage->RecordPath());
    const std::optional<QString> path = dialogs_.OpenFile(
        this, {QStringLiteral("Open record"), start.absolutePath(), {kRecordTypes, kAllFiles}, start.fileName()});
    if (path) ui->ReadingsPage->OpenRecord(*path);
}

const ReadingsModel& TForm1::Readings() const { return ui->ReadingsPage->Readings(); }

bool TForm1::IsReading() const { return ui->ReadingsPage->IsBusy(); }

QString TForm1::PlantFolder() const {
    const std::string place = ui->PlantPage->PlacePath();
    return place.empty() ? QString() : QFileInfo(QString::fromStdString(place)).absolutePath();
}

void TForm1::AddExportsClick() {
    const std::optional<QStringList> exports =
        dialogs_.OpenFiles(this, {QStringLiteral("Add exports"), PlantFolder(), {kExportTypes, kAllFiles}, {}});
    if (!exports) return;
    ui->PlantPage->AddExports(*exports, separators_);
}

void TForm1::OpenListClick() {
    const std::optional<QString> list =
        dialogs_.OpenFile(this, {QStringLiteral("Open list"), PlantFolder(), {kListTypes, kAllFiles}, {}});
    if (!list) return;
    ui->PlantPage->OpenList(Utf8(*list), separators_);
}

void TForm1::SaveListClick() {
    if (ui->PlantPage->RefuseEmpty(QStringLiteral("Nothing saved"))) return;
    QString start = QString::fromStdString(ui->PlantPage->ListPath());
    if (start.isEmpty()) start = QDir(PlantFolder()).filePath(QStringLiteral("plant.csv"));
    const std::optional<QString> list = dialogs_.SaveFile(
        this, {QStringLiteral("Save list"), QDir::toNativeSeparators(start), {kListTypes}, QStringLiteral("csv")});
    if (!list) return;
    ui->PlantPage->SaveList(Utf8(*list));
}

void TForm1::ConvertPlantClick() { ConvertPlantTo(ui->PlantPage->OutputPath(SystemClock())); }

void TForm1::SavePlantAsClick() {
    if (ui->PlantPage->RefuseEmpty(kNothingWritten)) return;
    const QString start = QString::fromStdString(ui->PlantPage->OutputPath(SystemClock()));
    const std::optional<QString> path = dialogs_.SaveFile(
        this, {QStringLiteral("Save as"), start, {QStringLiteral("Import files (*.JSON)")}, QStringLiteral("JSON")});
    if (!path) return;
    // The save dialog has asked before a file there is replaced.
    ConvertPlantTo(Utf8(*path), true);
}

void TForm1::ConvertPlantTo(const std::string& outputPath, bool replaceAsked) {
    const std::optional<PlantPage::Written> written = ui->PlantPage->Convert(
        outputPath, ui->KeepIdsFrom->text(), separators_,
        [this](const QString& question) { return dialogs_.Confirm(this, ApplicationTitle(), question); }, replaceAsked);
    if (!written) return;
    WindowReport report(*ui->Edit4, *ui->Memo4, [this](const QString& text) { ShowMessageBox(text); });
    report.ShowOutputFile(written->bytes);
    report.ShowPendingMemo();
    // The memo holds no single export's file now.
    memoExport_.clear();
    convertWrote_.clear();
    convertKept_.clear();
    ShowConvertStatus(written->said);
}

const PlantModel& TForm1::Plant() const { return ui->PlantPage->Plant(); }

bool TForm1::IsCheckingPlant() const { return ui->PlantPage->IsChecking(); }

void TForm1::UseIdSource(std::unique_ptr<IdSource> ids) { ui->PlantPage->UseIdSource(std::move(ids)); }

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layout_) layout_->Apply(event->size());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui->KeepIdsFrom && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            KeepIdsFrom(QString());
            return true;
        }
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto& drag = static_cast<QDropEvent&>(*event);
        if (drag.mimeData() != nullptr && drag.mimeData()->hasUrls()) {
            AnswerDrag(drag);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(*event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void TForm1::dropEvent(QDropEvent* event) { AnswerDrag(*event); }

void TForm1::AnswerDrag(QDropEvent& event) {
    const std::optional<QStringList> paths = AnswerFileDrag(event);
    if (!paths || event.type() != QEvent::Drop) return;
    if (paths->size() == 1) {
        TakeExportName(paths->front());
        return;
    }
    // Several exports are devices of a plant.
    ui->PlantPage->AddExports(*paths, separators_);
    ui->PageTabs->setCurrentWidget(ui->PlantPage);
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

void TForm1::ShowMessageBox(const QString& text) { dialogs_.ShowMessage(this, ApplicationTitle(), text); }

}  // namespace zorvan
