// Sorting the "Readings" table and narrowing it to one kind of row or a name search.
#pragma once

#include <cstdint>

#include <QSortFilterProxyModel>
#include <QString>

#include "readings_model.h"

namespace zorvan {

/// Which readings the Readings table shows.
enum class ReadingsShown : std::uint8_t {
    All,
    Failed,      ///< the tags whose reading of this pass failed
    Changed,     ///< the tags whose value changed since the previous pass
    NotChecked,  ///< the tags not ticked as checked
};

/// The Readings table as the user orders and narrows it: sorted by any
/// column (file order until a header is clicked), the rows of one kind, and
/// the tags whose name holds a search text (case aside).
class ReadingsFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ReadingsFilter(ReadingsModel& readings, QObject* parent = nullptr);

    /// Shows the rows of `shown` only.
    void SetShown(ReadingsShown shown);
    /// Shows only the tags whose name contains `text`; all when it is empty.
    void SetNameSearch(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ReadingsModel& readings_;
    ReadingsShown shown_ = ReadingsShown::All;
    QString search_;
};

}  // namespace zorvan
