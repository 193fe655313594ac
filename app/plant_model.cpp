// The "Plant" table: one row per device of the plant and what checking its export found.
#include "plant_model.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace zorvan {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Example: CountOf(1, "error", "errors") gives "1 error"; 0 and 2 take the plural, "0 errors".
QString CountOf(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

PlantModel::PlantModel(QObject* parent)
    : QAbstractTableModel(parent),
      errorIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)),
      warningIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void PlantModel::Append(const std::vector<DeviceRow>& devices) {
    // Nothing to add emits no insert signals, since beginInsertRows would get a last row before
    // its first.
    if (devices.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(devices.size()) - 1);
    for (const DeviceRow& device : devices) {
        // A new row holds only path, address and name; its check, findings and failure start
        // empty.
        Row row;
        row.device.exportPath = device.exportPath;
        row.device.ipAddress = device.ipAddress;
        row.device.deviceName = device.deviceName;
        rows_.push_back(std::move(row));
    }
    // Name warnings depend on every row, so the cache is dropped and rebuilt on the next read.
    nameWarnings_.reset();
    endInsertRows();
}

void PlantModel::Clear() {
    beginResetModel();
    rows_.clear();
    nameWarnings_.reset();
    endResetModel();
}

void PlantModel::Remove(std::vector<int> rows) {
    // From the last: the rows above keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // Row numbers outside the table are skipped.
    for (const int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        nameWarnings_.reset();
        endRemoveRows();
    }
    // Every remaining row's export, address and name cells are refreshed, because their name
    // warnings are rebuilt from the new row numbers and a shared name may now be gone.
    if (!rows_.empty()) emit dataChanged(index(0, kExport), index(rowCount() - 1, kName));
}

std::vector<DeviceRow> PlantModel::Devices() const {
    std::vector<DeviceRow> devices;
    devices.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        DeviceRow device = rows_[i].device;
        // Rows are numbered from 1; MarkFailures maps a failure's line back with line − 1.
        device.line = i + 1;
        device.exportText = device.exportPath;
        devices.push_back(std::move(device));
    }
    return devices;
}

void PlantModel::SetChecking(int row, BackgroundChecks::Key key) {
    Row& r = rows_.at(static_cast<std::size_t>(row));
    // The key ties the background check's result to this row; clearing findings makes the row show
    // "Checking…" until SetFindings.
    r.check = key;
    r.findings.reset();
    emit dataChanged(index(row, kSlaveId), index(row, kFindings));
}

// A linear search by key rather than a kept row number, since Remove shifts rows; nullopt when the
// row was removed before its check ended.
std::optional<int> PlantModel::RowOfCheck(BackgroundChecks::Key key) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].check == key) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<BackgroundChecks::Key> PlantModel::CheckOf(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).check;
}

void PlantModel::SetFindings(int row, ExportFindings findings) {
    Row& r = rows_.at(static_cast<std::size_t>(row));
    // The key is cleared, so a later result with the same key no longer finds this row.
    r.check.reset();
    r.findings = std::move(findings);
    emit dataChanged(index(row, kSlaveId), index(row, kFindings));
}

const ExportFindings* PlantModel::FindingsOf(int row) const {
    const Row& r = rows_.at(static_cast<std::size_t>(row));
    return r.findings ? &*r.findings : nullptr;
}

void PlantModel::MarkFailures(const std::vector<RowFailure>& failures) {
    // Failures of the previous run are cleared first; lines of 0 or past the last row are skipped,
    // and a later failure for the same line overwrites an earlier one.
    for (Row& row : rows_) row.failure.clear();
    for (const RowFailure& failure : failures) {
        if (failure.line == 0 || failure.line > rows_.size()) continue;
        rows_[failure.line - 1].failure = FromUtf8(failure.detail);
    }
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int PlantModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlantModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant PlantModel::data(const QModelIndex& index, int role) const {
    // Only valid indexes of this flat table are answered; anything else gets an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return Text(row, column);
        case Qt::AccessibleTextRole:
            // For screen readers the findings cell spells its counts out, "2 errors, 1 warning",
            // instead of the bare number shown.
            if (column != kFindings) return Text(row, column);
            if (!row.failure.isEmpty()) return FindingsSaid(row) + QStringLiteral("; not converted: ") + row.failure;
            if (LacksIpAddress(row.device))
                return FindingsSaid(row) + QStringLiteral("; ") + FromUtf8(std::string(kNoIpAddress));
            return FindingsSaid(row);
        case Qt::ToolTipRole: return ToolTip(row);
        // Said once per row, with the export's cell, rather than with every cell.
        case Qt::AccessibleDescriptionRole: return column == kExport ? QVariant(ToolTip(row)) : QVariant();
        case Qt::DecorationRole:
            if (column == kExport && !row.failure.isEmpty()) return errorIcon_;
            if (column == kAddress && LacksIpAddress(row.device)) return errorIcon_;
            // NameWarningOf may rebuild the whole warnings cache on this paint.
            if (column == kName && !NameWarningOf(index.row()).isEmpty()) return warningIcon_;
            if (column == kFindings) return FindingsIcon(row);
            return {};
        case Qt::TextAlignmentRole:
            // The findings' count stands beside its icon.
            if (column == kSlaveId || column == kTags) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default: return {};
    }
}

