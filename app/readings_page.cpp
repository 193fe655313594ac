// The "Readings" page: reading every tag of a file or a plant from its devices, with a progress line.
#include "readings_page.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTime>

#include "platform/file_system.h"
#include "probe/commissioning_record.h"
#include "probe/device_address.h"
#include "ui_readings_page.h"

namespace zorvan {
namespace {

// Rows of the Readings table that its columns are fitted to.
constexpr int kRowsMeasured = 100;
// How often the reading's progress line is brought up to date.
constexpr int kStatusEveryMs = 100;
// The device's lines the status line shows at most.
constexpr qsizetype kDeviceLinesShown = 4;

/// The variables that made no tag, for the Readings line: the first few and how many more.
QString UnconvertedNote(const std::vector<std::string>& unconverted) {
    // At most three variable names are listed; the rest are counted. For example, five variables a
    // to e give "Not read: a; b; c; and 2 more (see Findings)." The "more" entry is joined with
    // the same "; " as the names. An empty list gives an empty string.
    constexpr std::size_t kNamed = 3;
    if (unconverted.empty()) return {};
    QStringList named;
    for (std::size_t i = 0; i < std::min(kNamed, unconverted.size()); ++i)
        named << QString::fromStdString(unconverted[i]);
    if (unconverted.size() > kNamed)
        named << QStringLiteral("and %1 more (see Findings)").arg(unconverted.size() - kNamed);
    return QStringLiteral("Not read: ") + named.join(QStringLiteral("; ")) + QStringLiteral(".");
}

/// How a row of a record names its tag in the status line.
QString TagNamed(const RecordRow& row) {
    // All three fields are filled by one multi-argument arg call, so a '%' inside a name is not
    // substituted again. trimmed() drops the leading space when the device is empty: device "",
    // tag "T1", reg "40001" gives "T1 (40001)".
    return QStringLiteral("%1 %2 (%3)")
        .arg(QString::fromStdString(row.device), QString::fromStdString(row.tag), QString::fromStdString(row.reg))
        .trimmed();
}

}  // namespace

// setupUi must run before anything touches ui_; the generated form object is owned by the page
// through the unique_ptr.
ReadingsPage::ReadingsPage(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::ReadingsPage>()) {
    ui_->setupUi(this);
    // The progress line follows the readings a few times a second, not at each one.
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusEveryMs);
    connect(&statusTimer_, &QTimer::timeout, this, &ReadingsPage::ShowState);
    // Loading runs off the window's thread; its Loaded signal is the only path into StartReading.
    connect(&load_, &ProbeSourceLoad::Loaded, this, &ReadingsPage::StartReading);
    connect(&read_, &DeviceRead::PassStarted, this, [this](int pass) {
        // The first pass has nothing to compare with. From the second pass on, the readings shown
        // become the previous ones before new ones arrive. The tag counter and the device lines
        // are reset so the status speaks only of this pass.
        if (pass > 1) readings_.BeginPass();
        pass_ = pass;
        tagsDone_ = 0;
        deviceNotes_.clear();
        ShowState();
    });
    connect(&read_, &DeviceRead::DeviceNote, this, [this](std::size_t device, const std::string& line) {
        // DeviceName gives an empty name for a device index the table does not have, so such a
        // line shows as "\"\": ...".
        deviceNotes_ << QStringLiteral("\"%1\": %2.").arg(readings_.DeviceName(device), QString::fromStdString(line));
        if (!statusTimer_.isActive()) statusTimer_.start();
    });
    connect(&read_, &DeviceRead::TagRead, this,
            [this](std::size_t device, std::size_t tag, const std::shared_ptr<const TagReading>& reading) {
                // The reading is shared with the table, not copied. It is dereferenced for
                // TagReadInPass, so the read must never send a null one.
                readings_.SetReading(device, tag, reading);
                emit TagReadInPass(device, tag, pass_, *reading);
                ++tagsDone_;
                if (!statusTimer_.isActive()) statusTimer_.start();
            });
    connect(&read_, &DeviceRead::PassFinished, this, [this](int pass, const ReadCounts& counts) {
        // The columns fit what the first pass read, and keep their width after.
        if (pass == 1) FitColumns();
        if (pass > 1) WidenValueAndStatus();
        passFinished_ = true;
        lastPass_ = counts;
        // Wall-clock time of the end of the pass, shown in the "Last pass finished at" part of the
        // status line.
        passFinishedAt_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        ShowState();
    });
    connect(&read_, &DeviceRead::Failed, this, [this](const QString& reason) {
        // Failure reasons pile up in notes_, separated by a space. They are replaced only when a
        // new load sets notes_ or a refusal clears it.
        notes_ += (notes_.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("The read failed: ") + reason +
                  QStringLiteral(".");
        ShowState();
    });
    connect(&read_, &DeviceRead::Finished, this, [this] {
        // BusyChanged lets listeners ask IsBusy again now that the read has ended.
        ShowState();
        emit BusyChanged();
    });
    connect(&readings_, &ReadingsModel::ConfirmationsChanged, this, [this] {
        // The prompt for initials is set first so that the ShowState right after it already shows
        // it.
        AskForInitialsOnce();
        ShowState();
    });
    // Runs on every keystroke; SetCheckedBy trims, so surrounding spaces never reach the ticks.
    connect(ui_->CheckedByBox, &QLineEdit::textChanged, this, &ReadingsPage::SetCheckedBy);
    connect(&read_, &DeviceRead::DeviceCounted, &devices_, &DeviceStripModel::Counted);
    ui_->ReadingsStatus->SetMaxLines(2);
    ui_->ReadingsStatus->Say(ui_->ReadingsStatus->text());
    // The device strip: a line per device, its columns fitting what they hold.
    QTableView& strip = *ui_->DeviceStrip;
    strip.setModel(&devices_);
    strip.verticalHeader()->hide();
    // Rows of the strip are the font's height plus 4 pixels; FitDeviceStrip sizes the strip from
    // this default.
    strip.verticalHeader()->setDefaultSectionSize(strip.fontMetrics().height() + 4);
    strip.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except State, which takes the width left over.
    strip.horizontalHeader()->setSectionResizeMode(DeviceStripModel::kState, QHeaderView::Stretch);
    // The state gives way to the counts; a cell cut shows its text whole in its tooltip.
    strip.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no devices yet, the strip is hidden, and it is never sized below one row.
    FitDeviceStrip();

    connect(&writing_, &TagWriting::Changed, this, [this] {
        // Whether writes are allowed is passed to the strip each time the writing state changes,
        // then the status line is rebuilt.
        devices_.SetWritesAllowed(writing_.Allowed());
        ShowState();
    });

    // The view shows the filter, not readings_ itself. Every row taken from the view must go
    // through mapToSource before it is given to readings_, or a sorted or filtered table would
    // point at the wrong tag.
    ui_->ReadingsTable->setModel(&shownReadings_);
    // File order until a column's header is clicked.
    ui_->ReadingsTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui_->ReadingsTable->setSortingEnabled(true);
    // The combo box's index is cast straight to ReadingsShown, so its items must stay in the
    // enum's order.
    connect(ui_->ShownBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { shownReadings_.SetShown(static_cast<ReadingsShown>(index)); });
    connect(ui_->SearchBox, &QLineEdit::textChanged, &shownReadings_, &ReadingsFilter::SetNameSearch);
    // This is connected after the filter's own slot, so the filter is already updated when
    // ShowState counts the rows shown for its "No tag shown matches" line.
    connect(ui_->SearchBox, &QLineEdit::textChanged, this, &ReadingsPage::ShowState);
    ui_->ReadingsTable->verticalHeader()->setDefaultSectionSize(ui_->ReadingsTable->fontMetrics().height() + 6);
    ui_->ReadingsTable->horizontalHeader()->setStretchLastSection(true);
    // A width the user gives a column stays, through every read, until the window closes.
    // The last column stretches to the table's width: only the others' sizes are the user's.
    connect(ui_->ReadingsTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int /*oldSize*/, int newSize) {
                // Resizes made by FitColumns or WidenValueAndStatus are ignored through
                // fittingColumns_, and so is the stretched last column. Widths are stored by
                // Column, not by section, so they follow their column when the Device column
                // appears or goes and the sections shift.
                if (fittingColumns_ || section == readings_.columnCount() - 1) return;
                userWidths_[static_cast<int>(readings_.ColumnAt(section))] = newSize;
            });
    // Columns fit the first rows' texts; measuring every row of a large plant takes long.
    ui_->ReadingsTable->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    // Tab moves on from the table as from every other control; the arrows move within it.
    ui_->ReadingsTable->setTabKeyNavigation(false);
    auto* copy = new QAction(QStringLiteral("Copy"), ui_->ReadingsTable);
    copy->setShortcut(QKeySequence::Copy);
    // The action is parented to the table and limited to it, so Ctrl+C copies rows only while the
    // table has focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ReadingsPage::CopySelected);
    ui_->ReadingsTable->addAction(copy);
    // From the value the field shows, the type, order and register that give it.
    auto* shouldRead = new QAction(QStringLiteral("It should read\u2026"), ui_->ReadingsTable);
    // Ctrl+E opens it from the keyboard; like Copy, it works only while the table has focus.
    shouldRead->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    shouldRead->setShortcutContext(Qt::WidgetShortcut);
    shouldRead->setObjectName(QStringLiteral("ShouldReadAction"));
    connect(shouldRead, &QAction::triggered, this, &ReadingsPage::AskShouldRead);
    ui_->ReadingsTable->addAction(shouldRead);
    // These make the menu until writes are allowed through a window; then the writes' menu holds them first.
    ui_->ReadingsTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Key presses on the table go through eventFilter first, which handles Space, F2 and typed
    // letters.
    ui_->ReadingsTable->installEventFilter(this);
    // A double click on any cell of a row opens its remark.
    ui_->ReadingsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui_->ReadingsTable, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { EditRemark(index, QString()); });
    connect(ui_->SaveRecordButton, &QPushButton::clicked, this, &ReadingsPage::SaveRecordAsked);
    connect(ui_->OpenRecordButton, &QPushButton::clicked, this, &ReadingsPage::OpenRecordAsked);
    // Ctrl+S and Ctrl+O while the page is in front.
    for (auto [keys, button] :
         {std::pair{QKeySequence::Save, ui_->SaveRecordButton}, std::pair{QKeySequence::Open, ui_->OpenRecordButton}}) {
        auto* shortcut = new QShortcut(keys, this);
        // animateClick shows the button pressed and then emits clicked, so the keys run the same
        // slot as a mouse click.
        connect(shortcut, &QShortcut::activated, button, &QPushButton::animateClick);
    }
}

