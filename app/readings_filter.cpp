// Sorting the "Readings" table and narrowing it to one kind of row or a name search.
#include "readings_filter.h"

namespace zorvan {

ReadingsFilter::ReadingsFilter(ReadingsModel& readings, QObject* parent)
    : QSortFilterProxyModel(parent), readings_(readings) {
    setSourceModel(&readings);
    setSortRole(ReadingsModel::kSortRole);
    // Readings come in while the table is shown: rows join and leave the
    // filter, and keep their order, as their cells change.
    setDynamicSortFilter(true);
}

void ReadingsFilter::SetShown(ReadingsShown shown) {
    if (shown == shown_) return;
    shown_ = shown;
    invalidateRowsFilter();
}

void ReadingsFilter::SetNameSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    invalidateRowsFilter();
}

bool ReadingsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const {
    switch (shown_) {
        case ReadingsShown::All: break;
        case ReadingsShown::Failed:
            if (!readings_.Failed(sourceRow)) return false;
            break;
        case ReadingsShown::Changed:
            if (!readings_.Changed(sourceRow)) return false;
            break;
        case ReadingsShown::NotChecked:
            if (readings_.Checked(sourceRow)) return false;
            break;
    }
    return search_.isEmpty() || readings_.TagName(sourceRow).contains(search_, Qt::CaseInsensitive);
}

bool ReadingsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    const bool aNumber = a.typeId() == QMetaType::Double;
    const bool bNumber = b.typeId() == QMetaType::Double;
    // Numbers in their order, before the cells that hold none.
    if (aNumber && bNumber) return a.toDouble() < b.toDouble();
    if (aNumber != bNumber) return aNumber;
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

}  // namespace zorvan
