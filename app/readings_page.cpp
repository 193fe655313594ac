// The "Readings" page: reading every tag of a file or a plant from its devices, with a progress line.
#include "readings_page.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QAction>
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
#include <QSpinBox>
#include <QStringList>
#include <QTableView>
#include <QTime>

#include "platform/file_system.h"
#include "probe/commissioning_record.h"
#include "probe/device_address.h"

namespace zorvan {
namespace {

// Rows of the Readings table that its columns are fitted to.
constexpr int kRowsMeasured = 100;
// How often the reading's progress line is brought up to date.
constexpr int kStatusEveryMs = 100;

/// The variables that made no tag, for the Readings line: the first few and how many more.
QString UnconvertedNote(const std::vector<std::string>& unconverted) {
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
    return QStringLiteral("%1 %2 (%3)")
        .arg(QString::fromStdString(row.device), QString::fromStdString(row.tag), QString::fromStdString(row.reg))
        .trimmed();
}

}  // namespace

ReadingsPage::ReadingsPage(QWidget* parent) : QWidget(parent) {
    // The progress line follows the readings a few times a second, not at each one.
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusEveryMs);
    connect(&statusTimer_, &QTimer::timeout, this, &ReadingsPage::ShowState);
    connect(&load_, &ProbeSourceLoad::Loaded, this, &ReadingsPage::StartReading);
    connect(&read_, &DeviceRead::PassStarted, this, [this](int pass) {
        if (pass > 1) readings_.BeginPass();
        pass_ = pass;
        tagsDone_ = 0;
        ShowState();
    });
    connect(&read_, &DeviceRead::TagRead, this, [this](std::size_t device, std::size_t tag, const TagReading& reading) {
        readings_.SetReading(device, tag, reading);
        ++tagsDone_;
        if (!statusTimer_.isActive()) statusTimer_.start();
    });
    connect(&read_, &DeviceRead::PassFinished, this, [this](int pass, const ReadCounts& counts) {
        // The columns fit what the first pass read, and keep their width after.
        if (pass == 1 && table_ != nullptr) table_->resizeColumnsToContents();
        passFinished_ = true;
        lastPass_ = counts;
        passFinishedAt_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        ShowState();
    });
    connect(&read_, &DeviceRead::Failed, this, [this](const QString& reason) {
        notes_ += (notes_.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("The read failed: ") + reason +
                  QStringLiteral(".");
        ShowState();
    });
    connect(&read_, &DeviceRead::Finished, this, [this] {
        ShowState();
        emit BusyChanged();
    });
    connect(&readings_, &ReadingsModel::ConfirmationsChanged, this, [this] {
        AskForInitialsOnce();
        ShowState();
    });
}

void ReadingsPage::Attach(QLabel& status, QTableView& table, QSpinBox& unitId, QSpinBox& timeout, QComboBox& shown,
                          QLineEdit& search) {
    status_ = &status;
    table_ = &table;
    unitId_ = &unitId;
    timeout_ = &timeout;
    table_->setModel(&shownReadings_);
    // File order until a column's header is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    connect(&shown, &QComboBox::currentIndexChanged, this,
            [this](int index) { shownReadings_.SetShown(static_cast<ReadingsShown>(index)); });
    connect(&search, &QLineEdit::textChanged, &shownReadings_, &ReadingsFilter::SetNameSearch);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the first rows' texts; measuring every row of a large plant takes long.
    table_->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    // Tab moves on from the table as from every other control; the arrows move within it.
    table_->setTabKeyNavigation(false);
    auto* copy = new QAction(table_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ReadingsPage::CopySelected);
    table_->addAction(copy);
    table_->installEventFilter(this);
}

bool ReadingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReadingsPage::ToggleSelected() {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(shownReadings_.mapToSource(index).row());
    if (rows.empty() && table_->currentIndex().isValid())
        rows.push_back(shownReadings_.mapToSource(table_->currentIndex()).row());
    const bool allChecked = std::all_of(rows.begin(), rows.end(), [this](int row) { return readings_.Checked(row); });
    readings_.SetChecked(rows, !allChecked);
}

