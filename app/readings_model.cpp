// The "Readings" table: each tag's reading as it comes in, with the user's ticks and remarks.
#include "readings_model.h"

#include <algorithm>
#include <ctime>
#include <set>

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QLocale>

#include "probe/probe_output.h"
#include "probe/read_engine.h"

namespace zorvan {
namespace {

// Keeps one row per tag of each device given to ShowTags, in device order, with firstRowOfDevice_
// marking where each device's rows begin and keys_ holding each row's record key at the same
// index. SetReading fills a row's current reading; BeginPass moves it to the previous one, so
// Changed compares one pass with the one before. Ticks, remarks and corrections live in
// confirmations_, and forced writes in writes_, both by record key rather than by row: ShowTags
// and Clear leave them in place, and TakeRecord and Record match them against record files. The
// Device column is shown only for more than one device, so ColumnAt and SectionOf shift every
// other column by one.
QString FromUtf8(const std::optional<std::string>& text) {
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

// In the order of Column: headerData indexes this array with a Column's value, so Device is 0 and
// Remark is 9.
const char* const kColumnNames[] = {"Device", "Name",   "Register", "Type",    "Value",
                                    "Words",  "Status", "Note",     "Checked", "Remark"};
// Must match the names above; columnCount gives one less when the Device column is hidden.
constexpr int kColumns = 10;

// toStdString encodes UTF-8, the encoding FromUtf8 reads back.
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Copies `devices` into a shared vector that the rows point into for as long as they are shown.
void ReadingsModel::ShowTags(const std::vector<ScadaDevice>& devices) {
    ShowTags(std::make_shared<const std::vector<ScadaDevice>>(devices));
}

// Only the rows are rebuilt; confirmations_ and writes_ stay, so a tag shown again under the same
// key finds its tick. For example, devices of 3 and 2 tags give rows 0 to 4 and firstRowOfDevice_
// {0, 3}.
void ReadingsModel::ShowTags(std::shared_ptr<const std::vector<ScadaDevice>> devices) {
    beginResetModel();
    devices_ = std::move(devices);
    rows_.clear();
    keys_.clear();
    deviceNames_.clear();
    firstRowOfDevice_.clear();
    std::size_t tags = 0;
    for (const auto& device : *devices_) tags += device.tags.size();
    rows_.reserve(tags);
    for (std::size_t d = 0; d < devices_->size(); ++d) {
        const ScadaDevice& device = (*devices_)[d];
        deviceNames_.push_back(FromUtf8(device.name));
        firstRowOfDevice_.push_back(rows_.size());
        for (std::size_t t = 0; t < device.tags.size(); ++t) {
            rows_.push_back({d, t, nullptr});
            // keys_ grows with rows_, so keys_[r] is always the key of rows_[r].
            keys_.push_back(KeyOf(rows_.back()));
        }
    }
    // With a single device every row would show the same name in that column.
    showDevice_ = devices_->size() > 1;
    endResetModel();
}

// Confirmations and writes outlive the clear, as with any ShowTags.
void ReadingsModel::Clear() { ShowTags(std::make_shared<const std::vector<ScadaDevice>>()); }

// Rows with no reading this pass keep the previous one they had, so a tag that goes unread is not
// compared against nothing.
void ReadingsModel::BeginPass() {
    for (auto& row : rows_) {
        if (!row.readings || !row.readings->reading) continue;
        row.readings->previous = std::move(row.readings->reading);
        row.readings->reading.reset();
    }
    // Every Value cell may lose or gain its changed highlight, so the whole table is repainted.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ReadingsModel::SetReading(std::size_t device, std::size_t tag, TagReading reading) {
    SetReading(device, tag, std::make_shared<const TagReading>(std::move(reading)));
}

// The row is the device's first row plus `tag`, so an unknown device, a null reading or a tag past
// the device's last one is ignored.
void ReadingsModel::SetReading(std::size_t device, std::size_t tag, std::shared_ptr<const TagReading> reading) {
    if (!reading || device >= firstRowOfDevice_.size()) return;
    const std::size_t at = firstRowOfDevice_[device] + tag;
    // A tag beyond its device lands in the next device's rows: with firstRowOfDevice_ {0, 3},
    // device 0 tag 4 gives row 4, whose device is 1, so nothing is set.
    if (at >= rows_.size() || rows_[at].device != device) return;
    Readings& readings = rows_[at].Make();
    const int row = static_cast<int>(at);
    if (reading->status == ReadingStatus::Stopped) {
        // Stop leaves a tag with its last reading; only a tag never read shows the stop ("not read").
        if (!readings.reading && readings.previous) readings.reading = readings.previous;
        if (!readings.reading) readings.reading = std::move(reading);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // lastGood lets a later failure show this value greyed, with its time.
    if (reading->status == ReadingStatus::Read) readings.lastGood = reading;
    readings.reading = std::move(reading);
    if (readings.reading->status == ReadingStatus::Read) {
        // lastGoodOn holds the full record time; lastGoodAt drops its first 11 characters, which
        // SilentDevices treats as a yyyy-MM-dd date and a space, leaving the time.
        readings.lastGoodOn = QString::fromStdString(RecordTimeText(std::time(nullptr)));
        readings.lastGoodAt = readings.lastGoodOn.mid(11);
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// A row showing its last good value greyed still counts here, since its current reading is the
// failure.
bool ReadingsModel::Failed(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    const auto& reading = rows_[static_cast<std::size_t>(row)].Get().reading;
    return reading && reading->status == ReadingStatus::Failed;
}

// The correction is added to the remark only once: a remark "loose wire" and correction "4.2" give
// "loose wire; corrected on the bench: 4.2", and setting 4.2 again changes nothing.
void ReadingsModel::SetCorrection(std::size_t device, std::size_t tag, const QString& correction) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].device != device || rows_[r].tag != tag) continue;
        Confirmation& confirmed = confirmations_[keys_[r]];
        confirmed.correction = correction;
        const QString said = QStringLiteral("corrected on the bench: ") + correction;
        if (!confirmed.remark.contains(said))
            confirmed.remark = confirmed.remark.isEmpty() ? said : confirmed.remark + QStringLiteral("; ") + said;
        ConfirmationShown(static_cast<int>(r));
        emit ConfirmationsChanged();
        // A (device, tag) pair is on one row at most, so the search ends at the first match.
        return;
    }
}

QString ReadingsModel::TagName(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    return FromUtf8(TagOf(rows_[static_cast<std::size_t>(row)]).identity.name);
}

// Compares the current reading with the one BeginPass kept, not with the last good value.
bool ReadingsModel::Changed(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    // Only two values read can differ: a failed, stopped or untried reading has changed nothing.
    const auto valueOf = [](const std::shared_ptr<const TagReading>& reading) {
        return reading && reading->status == ReadingStatus::Read ? reading->value : std::nullopt;
    };
    const auto now = valueOf(shown.Get().reading);
    const auto before = valueOf(shown.Get().previous);
    return now && before && *now != *before;
}

// Built from the device name, the device address, the tag name and the register label through
// RecordKey, the same key a record file's rows give, so TakeRecord can match them; two rows alike
// in all four share one confirmation.
std::string ReadingsModel::KeyOf(const Row& row) const {
    RecordRow record;
    record.device = Utf8(deviceNames_[row.device]);
    record.address = (*devices_)[row.device].address.value_or(std::string());
    record.tag = TagOf(row).identity.name.value_or(std::string());
    record.reg = TagRegisterLabel(TagOf(row));
    return RecordKey(record);
}

// `row` must be an element of rows_: its distance from rows_.data() is used as its index into
// keys_.
const ReadingsModel::Confirmation* ReadingsModel::ConfirmationOf(const Row& row) const {
    // Every row handed here is one of rows_, so its place gives its key.
    const std::size_t at = static_cast<std::size_t>(&row - rows_.data());
    const auto found = confirmations_.find(keys_[at]);
    return found == confirmations_.end() ? nullptr : &found->second;
}

bool ReadingsModel::Checked(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    const Confirmation* confirmed = ConfirmationOf(rows_[static_cast<std::size_t>(row)]);
    return confirmed != nullptr && confirmed->checked;
}

// Compares the value text shown now with the text stored when it was ticked; an unticked row never
// counts.
bool ReadingsModel::ChangedSinceChecked(int row) const {
    if (!Checked(row)) return false;
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    // A tag not read yet shows nothing that could differ.
    return zorvan::ChangedSinceChecked(Utf8(Text(shown, Column::Value)), Utf8(ConfirmationOf(shown)->valueAt));
}

// Checked and Remark are adjacent columns; Checked is column 8, so its section is 8 with the
// Device column and 7 without, and Remark follows it.
void ReadingsModel::ConfirmationShown(int row) {
    const int first = static_cast<int>(Column::Checked) - (showDevice_ ? 0 : 1);
    emit dataChanged(index(row, first), index(row, first + 1));
}

// All rows ticked together get one time stamp; unticking clears time, value and initials but keeps
// the remark and correction. Rows out of range are skipped and the signal fires once.
void ReadingsModel::SetChecked(const std::vector<int>& rows, bool checked) {
    const QString now = QString::fromStdString(RecordTimeText(std::time(nullptr)));
    bool any = false;
    for (int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) continue;
        const Row& shown = rows_[static_cast<std::size_t>(row)];
        Confirmation& confirmed = confirmations_[keys_[static_cast<std::size_t>(row)]];
        confirmed.checked = checked;
        confirmed.checkedAt = checked ? now : QString();
        confirmed.valueAt = checked ? Text(shown, Column::Value) : QString();
        confirmed.checkedBy = checked ? checkedBy_ : QString();
        ConfirmationShown(row);
        any = true;
    }
    if (any) emit ConfirmationsChanged();
}

// Trimmed so that blanks alone count as no initials in the Checked cell and tooltip.
void ReadingsModel::SetCheckedBy(const QString& initials) { checkedBy_ = initials.trimmed(); }

// Counts every row of the model, whatever the filter shows.
QString ReadingsModel::CheckedLine() const {
    qulonglong checked = 0;
    qulonglong failed = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (Checked(row)) ++checked;
        if (Failed(row)) ++failed;
    }
    // The comma whatever the system's locale: the line reads the same on every bench.
    const QLocale english(QLocale::English);
    return tr("%1 of %2 tags checked, %3 failed")
        .arg(english.toString(checked), english.toString(static_cast<qulonglong>(rows_.size())),
             english.toString(failed));
}

