// The list of an export check's findings, worded as --check prints them.
#include "findings_model.h"

#include <utility>

#include <QApplication>
#include <QStyle>

namespace zorvan {

// Both icons are taken once from the application's style when the model is built, not for each
// row.
FindingsModel::FindingsModel(QObject* parent)
    : QAbstractListModel(parent),
      errorIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)),
      warningIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

// The reset makes views re-read every row. hasReport_ is set even for a report without findings,
// which lets the page show "No findings".
void FindingsModel::SetReport(CheckReport report, std::vector<std::optional<std::size_t>> tagOfVariable) {
    beginResetModel();
    report_ = std::move(report);
    tagOfVariable_ = std::move(tagOfVariable);
    hasReport_ = true;
    endResetModel();
}

void FindingsModel::Clear() {
    beginResetModel();
    report_ = CheckReport{};
    tagOfVariable_.clear();
    hasReport_ = false;
    endResetModel();
}

// Two checked steps lead from a row to its variable's position and then to a tag. A position of 5
// with only four variables gives nullopt, as does a variable mapped to no tag.
std::optional<std::size_t> FindingsModel::TagOfRow(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= report_.findings.size()) return std::nullopt;
    const std::optional<std::size_t> position = report_.findings[static_cast<std::size_t>(row)].position;
    if (!position || *position >= tagOfVariable_.size()) return std::nullopt;
    return tagOfVariable_[*position];
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(report_.findings.size());
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    // checkIndex turns away invalid indexes and any with a parent, so the row is in range below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const CheckFinding& finding = report_.findings[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(FindingLine(finding));
        // Every severity other than Error gets the warning icon.
        case Qt::DecorationRole: return finding.severity == FindingSeverity::Error ? errorIcon_ : warningIcon_;
        default: return {};
    }
}

}  // namespace zorvan
