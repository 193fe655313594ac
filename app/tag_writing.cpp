// Writing a reading's tag off the window's thread, once its device is allowed.
#include "tag_writing.h"

#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStringList>
#include <QTableView>

#include "probe/device_probe.h"
#include "scada/scada_write.h"

namespace zorvan {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TagWriting::TagWriting(ReadingsModel& readings, ReadingsFilter& shown, QObject* parent)
    : QObject(parent), readings_(readings), shown_(shown) {}

TagWriting::~TagWriting() {
    // Setting stop_ lets a write under way end early through the stop callback it was given; the
    // join keeps the worker from outliving this object.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

// Attach must come before the other calls, which check table_, dialogs_ or allow_; the actions are
// children of the table, and only write_ is added to it, so its shortcut works while the table has
// focus.
void TagWriting::Attach(QTableView& table, WindowDialogs& dialogs, const QList<QAction*>& before) {
    table_ = &table;
    dialogs_ = &dialogs;
    allow_ = new QAction(QStringLiteral("Allow writes"), table_);
    allow_->setObjectName(QStringLiteral("AllowWritesAction"));
    allow_->setCheckable(true);
    write_ = new QAction(QStringLiteral("&Write value\u2026"), table_);
    write_->setObjectName(QStringLiteral("WriteValueAction"));
    write_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    write_->setShortcutContext(Qt::WidgetShortcut);
    restore_ = new QAction(QStringLiteral("&Restore"), table_);
    restore_->setObjectName(QStringLiteral("RestoreAction"));
    table_->addAction(write_);
    connect(allow_, &QAction::triggered, this, &TagWriting::AllowToggled);
    connect(write_, &QAction::triggered, this, &TagWriting::WriteValue);
    connect(restore_, &QAction::triggered, this, &TagWriting::RestoreValue);
    // The actions follow the current row, whichever device it belongs to.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(&readings_, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions in `before` head the context menu, set apart by a separator.
    connect(table_, &QWidget::customContextMenuRequested, this, [this, before](const QPoint& at) {
        // The actions are brought up to date before the menu shows, so their texts name the
        // current row's device.
        UpdateActions();
        QMenu menu(table_);
        if (!before.isEmpty()) {
            menu.addActions(before);
            menu.addSeparator();
        }
        menu.addAction(allow_);
        menu.addAction(write_);
        menu.addAction(restore_);
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
    UpdateActions();
}

void TagWriting::Reset(std::optional<std::uint8_t> unitId, std::chrono::milliseconds timeout) {
    // Any write under way is stopped and joined before the links it uses are cleared, then stop_
    // is cleared for later writes; allowances and the device snapshot go with the old read.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    const bool wasAllowed = !allowed_.empty();
    allowed_.clear();
    links_.clear();
    devices_.reset();
    unitId_ = unitId;
    timeout_ = timeout;
    // The last message is dropped only when writes had been allowed.
    if (wasAllowed) said_.clear();
    UpdateActions();
    emit Changed();
}

std::optional<std::pair<std::size_t, std::size_t>> TagWriting::Current() const {
    if (table_ == nullptr || !table_->currentIndex().isValid()) return std::nullopt;
    // The view's current index goes through the filter to the model's row, which TagAt turns into
    // a device and tag pair.
    return readings_.TagAt(shown_.mapToSource(table_->currentIndex()).row());
}

QString TagWriting::DeviceLabel(std::size_t device) const {
    const auto devices = readings_.Devices();
    const ScadaDevice& scada = (*devices)[device];
    // For example "name (address)", with either part empty when the device lacks it.
    return QStringLiteral("%1 (%2)").arg(Q(scada.name.value_or("")), Q(scada.address.value_or("")));
}

void TagWriting::UpdateActions() {
    if (allow_ == nullptr) return;
    const auto current = Current();
    allow_->setEnabled(current.has_value());
    allow_->setText(current ? QStringLiteral("Allow writes to %1").arg(DeviceLabel(current->first))
                            : QStringLiteral("Allow writes"));
    const bool allowed = current && allowed_.contains(current->first);
    allow_->setChecked(allowed);
    write_->setEnabled(allowed && !writing_);
    std::optional<TagReading> before;
    // The write under way owns the device's writes until it ends.
    if (allowed && !writing_) {
        const auto link = links_.find(current->first);
        if (link != links_.end()) before = link->second.writes->Before(current->second);
    }
    restore_->setEnabled(before.has_value() && !writing_);
    restore_->setText(before ? QStringLiteral("&Restore %1").arg(Q(before->value.value_or("")))
                             : QStringLiteral("&Restore"));
}

void TagWriting::AllowToggled(bool on) {
    const auto current = Current();
    if (!current) return;
    const std::size_t device = current->first;
    if (!on) {
        allowed_.erase(device);
    } else if (!allowed_.contains(device)) {
        const QString label = DeviceLabel(device);
        const bool yes = dialogs_->ConfirmDanger(
            table_->window(), QStringLiteral("Allow writes"),
            QStringLiteral("Values written go to the live device %1, and it will act on them: outputs switch, "
                           "valves move, motors start.\n\nAllow writes to this device until the read stops or the "
                           "window closes? Each write is still asked for tag by tag.")
                .arg(label));
        if (yes) {
            // The device list is kept from the moment writes are allowed; Finished compares it
            // with the model's to notice a later read.
            devices_ = readings_.Devices();
            allowed_.insert(device);
        }
    }
    UpdateActions();
    emit Changed();
}

// Each device gets one link, made on its first write or restore and reused after; a device whose
// endpoint cannot be made gets a message and no link.
TagWriting::Link* TagWriting::LinkOf(std::size_t device) {
    if (const auto found = links_.find(device); found != links_.end()) return &found->second;
    const ScadaDevice& scada = (*devices_)[device];
    const auto endpoint = DeviceEndpointOf(scada, scada.address.value_or(""), unitId_);
    if (const auto* why = std::get_if<std::string>(&endpoint)) {
        said_ = QStringLiteral("%1: not written: %2.").arg(Q(scada.name.value_or("")), Q(*why));
        emit Changed();
        return nullptr;
    }
    const auto& [address, unitId] = std::get<DeviceEndpoint>(endpoint);
    Link link;
    link.reader = std::make_unique<ModbusTcpReader>(address.host, address.port, unitId, timeout_);
    link.writes = std::make_unique<TagWrites>(scada, *link.reader, *link.reader);
    return &links_.emplace(device, std::move(link)).first->second;
}

void TagWriting::WriteValue() {
    const auto current = Current();
    // The same conditions that enable the action are checked again here, since the action may be
    // triggered while they no longer hold.
    if (!current || !allowed_.contains(current->first) || writing_) return;
    const auto [device, tag] = *current;
    const ScadaDevice& scada = (*devices_)[device];
    const ScadaTag& scadaTag = scada.tags[tag];
    WriteValueRequest request;
    request.title = QStringLiteral("Write value to %1").arg(Q(scada.name.value_or("")));
    request.tag = Q(scadaTag.identity.name.value_or(""));
    request.reg = Q(TagRegisterLabel(scadaTag));
    const int row = shown_.mapToSource(table_->currentIndex()).row();
    // The value cell, wherever the Device column puts it.
    for (int column = 0; column < readings_.columnCount(); ++column) {
        if (readings_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == QStringLiteral("Value")) {
            request.valueNow = readings_.data(readings_.index(row, column), Qt::DisplayRole).toString();
        }
    }
    const bool forceFC16 = scada.forceFC16;
    // The preview plans the write from copies of the tag and the FC16 flag, without writing, and
    // says whether the typed value can be written.
    request.preview = [scadaTag, forceFC16](const QString& typed) {
        const auto plan = PlanBenchWrite(scadaTag, forceFC16, typed.toStdString());
        if (const auto* refused = std::get_if<WriteRefused>(&plan)) {
            return WritePreview{QStringLiteral("Not written: %1.").arg(Q(refused->reason)), false};
        }
        const BenchWrite& write = std::get<BenchWrite>(plan);
        QString text =
            QStringLiteral("%1\nThe SCADA will then show %2.").arg(Q(WriteRequestLabel(write.request)), Q(write.shows));
        if (write.note) text += QStringLiteral(" (%1)").arg(Q(*write.note));
        return WritePreview{text, true};
    };
    const std::optional<QString> value = dialogs_->AskWriteValue(table_->window(), request);
    // The dialog gives no value when it is cancelled, and nothing is written.
    if (!value) return;
    Link* link = LinkOf(device);
    if (link == nullptr) return;
    TagWrites* writes = link->writes.get();
    const std::string typed = value->toStdString();
    // The worker uses the raw TagWrites pointer; it stays valid because Reset joins the worker
    // before it clears the links.
    Run(device, tag, false,
        [this, writes, tag = tag, typed] { return writes->Write(tag, typed, [this] { return stop_.load(); }); });
}

void TagWriting::RestoreValue() {
    const auto current = Current();
    if (!current || !allowed_.contains(current->first) || writing_) return;
    const auto [device, tag] = *current;
    Link* link = LinkOf(device);
    if (link == nullptr) return;
    TagWrites* writes = link->writes.get();
    Run(device, tag, true, [this, writes, tag = tag] { return writes->Restore(tag, [this] { return stop_.load(); }); });
}

void TagWriting::Run(std::size_t device, std::size_t tag, bool restore, std::function<TagWriteOutcome()> job) {
    // No write is under way here, so the join only collects the last worker; writing_ then
    // disables the actions until Finished.
    if (worker_.joinable()) worker_.join();
    writing_ = true;
    const ScadaDevice& scada = (*devices_)[device];
    said_ = QStringLiteral("%1 %2: writing\u2026")
                .arg(Q(scada.name.value_or("")), Q(scada.tags[tag].identity.name.value_or("")));
    UpdateActions();
    emit Changed();
    // The job runs off the window's thread, and its outcome is posted back so that Finished runs
    // on this object's thread.
    worker_ = std::thread([this, device, tag, restore, job = std::move(job)] {
        const TagWriteOutcome outcome = job();
        QMetaObject::invokeMethod(
            this, [this, device, tag, restore, outcome] { Finished(device, tag, restore, outcome); },
            Qt::QueuedConnection);
    });
}

void TagWriting::Finished(std::size_t device, std::size_t tag, bool restore, const TagWriteOutcome& outcome) {
    writing_ = false;
    // After Reset or another read the snapshot differs from the model's devices, and the outcome
    // is dropped rather than shown against other tags.
    if (!devices_ || devices_ != readings_.Devices()) return;  // another read since
    const ScadaDevice& scada = (*devices_)[device];
    said_ = QStringLiteral("%1 %2: %3.")
                .arg(Q(scada.name.value_or("")), Q(scada.tags[tag].identity.name.value_or("")), Q(outcome.line));
    // The read-back updates the reading only when it was read, but the write is recorded either
    // way.
    if (outcome.readBack.status == ReadingStatus::Read) readings_.SetReading(device, tag, outcome.readBack);
    readings_.RecordTagWrite(device, tag, outcome, restore);
    UpdateActions();
    emit Changed();
}

QString TagWriting::StatusText() const {
    QStringList parts;
    // One sentence for each device writes are allowed to, then the last message, joined by spaces.
    for (std::size_t device : allowed_) parts << QStringLiteral("Writes allowed to %1.").arg(DeviceLabel(device));
    if (!said_.isEmpty()) parts << said_;
    return parts.join(QLatin1Char(' '));
}

}  // namespace zorvan