// `unitId` goes into the read settings that RecordRowOf is given; each row then takes its
// confirmation and its writes by key.
std::vector<RecordRow> ReadingsModel::Record(std::optional<std::uint8_t> unitId) const {
    // Each row as the command line's --record writes it, so that the two sheets agree.
    ReadSettings settings;
    settings.unitId = unitId;
    std::vector<RecordRow> record;
    record.reserve(rows_.size());
    for (const Row& row : rows_) {
        const Readings& readings = row.Get();
        RecordRow out = RecordRowOf((*devices_)[row.device], TagOf(row), settings,
                                    {readings.reading.get(), readings.previous.get(), Utf8(readings.lastGoodOn)});
        if (const Confirmation* confirmed = ConfirmationOf(row)) {
            out.checked = confirmed->checked;
            out.checkedAt = Utf8(confirmed->checkedAt);
            out.valueChecked = Utf8(confirmed->valueAt);
            out.checkedBy = Utf8(confirmed->checkedBy);
            out.remark = Utf8(confirmed->remark);
            out.correction = Utf8(confirmed->correction);
        }
        if (const auto written = writes_.find(KeyOf(row)); written != writes_.end()) {
            out.forced = written->second.forced;
            out.forcedAt = written->second.forcedAt;
            out.forcedBy = written->second.forcedBy;
            out.readBack = written->second.readBack;
            out.restored = written->second.restored;
        }
        record.push_back(std::move(out));
    }
    return record;
}

