// The "Plant" table: one row per device of the plant and what checking its export found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include "background_check.h"
#include "plant/device_list.h"
#include "plant/device_set.h"

namespace zorvan {

/// `count` and the noun that goes with it: "1 device", "3 devices".
QString CountOf(std::size_t count, const char* one, const char* many);

/// The "Plant" table: one row per device of the plant, in the order added,
/// with the columns Export (the file's name), IP address and Device name
/// (these two edited in place), then what checking the export found, read
/// only: Slave id, Tags and Findings (their count, with the worst
/// severity's icon). Each row's tooltip is its export's full path; a row
/// whose export did not convert shows the error icon and adds why, which a
/// screen reader hears as the export cell's description.
class PlantModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { kExport, kAddress, kName, kSlaveId, kTags, kFindings, kColumnCount };

    explicit PlantModel(QObject* parent = nullptr);

    /// Adds a row for each of `devices` (their export path, address and
    /// name), not checked yet.
    void Append(const std::vector<DeviceRow>& devices);

    /// Removes every row.
    void Clear();

    /// Removes the rows numbered in `rows` (in any order, each once).
    void Remove(std::vector<int> rows);

    /// The devices in table order, as the rows of a device list: `line` is
    /// the row's number from 1 and `exportText` its export path.
    std::vector<DeviceRow> Devices() const;

    /// The export path of `row`.
    const std::string& ExportPath(int row) const { return rows_.at(static_cast<std::size_t>(row)).device.exportPath; }

    /// `row` is being checked by the check of `key`; its findings are forgotten.
    void SetChecking(int row, BackgroundChecks::Key key);

    /// The check of `key`, if a row waits for it: that row, else nullopt.
    std::optional<int> RowOfCheck(BackgroundChecks::Key key) const;

    /// The check `row` waits for, if any.
    std::optional<BackgroundChecks::Key> CheckOf(int row) const;

    /// Shows `findings` in `row`, which no longer waits for a check.
    void SetFindings(int row, ExportFindings findings);

    /// The findings of `row`; null while it is being checked.
    const ExportFindings* FindingsOf(int row) const;

    /// Marks the rows that `failures` name (by `line`, the row's number
    /// from 1) with their reasons, and clears every other row's mark.
    void MarkFailures(const std::vector<RowFailure>& failures);

    /// Why `row` did not convert at the last Convert plant; empty when it did
    /// or was not converted.
    const QString& FailureOf(int row) const { return rows_.at(static_cast<std::size_t>(row)).failure; }

    /// The warning for `row` when another row gives its device the same
    /// name (SharedDeviceNameWarning, rows counted from 1); empty when none.
    QString NameWarningOf(int row) const;

    /// Each warning of rows that share a device name, once per name.
    QStringList NameWarnings() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        DeviceRow device;
        std::optional<BackgroundChecks::Key> check;
        std::optional<ExportFindings> findings;
        QString failure;
    };

    QVariant Text(const Row& row, int column) const;
    QVariant FindingsIcon(const Row& row) const;
    /// What a screen reader says for the Findings cell, the icon included.
    QString FindingsSaid(const Row& row) const;
    QString ToolTip(const Row& row) const;

    /// For each row, NameWarningOf; worked out when asked after a change.
    const std::vector<QString>& RowNameWarnings() const;

    std::vector<Row> rows_;
    mutable std::optional<std::vector<QString>> nameWarnings_;
    QIcon errorIcon_;
    QIcon warningIcon_;
};

}  // namespace zorvan