QVariant PlantModel::Text(const Row& row, int column) const {
    switch (column) {
        // Only the file name is shown; the full path is in the tooltip.
        case kExport: return QFileInfo(FromUtf8(row.device.exportPath)).fileName();
        case kAddress: return FromUtf8(row.device.ipAddress);
        case kName: return FromUtf8(row.device.deviceName);
        case kSlaveId: return row.findings ? FromUtf8(row.findings->slaveId) : QString();
        // Blank, not 0, while findings are absent or not `loaded`.
        case kTags: return row.findings && row.findings->loaded ? QString::number(row.findings->TagCount()) : QString();
        case kFindings: {
            const QString count =
                row.findings ? QString::number(row.findings->report.findings.size()) : QStringLiteral("Checking\u2026");
            // Why the row was not converted stands in the row itself, and so does why it would not be.
            if (!row.failure.isEmpty()) return count + QStringLiteral("; not converted: ") + row.failure;
            if (LacksIpAddress(row.device)) return count + QStringLiteral("; ") + FromUtf8(std::string(kNoIpAddress));
            return count;
        }
        default: return {};
    }
}

QVariant PlantModel::FindingsIcon(const Row& row) const {
    if (!row.findings) return {};
    // Errors outrank warnings: a row with both shows the error icon.
    if (row.findings->report.Errors() > 0) return errorIcon_;
    if (row.findings->report.Warnings() > 0) return warningIcon_;
    return {};
}

QString PlantModel::FindingsSaid(const Row& row) const {
    if (!row.findings) return QStringLiteral("Checking\u2026");
    const CheckReport& report = row.findings->report;
    if (report.findings.empty()) return QStringLiteral("No findings");
    return CountOf(report.Errors(), "error", "errors") + QStringLiteral(", ") +
           CountOf(report.Warnings(), "warning", "warnings");
}

QString PlantModel::ToolTip(const Row& row) const {
    QString tip = QDir::toNativeSeparators(FromUtf8(row.device.exportPath));
    if (!row.failure.isEmpty())
        tip += QStringLiteral("\nNot converted: ") + row.failure;
    else if (LacksIpAddress(row.device))
        tip += QStringLiteral("\nNo IP address: Convert plant does not convert this row until it has one.");
    // The row's number comes from its place in rows_, so `row` must be an element of rows_, as
    // every caller passes.
    const QString warning = NameWarningOf(static_cast<int>(&row - rows_.data()));
    if (!warning.isEmpty()) tip += QStringLiteral("\nWarning: ") + warning;
    return tip;
}

const std::vector<QString>& PlantModel::RowNameWarnings() const {
    if (nameWarnings_) return *nameWarnings_;
    // One entry per row, empty where no other row shares the name; kept until Append, Clear,
    // Remove or a name edit resets it.
    nameWarnings_.emplace(rows_.size());
    std::vector<DeviceRow> devices;
    std::vector<std::string> rowNames;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        devices.push_back(rows_[r].device);
        rowNames.push_back("row " + std::to_string(r + 1));
    }
    for (const SharedDeviceName& shared : SharedDeviceNames(devices)) {
        const QString warning = FromUtf8(SharedDeviceNameWarning(shared, rowNames));
        // Every row of a shared name gets the same text, e.g. rows 2 and 5 (indexes 1 and 4) both
        // carry it.
        for (const std::size_t r : shared.rows) (*nameWarnings_)[r] = warning;
    }
    return *nameWarnings_;
}

QString PlantModel::NameWarningOf(int row) const {
    const auto& warnings = RowNameWarnings();
    // A row outside the table has no warning.
    return row >= 0 && static_cast<std::size_t>(row) < warnings.size() ? warnings[static_cast<std::size_t>(row)]
                                                                       : QString();
}

QStringList PlantModel::NameWarnings() const {
    QStringList warnings;
    for (const QString& warning : RowNameWarnings()) {
        // Each shared name is listed once, though all its rows carry the text, in the order of its
        // first row.
        if (!warning.isEmpty() && !warnings.contains(warning)) warnings << warning;
    }
    return warnings;
}

bool PlantModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edits are taken; columns other than address and name return false below.
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    const std::string text = value.toString().toStdString();
    if (index.column() == kAddress) {
        row.device.ipAddress = text;
        // Only the missing-address failure ends with a new address; other failures stay until the
        // next MarkFailures.
        if (row.failure == FromUtf8(std::string(kNoIpAddress))) row.failure.clear();
        // The row's finding of a missing address comes or goes with it.
        emit dataChanged(this->index(index.row(), kExport), this->index(index.row(), kFindings));
    } else if (index.column() == kName) {
        row.device.deviceName = text;
        nameWarnings_.reset();
        // Another row's warning comes or goes with this name.
        emit dataChanged(this->index(0, kExport), this->index(rowCount() - 1, kName));
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PlantModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Address and name are the only editable columns; the rest come from checking.
    if (index.isValid() && (index.column() == kAddress || index.column() == kName)) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant PlantModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        // Row headers and other roles keep the base class's values.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case kExport: return QStringLiteral("Export");
        case kAddress: return QStringLiteral("IP address");
        case kName: return QStringLiteral("Device name");
        case kSlaveId: return QStringLiteral("Slave id");
        case kTags: return QStringLiteral("Tags");
        case kFindings: return QStringLiteral("Findings");
        default: return {};
    }
}

}  // namespace zorvan