// Gives the device and tag indexes of a model row, or none out of range.
std::optional<std::pair<std::size_t, std::size_t>> ReadingsModel::TagAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return std::nullopt;
    const Row& at = rows_[static_cast<std::size_t>(row)];
    return std::pair{at.device, at.tag};
}

// Each write is stored by key with the current time and the initials set by SetCheckedBy.
void ReadingsModel::RecordTagWrite(std::size_t device, std::size_t tag, const TagWriteOutcome& outcome, bool restore) {
    for (const Row& row : rows_) {
        if (row.device == device && row.tag == tag)
            RecordWrite(writes_[KeyOf(row)], outcome, restore, std::time(nullptr), Utf8(checkedBy_));
    }
}

// Each file row's key is looked up among the keys shown; one not shown is reported as missing but
// still merged, by key.
ReadingsModel::RecordTaken ReadingsModel::TakeRecord(const std::vector<RecordRow>& record) {
    std::set<std::string> shown(keys_.begin(), keys_.end());
    RecordTaken taken;
    for (const RecordRow& row : record) {
        const std::string key = RecordKey(row);
        if (!shown.contains(key)) taken.missing.push_back(row);
        // Kept either way: a later read of that tag shows what was confirmed.
        Confirmation& confirmed = confirmations_[key];
        // The table's remark and correction win; the file's fill only the blank ones.
        if (confirmed.remark.isEmpty()) confirmed.remark = QString::fromStdString(row.remark);
        if (confirmed.correction.isEmpty()) confirmed.correction = QString::fromStdString(row.correction);
        // The writes a file holds stay with it until this table writes the tag itself.
        const bool fileWrote = !row.forced.empty() || !row.restored.empty();
        if (fileWrote && !writes_.contains(key)) writes_[key] = row;
        // An unticked file row never clears a tick in the table.
        if (!row.checked) continue;
        const QString fileAt = QString::fromStdString(row.checkedAt);
        const QString fileValue = QString::fromStdString(row.valueChecked);
        const QString fileBy = QString::fromStdString(row.checkedBy);
        // When both are ticked differently, the tick whose time text sorts later is kept, and the
        // tag is named under the side that won.
        if (confirmed.checked) {
            if (confirmed.checkedAt == fileAt && confirmed.valueAt == fileValue && confirmed.checkedBy == fileBy) {
                continue;
            }
            const QString named =
                QStringLiteral("%1 (%2)").arg(QString::fromStdString(row.tag), QString::fromStdString(row.reg));
            // Local times of one format: the later sorts last.
            if (confirmed.checkedAt >= fileAt) {
                taken.fromTable << named;
                continue;
            }
            taken.fromFile << named;
        }
        // Reached when the table had no tick or the file's is later: the file's tick is taken
        // whole.
        confirmed.checked = true;
        confirmed.checkedAt = fileAt;
        confirmed.valueAt = fileValue;
        confirmed.checkedBy = fileBy;
    }
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit ConfirmationsChanged();
    return taken;
}

