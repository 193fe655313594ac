// The "Plant" page: the devices converted into one import file, and their device lists.
#include "plant_page.h"

#include <utility>

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyle>
#include <QTableView>

namespace zorvan {
namespace {

// The widest texts of the columns that are edited: their width does not
// follow what the rows hold at a moment.
const QString kWidestAddress = QStringLiteral("255.255.255.255:65535");
const QString kWidestName = QStringLiteral("Pump station 12");

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

PlantPage::PlantPage(QWidget* parent) : QWidget(parent) {
    connect(&checks_, &BackgroundChecks::Finished, this, &PlantPage::TakeFindings);
}

void PlantPage::Attach(QLabel& status, QTableView& table) {
    status_ = &status;
    table_ = &table;
    table_->setModel(&plant_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The export's name takes what the other columns leave, so that the
    // columns fit across the table without a scroll bar.
    QHeaderView& header = *table_->horizontalHeader();
    header.setStretchLastSection(false);
    header.setSectionResizeMode(PlantModel::kExport, QHeaderView::Stretch);
    const int padding = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 8;
    header.resizeSection(PlantModel::kAddress, table_->fontMetrics().horizontalAdvance(kWidestAddress) + padding);
    header.resizeSection(PlantModel::kName, table_->fontMetrics().horizontalAdvance(kWidestName) + padding);
    for (const int column : {PlantModel::kSlaveId, PlantModel::kTags, PlantModel::kFindings}) {
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Tab moves on from the table as from every other control; the arrows move within it.
    table_->setTabKeyNavigation(false);
    auto* remove = new QAction(QStringLiteral("Remove"), table_);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(remove);
    connect(remove, &QAction::triggered, this, &PlantPage::RemoveSelected);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &PlantPage::ShowCurrentRow);
}

void PlantPage::AddExports(const QStringList& exportPaths, const Separators& separators) {
    // Each added row gets a name no row has: two "rio8-export.json" of two folders are two devices.
    std::vector<DeviceRow> named = plant_.Devices();
    std::vector<DeviceRow> devices;
    for (const QString& path : exportPaths) {
        DeviceRow device;
        device.exportPath = Utf8(path);
        device.deviceName = FreeDeviceName(named, Utf8(QFileInfo(path).completeBaseName()));
        named.push_back(device);
        devices.push_back(std::move(device));
    }
    const int first = plant_.rowCount();
    plant_.Append(devices);
    CheckRowsFrom(first, separators);
    Say(CountOf(devices.size(), "export", "exports") +
        QStringLiteral(" added; IP address and device name are edited in place.") + NameWarningsSaid());
}

bool PlantPage::OpenList(const std::string& listPath, const Separators& separators) {
    const QString name = QFileInfo(QString::fromStdString(listPath)).fileName();
    std::vector<DeviceRow> devices;
    try {
        devices = ReadDeviceList(listPath);
    } catch (const DeviceListError& failure) {
        Say(QStringLiteral("%1 not opened: %2").arg(name, QString::fromUtf8(failure.what())));
        return false;
    }
    for (int row = 0; row < plant_.rowCount(); ++row) {
        if (const auto key = plant_.CheckOf(row)) checks_.Cancel(*key);
    }
    plant_.Clear();
    plant_.Append(devices);
    listPath_ = listPath;
    CheckRowsFrom(0, separators);
    Say(QStringLiteral("Opened %1: %2.").arg(name, CountOf(devices.size(), "device", "devices")) + NameWarningsSaid());
    return true;
}

bool PlantPage::SaveList(const std::string& listPath) {
    const QString name = QFileInfo(QString::fromStdString(listPath)).fileName();
    if (RefuseEmpty(QStringLiteral("Nothing saved"))) return false;
    const std::vector<DeviceRow> devices = plant_.Devices();
    try {
        WriteDeviceList(listPath, devices);
    } catch (const DeviceListError& failure) {
        Say(QStringLiteral("%1 not saved: %2").arg(name, QString::fromUtf8(failure.what())));
        return false;
    }
    listPath_ = listPath;
    Say(QStringLiteral("Saved %1: %2.").arg(name, CountOf(devices.size(), "device", "devices")));
    return true;
}

QString PlantPage::NameWarningsSaid() const {
    QString said;
    for (const QString& warning : plant_.NameWarnings()) said += QStringLiteral(" Warning: %1.").arg(warning);
    return said;
}

void PlantPage::RemoveSelected() {
    if (table_ == nullptr) return;
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
    for (const int row : rows) {
        if (const auto key = plant_.CheckOf(row)) checks_.Cancel(*key);
    }
    plant_.Remove(std::move(rows));
}

std::string PlantPage::PlacePath() const {
    if (!listPath_.empty()) return listPath_;
    return plant_.rowCount() > 0 ? plant_.ExportPath(0) : std::string();
}

std::string PlantPage::OutputPath(const Clock& clock) const {
    if (plant_.rowCount() == 0) return {};
    return DefaultOutputPath(PlacePath(), clock);
}

void PlantPage::Say(const QString& line) {
    if (status_ != nullptr) status_->setText(line);
}

bool PlantPage::RefuseEmpty(const QString& nothingDone) {
    if (plant_.rowCount() > 0) return false;
    Say(nothingDone + QStringLiteral(": the plant has no devices; add exports first."));
    return true;
}

bool PlantPage::IsChecking() const {
    for (int row = 0; row < plant_.rowCount(); ++row) {
        if (plant_.CheckOf(row)) return true;
    }
    return false;
}

void PlantPage::CheckRowsFrom(int first, const Separators& separators) {
    for (int row = first; row < plant_.rowCount(); ++row) {
        plant_.SetChecking(row, checks_.Start(plant_.ExportPath(row), separators));
    }
}

void PlantPage::TakeFindings(BackgroundChecks::Key key, ExportFindings& findings) {
    const std::optional<int> row = plant_.RowOfCheck(key);
    if (!row) return;
    plant_.SetFindings(*row, std::move(findings));
    if (table_ != nullptr && table_->currentIndex().row() == *row) ShowCurrentRow();
}

void PlantPage::ShowCurrentRow() {
    if (table_ == nullptr || !table_->currentIndex().isValid()) return;
    const int row = table_->currentIndex().row();
    emit RowSelected(plant_.ExportPath(row), plant_.FindingsOf(row));
}

}  // namespace zorvan