ReadingsPage::~ReadingsPage() = default;

void ReadingsPage::AllowWritesThrough(WindowDialogs& dialogs) {
    // One menu: the table's own actions (Copy, It should read…), then the writes'.
    const QList<QAction*> own = ui_->ReadingsTable->actions();
    writing_.Attach(*ui_->ReadingsTable, dialogs, own);
}

// Only key presses on the table are handled here. Space with no modifier toggles ticks, F2 opens
// the remark, and a printable character without Ctrl, Alt or Meta starts a remark. Shift is
// allowed, so capitals work. Returning true keeps the key from the table; everything else goes on
// to QWidget.
bool ReadingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->ReadingsTable && event->type() == QEvent::KeyPress) {
        // Keys reach the table only while no editor is open: an open one takes them, spaces included.
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked off so that keypad keys count as plain keys.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            ToggleSelected();
            return true;
        }
        if (key->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) {
            EditRemark(ui_->ReadingsTable->currentIndex(), QString());
            return true;
        }
        // A letter typed on a row begins its remark, as in a spreadsheet.
        const QString typed = key->text();
        if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 && typed.size() == 1 &&
            typed.front().isPrint() && !typed.front().isSpace()) {
            // When EditRemark cannot open an editor, the letter goes on to the table as usual.
            if (EditRemark(ui_->ReadingsTable->currentIndex(), typed)) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The row stays the view's own, so it is paired with the Remark section in the filter model. The
// function gives false only when the index is invalid or no Remark column is shown; with no letter
// typed, the editor opens on the existing remark.
bool ReadingsPage::EditRemark(const QModelIndex& at, const QString& typed) {
    const int section = readings_.SectionOf(ReadingsModel::Column::Remark);
    if (!at.isValid() || section < 0) return false;
    const QModelIndex remark = shownReadings_.index(at.row(), section);
    QTableView& table = *ui_->ReadingsTable;
    // The current index moves to the Remark cell before edit, so the editor opens on the cell the
    // keyboard is on.
    table.setCurrentIndex(remark);
    table.edit(remark);
    if (typed.isEmpty()) return true;
    // The letter that opened the editor is its first.
    if (auto* editor = qobject_cast<QLineEdit*>(table.indexWidget(remark) != nullptr ? table.indexWidget(remark)
                                                                                     : QApplication::focusWidget())) {
        editor->setText(typed);
    }
    return true;
}

// selectedRows lists only rows selected whole; a selection of single cells falls back to the
// current row. When every row is ticked the ticks are taken away, and otherwise all are ticked.
// For example, three rows with two ticked end with all three ticked. all_of is true for no rows,
// so an empty list asks to untick nothing.
void ReadingsPage::ToggleSelected() {
    std::vector<int> rows;
    for (const QModelIndex& index : ui_->ReadingsTable->selectionModel()->selectedRows())
        rows.push_back(shownReadings_.mapToSource(index).row());
    if (rows.empty() && ui_->ReadingsTable->currentIndex().isValid())
        rows.push_back(shownReadings_.mapToSource(ui_->ReadingsTable->currentIndex()).row());
    const bool allChecked = std::all_of(rows.begin(), rows.end(), [this](int row) { return readings_.Checked(row); });
    readings_.SetChecked(rows, !allChecked);
}

void ReadingsPage::AskForInitialsOnce() {
    // The prompt appears at most once per read and never once initials are given. StartReading
    // resets the flag, and loading a record or moving a renamed device's ticks sets it for the
    // time of their changes.
    if (askedForInitials_ || !checkedBy_.isEmpty()) return;
    // A linear scan that stops at the first ticked row.
    for (int row = 0; row < readings_.rowCount(); ++row) {
        if (!readings_.Checked(row)) continue;
        askedForInitials_ = true;
        recordSaid_ = QStringLiteral(
            "Who checks? Type your initials in Checked by; ticks made without them are stored with none.");
        return;
    }
}

void ReadingsPage::SetCheckedBy(const QString& initials) {
    checkedBy_ = initials.trimmed();
    readings_.SetCheckedBy(checkedBy_);
}

// The unit id fixed when the read started, not what the box shows now.
std::optional<std::uint8_t> ReadingsPage::UnitIdAsked() const { return unitIdRead_; }

void ReadingsPage::AskShouldRead() {
    const QModelIndex current = ui_->ReadingsTable->currentIndex();
    if (!current.isValid()) return;
    // TagAt gives nullopt for a row the table does not have, and then nothing is asked.
    if (const auto tag = readings_.TagAt(shownReadings_.mapToSource(current).row()))
        emit ShouldReadAsked(tag->first, tag->second);
}

ReaderFactory ReadingsPage::Readers() const {
    // Readers built with the timeout the box shows at this call.
    return ModbusTcpReaders(std::chrono::milliseconds(ui_->TimeoutBox->value()));
}

// The record sits beside the source file. For example, "/plant/line1.export.csv" has the complete
// base name "line1.export" and gives "/plant/line1.export-record.csv". Without a source the result
// is a bare "record.csv".
QString ReadingsPage::RecordPath() const {
    if (sourcePath_.isEmpty()) return QStringLiteral("record.csv");
    const QFileInfo source(sourcePath_);
    return source.dir().filePath(source.completeBaseName() + QStringLiteral("-record.csv"));
}

void ReadingsPage::SaveRecord(const QString& chosen, const std::vector<RecordInput>& otherInputs) {
    if (readings_.rowCount() == 0) {
        recordSaid_ = QStringLiteral("Nothing saved: read the tags first.");
        ShowState();
        return;
    }
    const RecordFiles files = RecordFilesOf(chosen.toStdString());
    const QString csvName = QFileInfo(QString::fromStdString(files.csv)).fileName();
    const QString htmlName = QFileInfo(QString::fromStdString(files.html)).fileName();
    // The read's own inputs plus any others given with a path; neither record file may replace one
    // of them.
    std::vector<RecordInput> inputs = readInputs_;
    for (const RecordInput& input : otherInputs) {
        if (!input.path.empty()) inputs.push_back(input);
    }
    // Both paths are checked before anything is written, so a refusal leaves neither file touched.
    for (const std::string& path : {files.csv, files.html}) {
        if (const auto why = RecordReplacesInput(path, inputs)) {
            recordSaid_ = QStringLiteral("Record not saved: %1: %2.")
                              .arg(QFileInfo(QString::fromStdString(path)).fileName(), QString::fromStdString(*why));
            ShowState();
            return;
        }
    }
    const std::vector<RecordRow> rows = readings_.Record(UnitIdAsked());
    // The header holds the source's file name, the time to the minute, the program's name with
    // ZORVAN_VERSION, and the checked line.
    const RecordHeader header{QFileInfo(sourcePath_).fileName().toStdString(),
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString(),
                              std::string("ZorvanConvert ") + ZORVAN_VERSION, readings_.CheckedLine().toStdString()};
    // Each file says for itself whether it is in place: a failed flush of the folder leaves it written.
    const auto write = [](const std::string& path, const std::string& bytes) -> QString {
        try {
            WriteRecordFile(path, bytes);
        } catch (const std::system_error& failure) {
            if (failure.code().category() != FolderFlushCategory()) return QString::fromUtf8(failure.what());
        } catch (const std::exception& failure) {
            return QString::fromUtf8(failure.what());
        }
        return {};
    };
    const QString csvFailed = write(files.csv, RecordCsv(rows));
    // The printable page is written only after the CSV succeeds, so a failed CSV never leaves a
    // lone HTML file.
    const QString htmlFailed = csvFailed.isEmpty() ? write(files.html, RecordHtml(header, rows)) : QString();
    if (!csvFailed.isEmpty()) {
        recordSaid_ = QStringLiteral("Record not saved: %1: %2").arg(csvName, csvFailed);
    } else if (!htmlFailed.isEmpty()) {
        recordSaid_ =
            QStringLiteral("Saved %1; the printable page %2 not saved: %3").arg(csvName, htmlName, htmlFailed);
    } else {
        recordSaid_ = QStringLiteral("Saved %1 and %2.").arg(csvName, htmlName);
    }
    ShowState();
}

// A failed read or parse leaves the table as it was, and the reason goes to the status line.
void ReadingsPage::OpenRecord(const QString& csvPath) {
    const QString name = QFileInfo(csvPath).fileName();
    try {
        const std::vector<RecordRow> record = ParseRecordCsv(ReadRegularFile(csvPath.toStdString()));
        // Ticks taken from a file were made by whoever made them, not asked for here.
        const bool asked = std::exchange(askedForInitials_, true);
        const ReadingsModel::RecordTaken taken = readings_.TakeRecord(record);
        askedForInitials_ = asked;
        recordSaid_ = QStringLiteral("Opened %1.").arg(name);
        // For example: "Opened a-record.csv. The file's later tick kept for P1 T3 (40007)."
        if (!taken.fromFile.isEmpty()) {
            recordSaid_ +=
                QStringLiteral(" The file's later tick kept for %1.").arg(taken.fromFile.join(QStringLiteral("; ")));
        }
        if (!taken.fromTable.isEmpty()) {
            recordSaid_ +=
                QStringLiteral(" The table's later tick kept for %1.").arg(taken.fromTable.join(QStringLiteral("; ")));
        }
        if (!taken.missing.empty()) {
            QStringList named;
            for (const RecordRow& row : taken.missing) named << TagNamed(row);
            recordSaid_ += QStringLiteral(" Not in this read: %1.").arg(named.join(QStringLiteral("; ")));
        }
    } catch (const std::exception& failure) {
        recordSaid_ = QStringLiteral("%1 not opened: %2").arg(name, QString::fromUtf8(failure.what()));
    }
    ShowState();
}

void ReadingsPage::Read(const std::string& path, const QString& address, const std::string& deviceName,
                        const Separators& separators, std::optional<std::chrono::milliseconds> repeatEvery) {
    // A new read is ignored while a load or a read is running.
    if (IsBusy()) return;
    address_ = address;
    repeatEvery_ = repeatEvery;
    // The export is the read's only input, so SaveRecord refuses to write a record over it.
    readInputs_ = {{path, "the export"}};
    // Loading and converting a large export takes a while: off the window's thread.
    load_.Start(path, address.toStdString(), deviceName, separators);
    ui_->ReadingsStatus->Say(
        QStringLiteral("Loading %1\u2026").arg(QFileInfo(QString::fromStdString(path)).fileName()));
    emit BusyChanged();
}

void ReadingsPage::ReadPlant(std::vector<DeviceRow> rows, const std::string& listName, const Separators& separators,
                             std::optional<std::chrono::milliseconds> repeatEvery) {
    if (IsBusy()) return;
    // A plant's devices each have their own address, so the typed address is cleared.
    address_.clear();
    repeatEvery_ = repeatEvery;
    readInputs_ = {{listName, "the device list"}};
    for (const DeviceRow& row : rows) readInputs_.push_back({row.exportPath, "an export of the plant"});
    // The count is taken before the rows are moved into the load.
    const std::size_t devices = rows.size();
    load_.StartPlant(std::move(rows), listName, separators);
    ui_->ReadingsStatus->Say(QStringLiteral("Loading the plant's %1 exports\u2026").arg(devices));
    emit BusyChanged();
}

void ReadingsPage::Stop() {
    // While the load is still running, no read has begun: the load is abandoned and there is
    // nothing else to stop.
    if (load_.IsBusy()) {
        load_.Abandon();
        ui_->ReadingsStatus->Say(QStringLiteral("Stopped before the read began."));
        emit BusyChanged();
        return;
    }
    // Each device keeps its counts, and each tag its last reading.
    if (read_.IsRunning()) devices_.Stopped();
    read_.Stop();
    // The allowance to write ends with the read.
    writing_.Reset(unitIdRead_, std::chrono::milliseconds(ui_->TimeoutBox->value()));
    ShowState();
}

void ReadingsPage::FocusTable() {
    // ShortcutFocusReason is passed as the reason for the focus, and the first cell becomes
    // current when none is.
    ui_->ReadingsTable->setFocus(Qt::ShortcutFocusReason);
    if (!ui_->ReadingsTable->currentIndex().isValid() && shownReadings_.rowCount() > 0)
        ui_->ReadingsTable->setCurrentIndex(shownReadings_.index(0, 0));
}

// fittingColumns_ is raised so that the sectionResized handler does not take these sizes for the
// user's.
void ReadingsPage::FitColumns() {
    QTableView& table = *ui_->ReadingsTable;
    QHeaderView& header = *table.horizontalHeader();
    fittingColumns_ = true;
    table.resizeColumnsToContents();
    // Past the table's width, the columns of free text give room first: Remark, then Note.
    int over = header.length() - table.viewport()->width();
    const int least = table.fontMetrics().horizontalAdvance(QStringLiteral("Remark")) + 16;
    for (const ReadingsModel::Column column : {ReadingsModel::Column::Remark, ReadingsModel::Column::Note}) {
        if (over <= 0) break;
        const int section = readings_.SectionOf(column);
        if (section < 0) continue;
        const int gives = std::min(over, std::max(0, header.sectionSize(section) - least));
        header.resizeSection(section, header.sectionSize(section) - gives);
        over -= gives;
    }
    // What the user sized keeps its width, through new reads and their new tables.
    for (int section = 0; section < readings_.columnCount() - 1; ++section) {
        const auto width = userWidths_.find(static_cast<int>(readings_.ColumnAt(section)));
        if (width != userWidths_.end()) header.resizeSection(section, width->second);
    }
    fittingColumns_ = false;
}

// Columns the user sized are skipped. The first kRowsMeasured rows the view shows are measured in
// bold, and a column only ever grows.
void ReadingsPage::WidenValueAndStatus() {
    QTableView& table = *ui_->ReadingsTable;
    fittingColumns_ = true;
    for (const ReadingsModel::Column column : {ReadingsModel::Column::Value, ReadingsModel::Column::Status}) {
        const int section = readings_.SectionOf(column);
        if (section < 0 || userWidths_.contains(static_cast<int>(column))) continue;
        // A value that changed is bold, and may be longer than the first pass's.
        QFont bold = table.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        int wanted = 0;
        for (int row = 0; row < std::min(shownReadings_.rowCount(), kRowsMeasured); ++row) {
            wanted = std::max(wanted, metrics.horizontalAdvance(shownReadings_.index(row, section).data().toString()));
        }
        // The focus frame's margin on both sides plus 8 pixels, so the measured text is not cut.
        wanted += 2 * table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 8;
        if (wanted > table.horizontalHeader()->sectionSize(section))
            table.horizontalHeader()->resizeSection(section, wanted);
    }
    fittingColumns_ = false;
}

void ReadingsPage::FitDeviceStrip() {
    constexpr int kRowsShown = 3;
    QTableView& strip = *ui_->DeviceStrip;
    // One to three rows tall: for example, five devices give a three-row strip that scrolls. The
    // strip is hidden when there is no device.
    const int rows = std::clamp(devices_.rowCount(), 1, kRowsShown);
    const int height = strip.horizontalHeader()->sizeHint().height() +
                       rows * strip.verticalHeader()->defaultSectionSize() + 2 * strip.frameWidth();
    strip.setFixedHeight(height);
    strip.setVisible(devices_.rowCount() > 0);
}

// The table is emptied along with the notes and the pass state, so the status line shows only
// `why`.
void ReadingsPage::Refuse(const QString& why) {
    readings_.Clear();
    notes_.clear();
    deviceNotes_.clear();
    passFinished_ = false;
    stale_ = false;
    ui_->ReadingsStatus->Say(why);
}

void ReadingsPage::MarkStale() {
    // The stale line is set once and only over a table that has rows; the next StartReading clears
    // it.
    if (readings_.rowCount() == 0 || stale_) return;
    stale_ = true;
    ShowState();
}

std::optional<std::vector<ScadaDevice>> ReadingsPage::DevicesToRead(LoadedProbeSource& loaded) {
    // The lambda shows the reason and gives std::nullopt, which becomes an empty optional at each
    // return.
    const auto refuse = [this](const QString& why) {
        Refuse(why);
        return std::nullopt;
    };
    if (!loaded.source) return refuse(loaded.failure);
    ProbeSource& source = *loaded.source;
    // The source path is kept even when the address is then refused.
    sourcePath_ = QString::fromStdString(loaded.path);
    exportRead_.reset();
    // exportRead_ is set only for a single export that is not an import file.
    if (!loaded.plant && !source.importFile) exportRead_ = loaded.path;
    readFrom_ = QStringLiteral("%1, %2, %3")
                    .arg(source.importFile ? QStringLiteral("each device's address") : address_,
                         QFileInfo(QString::fromStdString(loaded.path)).fileName(),
                         QTime::currentTime().toString(QStringLiteral("HH:mm")));
    // An import file carries each device's address, so the typed address is checked only for a
    // plain export: it must be present and be ip or ip:port.
    if (!source.importFile) {
        if (address_.isEmpty()) return refuse(QStringLiteral("Type the device's IP address (ip or ip:port) first."));
        if (!ParseDeviceAddress(address_.toStdString())) {
            return refuse(QStringLiteral("The IP address \"%1\" is not ip or ip:port with a port from 1 to 65535.")
                              .arg(address_));
        }
    }
    // A plant's devices are at their rows' addresses, already ModbusTCP targets.
    ReadTargets targets = ModbusTcpTargets(std::move(source.devices), loaded.plant);
    QStringList notes;
    if (!source.unconvertedVariables.empty()) notes << UnconvertedNote(source.unconvertedVariables);
    for (const auto& note : targets.notes) notes << QString::fromStdString(note) + QStringLiteral(".");
    const bool anyTag = std::any_of(targets.devices.begin(), targets.devices.end(),
                                    [](const ScadaDevice& d) { return !d.tags.empty(); });
    if (!anyTag)
        return refuse(
            QStringList{QStringLiteral("No tags to read."), notes.join(QStringLiteral(" "))}.join(' ').trimmed());
    notes_ = notes.join(QStringLiteral(" "));
    return std::move(targets.devices);
}

// A refused load still emits BusyChanged, since the load has ended. The steps run in order: the
// shared list goes to the table and its columns are fitted before anything is read, the strip
// starts, and recordSaid_ is cleared before TakeOverRenamedDevice so that its message stays.
void ReadingsPage::StartReading(LoadedProbeSource& loaded) {
    auto devices = DevicesToRead(loaded);
    if (!devices) {
        emit BusyChanged();
        return;
    }
    stale_ = false;
    askedForInitials_ = false;
    // The table and the read share the one list of a plant's tags.
    const auto shared = std::make_shared<const std::vector<ScadaDevice>>(std::move(*devices));
    readings_.ShowTags(shared);
    FitColumns();
    std::vector<std::pair<QString, QString>> named;
    for (const ScadaDevice& device : *shared) {
        named.emplace_back(QString::fromStdString(device.name.value_or("")),
                           QString::fromStdString(device.address.value_or("")));
    }
    devices_.Begin(std::move(named));
    FitDeviceStrip();
    recordSaid_.clear();
    TakeOverRenamedDevice(loaded, *shared);
    pass_ = 0;
    passFinished_ = false;
    std::optional<std::uint8_t> unitId;
    // A negative box value means no unit id is asked, so each device's own is used.
    if (ui_->UnitBox->value() >= 0) unitId = static_cast<std::uint8_t>(ui_->UnitBox->value());
    unitIdRead_ = unitId;
    writing_.Reset(unitId, std::chrono::milliseconds(ui_->TimeoutBox->value()));
    read_.Start(shared, ModbusTcpReaders(std::chrono::milliseconds(ui_->TimeoutBox->value())), repeatEvery_, unitId);
    emit ReadStarted();
    emit BusyChanged();
    ShowState();
}

// Ticks move only for a single device that is not part of a plant. The previous read must be of
// the same source path at the same address under another name. For example, "Pump A" read again
// from the same export at the same address as "Pump 1" hands its ticks to "Pump 1". A plant or a
// read of several devices remembers no device.
void ReadingsPage::TakeOverRenamedDevice(const LoadedProbeSource& loaded, const std::vector<ScadaDevice>& devices) {
    std::optional<RecordRow> now;
    if (!loaded.plant && devices.size() == 1) {
        now = RecordRow{};
        now->device = devices.front().name.value_or("");
        now->address = devices.front().address.value_or("");
    }
    if (now && deviceRead_ && deviceReadFrom_ == sourcePath_ && deviceRead_->address == now->address &&
        deviceRead_->device != now->device) {
        // As in OpenRecord, the flag is set so that the moved ticks bring no prompt for initials.
        const bool asked = std::exchange(askedForInitials_, true);
        const std::size_t moved = readings_.TakeOverDevice(*deviceRead_, *now);
        askedForInitials_ = asked;
        if (moved > 0) {
            recordSaid_ = QStringLiteral("The ticks and remarks of %1 tags of \"%2\" go with the device, now \"%3\".")
                              .arg(moved)
                              .arg(QString::fromStdString(deviceRead_->device), QString::fromStdString(now->device));
        }
    }
    deviceRead_ = now;
    deviceReadFrom_ = sourcePath_;
}

// The line is built in this order: the last pass, then progress ahead of it while a read runs, the
// checked count, silent devices, up to kDeviceLinesShown device lines, the notes, what the record
// did, and the writes. The stale text and then the no-match text go in front.
void ReadingsPage::ShowState() {
    const std::size_t tags = static_cast<std::size_t>(readings_.rowCount());
    QString line;
    if (passFinished_) {
        line = QStringLiteral("Last pass finished at %1: %2.")
                   .arg(passFinishedAt_, QString::fromStdString(ReadCountsLine(lastPass_)));
    }
    // pass_ is 0 until the first PassStarted, so no progress shows before it. For example: "Pass
    // 2: 340 of 1000 tags… Last pass finished at 14:02:11: ...".
    if (read_.IsRunning() && pass_ > 0) {
        const QString progress = QStringLiteral("Pass %1: %2 of %3 tags").arg(pass_).arg(tagsDone_).arg(tags);
        line = line.isEmpty() ? progress + QStringLiteral("\u2026") : progress + QStringLiteral("\u2026 ") + line;
    }
    if (tags > 0) line += QStringLiteral(" ") + readings_.CheckedLine() + QStringLiteral(".");
    for (const auto& [device, since] : readings_.SilentDevices()) {
        line += QStringLiteral(" \"%1\": no answer since %2.").arg(device, since);
    }
    // A device with a gap in every hundred has a line per group: the first
    // few say what is wrong, and each row's note says it for its own group.
    if (!deviceNotes_.isEmpty()) line += QStringLiteral(" ") + deviceNotes_.mid(0, kDeviceLinesShown).join(' ');
    if (deviceNotes_.size() > kDeviceLinesShown) {
        line += QStringLiteral(" And %1 more such lines: each row's note has its own.")
                    .arg(deviceNotes_.size() - kDeviceLinesShown);
    }
    if (!notes_.isEmpty()) line += QStringLiteral(" ") + notes_;
    if (!recordSaid_.isEmpty()) line += QStringLiteral(" ") + recordSaid_;
    if (const QString writes = writing_.StatusText(); !writes.isEmpty()) line += QStringLiteral(" ") + writes;
    if (stale_) {
        QString owner;
        if (deviceRead_ && readings_.ConfirmedOf(*deviceRead_) > 0) {
            owner = QStringLiteral(
                        "The ticks belong to the tags of \"%1\" at %2; a read of this export at that address "
                        "under another device name takes them over. ")
                        .arg(QString::fromStdString(deviceRead_->device), QString::fromStdString(deviceRead_->address));
        }
        line =
            QStringLiteral("Read from %1; the boxes now name another export, address or device name. ").arg(readFrom_) +
            owner + line;
    }
    const QString search = ui_->SearchBox->text().trimmed();
    // The no-match text shows only when a search hides every row of a table that has rows.
    if (!search.isEmpty() && tags > 0 && shownReadings_.rowCount() == 0)
        line = QStringLiteral("No tag shown matches \"%1\" by name or register. ").arg(search) + line;
    ui_->ReadingsStatus->Say(line.trimmed());
}

void ReadingsPage::CopySelected() {
    // Single cells count too: RowsText takes their rows from any column, in file order, whatever
    // the sorting or the order of selection.
    const QModelIndexList selected = ui_->ReadingsTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    QModelIndexList rows;
    for (const QModelIndex& index : selected) rows << shownReadings_.mapToSource(index);
    QGuiApplication::clipboard()->setText(readings_.RowsText(rows));
}

}  // namespace zorvan