// Moves every confirmation whose key begins with `from`'s device key and a comma to the same key
// under `to`'s. It is refused when both prefixes are the same or when `to` already has a tick or
// remark, so nothing is overwritten.
std::size_t ReadingsModel::TakeOverDevice(const RecordRow& from, const RecordRow& to) {
    const std::string fromPrefix = RecordDeviceKey(from) + ',';
    const std::string toPrefix = RecordDeviceKey(to) + ',';
    if (fromPrefix == toPrefix || ConfirmedOf(to) > 0) return 0;
    std::size_t moved = 0;
    // confirmations_ is sorted by key, so the keys with one prefix follow each other from
    // lower_bound on.
    for (auto at = confirmations_.lower_bound(fromPrefix);
         at != confirmations_.end() && at->first.starts_with(fromPrefix);) {
        confirmations_[toPrefix + at->first.substr(fromPrefix.size())] = std::move(at->second);
        at = confirmations_.erase(at);
        ++moved;
    }
    if (moved == 0) return 0;
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit ConfirmationsChanged();
    return moved;
}

// Counts the entries under the device's key prefix that are ticked or carry a remark; a correction
// alone is not counted.
std::size_t ReadingsModel::ConfirmedOf(const RecordRow& device) const {
    const std::string prefix = RecordDeviceKey(device) + ',';
    std::size_t confirmed = 0;
    for (auto at = confirmations_.lower_bound(prefix); at != confirmations_.end() && at->first.starts_with(prefix);
         ++at) {
        if (at->second.checked || !at->second.remark.isEmpty()) ++confirmed;
    }
    return confirmed;
}

