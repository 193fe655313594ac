// The list of an export check's findings, worded as --check prints them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QIcon>

#include "checker/export_check.h"

namespace zorvan {

/// The findings of one export check as a list: one row per finding, in the
/// order of the document, shown as `zorvan-convert --check` prints it
/// ("warning: variables[2] "FlowRate": ...") with the severity's icon.
class FindingsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FindingsModel(QObject* parent = nullptr);

    /// Replaces the rows with `report`'s findings. `tagOfVariable` tells for
    /// each variable of the export which tag of its import file it makes.
    void SetReport(CheckReport report, std::vector<std::optional<std::size_t>> tagOfVariable);

    /// Removes every row; no report is held afterwards.
    void Clear();

    /// Whether a report is held (also one without findings).
    bool HasReport() const { return hasReport_; }

    /// The report held; empty when none is.
    const CheckReport& Report() const { return report_; }

    /// The place among the import file's tags of the tag made by the
    /// variable that the finding in `row` names; nullopt when it names none
    /// or that variable makes no tag.
    std::optional<std::size_t> TagOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    CheckReport report_;
    std::vector<std::optional<std::size_t>> tagOfVariable_;
    bool hasReport_ = false;
    QIcon errorIcon_;
    QIcon warningIcon_;
};

}  // namespace zorvan
