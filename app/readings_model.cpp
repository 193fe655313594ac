#include "readings_model.h"

#include <algorithm>
#include <set>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTime>

#include "probe/probe_output.h"

namespace zorvan {
namespace {

QString FromUtf8(const std::optional<std::string>& text) {
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

/// Whether a Value cell holds a number, which a spreadsheet may read as one.
bool IsNumberText(const QString& value) {
    bool number = false;
    value.toDouble(&number);
    return number && value != "NaN" && !value.endsWith("Infinity");
}

const char* const kColumnNames[] = {"Device", "Name", "Register", "Type", "Value", "Words", "Status", "Note"};

}  // namespace

ReadingsModel::ReadingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReadingsModel::ShowTags(const std::vector<ScadaDevice>& devices) {
    ShowTags(std::make_shared<const std::vector<ScadaDevice>>(devices));
}

void ReadingsModel::ShowTags(std::shared_ptr<const std::vector<ScadaDevice>> devices) {
    beginResetModel();
    devices_ = std::move(devices);
    rows_.clear();
    deviceNames_.clear();
    firstRowOfDevice_.clear();
    std::size_t tags = 0;
    for (const auto& device : *devices_) tags += device.tags.size();
    rows_.reserve(tags);
    for (std::size_t d = 0; d < devices_->size(); ++d) {
        const ScadaDevice& device = (*devices_)[d];
        deviceNames_.push_back(FromUtf8(device.name));
        firstRowOfDevice_.push_back(rows_.size());
        for (std::size_t t = 0; t < device.tags.size(); ++t) rows_.push_back({d, t, nullptr});
    }
    showDevice_ = devices_->size() > 1;
    endResetModel();
}

void ReadingsModel::Clear() { ShowTags(std::make_shared<const std::vector<ScadaDevice>>()); }

void ReadingsModel::BeginPass() {
    for (auto& row : rows_) {
        if (!row.readings || !row.readings->reading) continue;
        row.readings->previous = std::move(row.readings->reading);
        row.readings->reading.reset();
    }
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ReadingsModel::SetReading(std::size_t device, std::size_t tag, const TagReading& reading) {
    if (device >= firstRowOfDevice_.size()) return;
    const std::size_t at = firstRowOfDevice_[device] + tag;
    if (at >= rows_.size() || rows_[at].device != device) return;
    Readings& readings = rows_[at].Make();
    readings.reading = reading;
    if (reading.status == ReadingStatus::Read) {
        readings.lastGood = reading;
        readings.lastGoodAt = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    }
    const int row = static_cast<int>(at);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool ReadingsModel::Failed(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    const auto& reading = rows_[static_cast<std::size_t>(row)].Get().reading;
    return reading && reading->status == ReadingStatus::Failed;
}

QString ReadingsModel::TagName(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    return FromUtf8(TagOf(rows_[static_cast<std::size_t>(row)]).identity.name);
}

bool ReadingsModel::Changed(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    // Only two values read can differ: a failed, stopped or untried reading has changed nothing.
    const auto valueOf = [](const std::optional<TagReading>& reading) {
        return reading && reading->status == ReadingStatus::Read ? reading->value : std::nullopt;
    };
    const auto now = valueOf(shown.Get().reading);
    const auto before = valueOf(shown.Get().previous);
    return now && before && *now != *before;
}

bool ReadingsModel::ShowsLastGood(const Row& row) {
    return row.Get().reading && row.Get().reading->status == ReadingStatus::Failed && row.Get().lastGood.has_value();
}

std::vector<std::pair<QString, QString>> ReadingsModel::SilentDevices() const {
    std::vector<std::pair<QString, QString>> silent;
    for (std::size_t d = 0; d < firstRowOfDevice_.size(); ++d) {
        const std::size_t end = d + 1 < firstRowOfDevice_.size() ? firstRowOfDevice_[d + 1] : rows_.size();
        if (firstRowOfDevice_[d] == end) continue;
        bool allFailed = true;
        QString lastAnswer;
        for (std::size_t r = firstRowOfDevice_[d]; r < end && allFailed; ++r) {
            const Row& row = rows_[r];
            allFailed = row.Get().reading && row.Get().reading->status == ReadingStatus::Failed;
            if (row.Get().lastGoodAt > lastAnswer) lastAnswer = row.Get().lastGoodAt;
        }
        if (allFailed && !lastAnswer.isEmpty()) silent.emplace_back(deviceNames_[d], lastAnswer);
    }
    return silent;
}

int ReadingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : (showDevice_ ? 8 : 7); }

ReadingsModel::Column ReadingsModel::ColumnAt(int section) const {
    return static_cast<Column>(showDevice_ ? section : section + 1);
}

QString ReadingsModel::Text(const Row& row, Column column) const {
    switch (column) {
        case Column::Device: return deviceNames_[row.device];
        case Column::Name: return FromUtf8(TagOf(row).identity.name);
        case Column::Register: return QString::fromStdString(TagRegisterLabel(TagOf(row)));
        case Column::Type: return FromUtf8(TagOf(row).type);
        case Column::Value:
            if (ShowsLastGood(row)) return FromUtf8(row.Get().lastGood->value);
            return row.Get().reading ? FromUtf8(row.Get().reading->value) : QString();
        case Column::Words:
            if (ShowsLastGood(row)) return QString::fromStdString(WordsText(TagOf(row), *row.Get().lastGood));
            return row.Get().reading ? QString::fromStdString(WordsText(TagOf(row), *row.Get().reading)) : QString();
        case Column::Status:
            if (ShowsLastGood(row)) {
                return tr("%1 (last read at %2)").arg(FromUtf8(StatusText(*row.Get().reading)), row.Get().lastGoodAt);
            }
            return row.Get().reading ? FromUtf8(StatusText(*row.Get().reading)) : QString();
        case Column::Note:
            if (ShowsLastGood(row)) return FromUtf8(row.Get().lastGood->note);
            return row.Get().reading ? FromUtf8(row.Get().reading->note) : QString();
    }
    return {};
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const Column column = ColumnAt(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return Text(row, column);
        case Qt::BackgroundRole:
            // Amber, as a changed value on a panel: it stands out in light and dark palettes.
            if (column == Column::Value && Changed(index.row())) return QBrush(QColor(255, 214, 102));
            return {};
        case Qt::ForegroundRole:
            if (column == Column::Value && Changed(index.row())) return QBrush(QColor(0, 0, 0));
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
        case kSortRole: {
            const QString text = Text(row, column);
            if (column != Column::Value) return text;
            bool number = false;
            const double value = text.toDouble(&number);
            return number ? QVariant(value) : QVariant(text);
        }
        case Qt::AccessibleDescriptionRole:
            if (column == Column::Value && Changed(index.row())) return tr("changed since the previous pass");
            if (column == Column::Value && ShowsLastGood(row))
                return tr("last read at %1; not read now").arg(row.Get().lastGoodAt);
            return {};
        default: return {};
    }
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    return tr(kColumnNames[static_cast<int>(ColumnAt(section))]);
}

QString ReadingsModel::RowsText(const QModelIndexList& indexes) const {
    std::set<int> rows;
    for (const auto& index : indexes) {
        if (index.isValid() && index.model() == this) rows.insert(index.row());
    }
    QStringList lines;
    QStringList header;
    for (int c = 0; c < columnCount(); ++c) header << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    lines << header.join('\t');
    for (int r : rows) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c) {
            // A tab or line break inside a cell would split it; they become
            // spaces. Text never reaches a spreadsheet as a formula.
            const Column column = ColumnAt(c);
            QString cell = Text(rows_[static_cast<std::size_t>(r)], column);
            if (column != Column::Value || !IsNumberText(cell)) cell = FromUtf8(SpreadsheetText(cell.toStdString()));
            cell.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
            cells << cell;
        }
        lines << cells.join('\t');
    }
    return lines.join("\r\n") + "\r\n";
}

}  // namespace zorvan