QString ReadingsModel::RegisterText(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    return Text(rows_[static_cast<std::size_t>(row)], Column::Register);
}

// True only when the current reading failed and an earlier read succeeded.
bool ReadingsModel::ShowsLastGood(const Row& row) {
    return row.Get().reading && row.Get().reading->status == ReadingStatus::Failed && row.Get().lastGood;
}

// The reading the Value, Words and Note cells are taken from.
const TagReading* ReadingsModel::Shown(const Row& row) {
    return ShowsLastGood(row) ? row.Get().lastGood.get() : row.Get().reading.get();
}

QString ReadingsModel::DeviceName(std::size_t device) const {
    return device < deviceNames_.size() ? deviceNames_[device] : QString();
}

// Lists the devices whose every row failed this pass but which answered at some earlier time, with
// the latest lastGoodOn of their rows.
std::vector<std::pair<QString, QString>> ReadingsModel::SilentDevices() const {
    std::vector<std::pair<QString, QString>> silent;
    for (std::size_t d = 0; d < firstRowOfDevice_.size(); ++d) {
        // A device's rows run to the next device's first row, or to the end for the last device.
        const std::size_t end = d + 1 < firstRowOfDevice_.size() ? firstRowOfDevice_[d + 1] : rows_.size();
        if (firstRowOfDevice_[d] == end) continue;
        bool allFailed = true;
        QString lastAnswer;
        // The scan stops at the first row not failed, so such a device is dropped below.
        for (std::size_t r = firstRowOfDevice_[d]; r < end && allFailed; ++r) {
            const Row& row = rows_[r];
            allFailed = row.Get().reading && row.Get().reading->status == ReadingStatus::Failed;
            if (row.Get().lastGoodOn > lastAnswer) lastAnswer = row.Get().lastGoodOn;
        }
        if (!allFailed || lastAnswer.isEmpty()) continue;
        // The time alone is today's; an answer of another day says its date.
        const bool today = lastAnswer.left(10) == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // With lastGoodOn "yyyy-MM-dd hh:..." of today only the time is given; otherwise the whole
        // text.
        silent.emplace_back(deviceNames_[d], today ? lastAnswer.mid(11) : lastAnswer);
    }
    return silent;
}

int ReadingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (showDevice_ ? kColumns : kColumns - 1);
}

// Only the tick of Checked and the text of Remark can be changed by the user.
Qt::ItemFlags ReadingsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid()) return flags;
    if (ColumnAt(index.column()) == Column::Checked) flags |= Qt::ItemIsUserCheckable;
    if (ColumnAt(index.column()) == Column::Remark) flags |= Qt::ItemIsEditable;
    return flags;
}