void ReadingsPage::AskForInitialsOnce() {
    if (askedForInitials_ || !checkedBy_.isEmpty()) return;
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

std::optional<std::uint8_t> ReadingsPage::UnitIdAsked() const { return unitIdRead_; }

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
    std::vector<RecordInput> inputs = readInputs_;
    for (const RecordInput& input : otherInputs) {
        if (!input.path.empty()) inputs.push_back(input);
    }
    for (const std::string& path : {files.csv, files.html}) {
        if (const auto why = RecordReplacesInput(path, inputs)) {
            recordSaid_ = QStringLiteral("Record not saved: %1: %2.")
                              .arg(QFileInfo(QString::fromStdString(path)).fileName(), QString::fromStdString(*why));
            ShowState();
            return;
        }
    }
    const std::vector<RecordRow> rows = readings_.Record(UnitIdAsked());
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

void ReadingsPage::OpenRecord(const QString& csvPath) {
    const QString name = QFileInfo(csvPath).fileName();
    try {
        const std::vector<RecordRow> record = ParseRecordCsv(ReadRegularFile(csvPath.toStdString()));
        // Ticks taken from a file were made by whoever made them, not asked for here.
        const bool asked = std::exchange(askedForInitials_, true);
        const ReadingsModel::RecordTaken taken = readings_.TakeRecord(record);
        askedForInitials_ = asked;
        recordSaid_ = QStringLiteral("Opened %1.").arg(name);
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
    if (IsBusy()) return;
    address_ = address;
    repeatEvery_ = repeatEvery;
    readInputs_ = {{path, "the export"}};
    // Loading and converting a large export takes a while: off the window's thread.
    load_.Start(path, address.toStdString(), deviceName, separators);
    status_->setText(QStringLiteral("Loading %1\u2026").arg(QFileInfo(QString::fromStdString(path)).fileName()));
    emit BusyChanged();
}

void ReadingsPage::ReadPlant(std::vector<DeviceRow> rows, const std::string& listName, const Separators& separators,
                             std::optional<std::chrono::milliseconds> repeatEvery) {
    if (IsBusy()) return;
    address_.clear();
    repeatEvery_ = repeatEvery;
    readInputs_ = {{listName, "the device list"}};
    for (const DeviceRow& row : rows) readInputs_.push_back({row.exportPath, "an export of the plant"});
    const std::size_t devices = rows.size();
    load_.StartPlant(std::move(rows), listName, separators);
    status_->setText(QStringLiteral("Loading the plant's %1 exports\u2026").arg(devices));
    emit BusyChanged();
}

void ReadingsPage::Stop() {
    if (load_.IsBusy()) {
        load_.Abandon();
        status_->setText(QStringLiteral("Stopped before the read began."));
        emit BusyChanged();
        return;
    }
    read_.Stop();
    ShowState();
}

void ReadingsPage::Refuse(const QString& why) {
    readings_.Clear();
    notes_.clear();
    passFinished_ = false;
    stale_ = false;
    status_->setText(why);
}

void ReadingsPage::MarkStale() {
    if (readings_.rowCount() == 0 || stale_) return;
    stale_ = true;
    ShowState();
}

std::optional<std::vector<ScadaDevice>> ReadingsPage::DevicesToRead(LoadedProbeSource& loaded) {
    const auto refuse = [this](const QString& why) {
        Refuse(why);
        return std::nullopt;
    };
    if (!loaded.source) return refuse(loaded.failure);
    ProbeSource& source = *loaded.source;
    sourcePath_ = QString::fromStdString(loaded.path);
    readFrom_ = QStringLiteral("%1, %2, %3")
                    .arg(source.importFile ? QStringLiteral("each device's address") : address_,
                         QFileInfo(QString::fromStdString(loaded.path)).fileName(),
                         QTime::currentTime().toString(QStringLiteral("HH:mm")));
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
    recordSaid_.clear();
    TakeOverRenamedDevice(loaded, *shared);
    table_->resizeColumnsToContents();
    pass_ = 0;
    passFinished_ = false;
    std::optional<std::uint8_t> unitId;
    if (unitId_->value() >= 0) unitId = static_cast<std::uint8_t>(unitId_->value());
    unitIdRead_ = unitId;
    read_.Start(shared, ModbusTcpReaders(std::chrono::milliseconds(timeout_->value())), repeatEvery_, unitId);
    emit ReadStarted();
    emit BusyChanged();
    ShowState();
}

void ReadingsPage::TakeOverRenamedDevice(const LoadedProbeSource& loaded, const std::vector<ScadaDevice>& devices) {
    std::optional<RecordRow> now;
    if (!loaded.plant && devices.size() == 1) {
        now = RecordRow{};
        now->device = devices.front().name.value_or("");
        now->address = devices.front().address.value_or("");
    }
    if (now && deviceRead_ && deviceReadFrom_ == sourcePath_ && deviceRead_->address == now->address &&
        deviceRead_->device != now->device) {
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

void ReadingsPage::ShowState() {
    const std::size_t tags = static_cast<std::size_t>(readings_.rowCount());
    QString line;
    if (passFinished_) {
        line = QStringLiteral("Last pass finished at %1: %2.")
                   .arg(passFinishedAt_, QString::fromStdString(ReadCountsLine(lastPass_)));
    }
    if (read_.IsRunning() && pass_ > 0) {
        const QString progress = QStringLiteral("Pass %1: %2 of %3 tags").arg(pass_).arg(tagsDone_).arg(tags);
        line = line.isEmpty() ? progress + QStringLiteral("\u2026") : progress + QStringLiteral("\u2026 ") + line;
    }
    if (tags > 0) line += QStringLiteral(" ") + readings_.CheckedLine() + QStringLiteral(".");
    for (const auto& [device, since] : readings_.SilentDevices()) {
        line += QStringLiteral(" \"%1\": no answer since %2.").arg(device, since);
    }
    if (!notes_.isEmpty()) line += QStringLiteral(" ") + notes_;
    if (!recordSaid_.isEmpty()) line += QStringLiteral(" ") + recordSaid_;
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
    status_->setText(line.trimmed());
}

void ReadingsPage::CopySelected() {
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    QModelIndexList rows;
    for (const QModelIndex& index : selected) rows << shownReadings_.mapToSource(index);
    QGuiApplication::clipboard()->setText(readings_.RowsText(rows));
}

}  // namespace zorvan