// Checking goes through SetChecked so a click stamps time, value and initials like a bulk tick.
bool ReadingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return false;
    const Column column = ColumnAt(index.column());
    if (column == Column::Checked && role == Qt::CheckStateRole) {
        SetChecked({index.row()}, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    if (column == Column::Remark && role == Qt::EditRole) {
        // A remark is stored by key, like a tick, so it follows the tag into Record.
        confirmations_[keys_[static_cast<std::size_t>(index.row())]].remark = value.toString();
        ConfirmationShown(index.row());
        emit ConfirmationsChanged();
        return true;
    }
    return false;
}

// Gives -1 for the Device column when it is hidden.
int ReadingsModel::SectionOf(Column column) const {
    if (column == Column::Device) return showDevice_ ? 0 : -1;
    return static_cast<int>(column) - (showDevice_ ? 0 : 1);
}

// With one device, section 0 is Name, the Column after Device.
ReadingsModel::Column ReadingsModel::ColumnAt(int section) const {
    return static_cast<Column>(showDevice_ ? section : section + 1);
}

// Value, Words and Note come from the shown reading, which is the last good one while reads fail.
QString ReadingsModel::Text(const Row& row, Column column) const {
    switch (column) {
        case Column::Device: return deviceNames_[row.device];
        case Column::Name: return FromUtf8(TagOf(row).identity.name);
        case Column::Register: return QString::fromStdString(TagRegisterLabel(TagOf(row)));
        case Column::Type: return FromUtf8(TagOf(row).type);
        case Column::Value: return Shown(row) ? FromUtf8(Shown(row)->value) : QString();
        case Column::Words: return Shown(row) ? QString::fromStdString(WordsText(TagOf(row), *Shown(row))) : QString();
        case Column::Status:
            if (ShowsLastGood(row)) {
                return tr("%1 (last read at %2)").arg(FromUtf8(StatusText(*row.Get().reading)), row.Get().lastGoodAt);
            }
            if (row.Get().reading && row.Get().reading->status == ReadingStatus::Stopped) return tr("not read");
            return row.Get().reading ? FromUtf8(StatusText(*row.Get().reading)) : QString();
        case Column::Note: return Shown(row) ? FromUtf8(Shown(row)->note) : QString();
        case Column::Checked: {
            // The time of the tick, as the clock showed it, and who ticked.
            const Confirmation* confirmed = ConfirmationOf(row);
            if (confirmed == nullptr || !confirmed->checked) return {};
            // Characters 11 to 15 of the record time, the hours and minutes after the date.
            const QString at = confirmed->checkedAt.mid(11, 5);
            return confirmed->checkedBy.isEmpty() ? at : at + QStringLiteral(" ") + confirmed->checkedBy;
        }
        case Column::Remark: {
            const Confirmation* confirmed = ConfirmationOf(row);
            return confirmed != nullptr ? confirmed->remark : QString();
        }
    }
    return {};
}

// Each role is answered for the column the section stands for, after the Device shift.
QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const Column column = ColumnAt(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return Text(row, column);
        case Qt::EditRole: return column == Column::Remark ? Text(row, column) : QVariant();
        case Qt::CheckStateRole:
            if (column != Column::Checked) return {};
            return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            if (column == Column::Checked && ChangedSinceChecked(index.row())) return ChangedSinceCheckedText(row);
            if (column == Column::Checked && Checked(index.row())) return CheckedText(*ConfirmationOf(row));
            // A cell cut at its column's width can still be read whole.
            if (column == Column::Checked) return {};
            return Text(row, column);
        case Qt::BackgroundRole:
            // Amber, as a changed value on a panel: it stands out in light and dark palettes.
            if (column == Column::Value && Changed(index.row())) return QBrush(QColor(255, 214, 102));
            // Red-orange: a confirmation that no longer holds.
            if (column == Column::Checked && ChangedSinceChecked(index.row())) return QBrush(QColor(255, 140, 90));
            return {};
        case Qt::ForegroundRole:
            if (column == Column::Value && Changed(index.row())) return QBrush(QColor(0, 0, 0));
            if (column == Column::Checked && ChangedSinceChecked(index.row())) return QBrush(QColor(0, 0, 0));
            // A value the device no longer gives is shown greyed, as stale.
            if (ShowsLastGood(row) && (column == Column::Value || column == Column::Words || column == Column::Note)) {
                return QBrush(QColor(128, 128, 128));
            }
            return {};
        case Qt::FontRole:
            if (column == Column::Value && Changed(index.row())) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        // A value with a number gives the number itself so the filter can order values
        // numerically; every other cell sorts by its text.
        case kSortRole:
            if (column == Column::Value && Shown(row) && Shown(row)->number) return *Shown(row)->number;
            return Text(row, column);
        case Qt::AccessibleDescriptionRole:
            if (column == Column::Checked && ChangedSinceChecked(index.row())) return ChangedSinceCheckedText(row);
            if (column == Column::Checked && Checked(index.row())) return CheckedText(*ConfirmationOf(row));
            if (column == Column::Value && Changed(index.row())) return tr("changed since the previous pass");
            if (column == Column::Value && ShowsLastGood(row))
                return tr("last read at %1; not read now").arg(row.Get().lastGoodAt);
            return {};
        default: return {};
    }
}

// Only called for rows that are ticked, so the confirmation exists.
QString ReadingsModel::ChangedSinceCheckedText(const Row& row) const {
    const Confirmation& confirmed = *ConfirmationOf(row);
    const QString at = confirmed.checkedAt.mid(11, 5);
    const QString when = confirmed.checkedBy.isEmpty() ? at : tr("%1 by %2").arg(at, confirmed.checkedBy);
    return tr("changed since it was checked at %1 (was %2)").arg(when, confirmed.valueAt);
}

// Says when no initials were given, so an anonymous tick is seen as such.
QString ReadingsModel::CheckedText(const Confirmation& confirmed) const {
    const QString at = confirmed.checkedAt.mid(11, 5);
    return confirmed.checkedBy.isEmpty() ? tr("%1; no initials given").arg(at)
                                         : tr("%1 by %2").arg(at, confirmed.checkedBy);
}

// Only horizontal display headers are given; the name is looked up through ColumnAt, so it follows
// the Device shift.
QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    return tr(kColumnNames[static_cast<int>(ColumnAt(section))]);
}

// Only indexes of this model count, so indexes of a proxy such as ReadingsFilter must be mapped to
// it first; the set drops repeats and orders the rows as the model holds them.
QString ReadingsModel::RowsText(const QModelIndexList& indexes) const {
    std::set<int> rows;
    for (const auto& index : indexes) {
        if (index.isValid() && index.model() == this) rows.insert(index.row());
    }
    // What the table shows, the time of a tick and the remark included.
    const int columns = columnCount();
    QStringList lines;
    QStringList header;
    for (int c = 0; c < columns; ++c) header << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    lines << header.join('\t');
    for (int r : rows) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            // A tab or line break inside a cell would split it; they become
            // spaces. Text never reaches a spreadsheet as a formula.
            const Column column = ColumnAt(c);
            const Row& row = rows_[static_cast<std::size_t>(r)];
            QString cell;
            // The Value cell is written from the shown reading by ReadingValueCell, not from the
            // table's text.
            if (column == Column::Value) {
                if (const TagReading* shown = Shown(row)) cell = FromUtf8(ReadingValueCell(*shown));
            } else {
                cell = FromUtf8(SpreadsheetText(Utf8(Text(row, column))));
            }
            cell.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
            cells << cell;
        }
        lines << cells.join('\t');
    }
    // Lines end with CR LF, the last one included.
    return lines.join("\r\n") + "\r\n";
}

}  // namespace zorvan
