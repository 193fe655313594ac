// The "Plant" page: the devices converted into one import file, and their device lists.
#include "plant_page.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include "keep_ids.h"
#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/tag_corrections.h"
#include "platform/file_system.h"
#include "tag_count.h"
#include "ui_plant_page.h"

namespace zorvan {
namespace {

// The widest texts of the columns that are edited: their width does not
// follow what the rows hold at a moment.
const QString kWidestAddress = QStringLiteral("255.255.255.255:65535");
// Sample texts for the edited columns: the IP address is the longest dotted address with a
// five-digit port, and the name is a typical device name.
const QString kWidestName = QStringLiteral("Pump station 12");

// QString::toStdString gives UTF-8, which is the form the device rows and the conversion calls
// take.
std::string Utf8(const QString& text) { return text.toStdString(); }

// Every way Convert can end without writing a file starts its status line with this prefix.
const QString kNothingWritten = QStringLiteral("Nothing written");

/// Writes the plant's file as a conversion run writes its own, with the
/// same failure; the page says the rest itself.
class PlantFileReport final : public ConversionReport {
public:
    // Both hooks do nothing, so WriteOutput only writes the bytes; Convert itself reports the path
    // and what was written.
    void OutputPathNamed(std::string_view /*path*/) override {}
    void ShowMessage(std::string_view /*text*/) override {}
};

}  // namespace

// Convert draws from random identifiers until UseIdSource swaps in another source; setupUi must
// run first because every later line reaches the controls through ui_.
PlantPage::PlantPage(QWidget* parent)
    : QWidget(parent), ids_(std::make_unique<RandomIdSource>()), ui_(std::make_unique<Ui::PlantPage>()) {
    ui_->setupUi(this);
    // A check that ends is handed to TakeFindings, which finds its row by the check's key.
    connect(&checks_, &BackgroundChecks::Finished, this, &PlantPage::TakeFindings);
    ui_->PlantTable->setModel(&plant_);
    ui_->PlantTable->verticalHeader()->hide();
    // Rows are sized from the font, with 6 pixels to spare, and not from the style's default.
    ui_->PlantTable->verticalHeader()->setDefaultSectionSize(ui_->PlantTable->fontMetrics().height() + 6);
    // The export's name takes what the other columns leave, so that the
    // columns fit across the table without a scroll bar.
    QHeaderView& header = *ui_->PlantTable->horizontalHeader();
    header.setStretchLastSection(false);
    header.setSectionResizeMode(PlantModel::kExport, QHeaderView::Stretch);
    // The focus frame's margin counts on both sides, plus 8 pixels; with a 2-pixel margin the
    // padding is 12.
    const int padding =
        2 * ui_->PlantTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui_->PlantTable) + 8;
    header.resizeSection(PlantModel::kAddress,
                         ui_->PlantTable->fontMetrics().horizontalAdvance(kWidestAddress) + padding);
    header.resizeSection(PlantModel::kName, ui_->PlantTable->fontMetrics().horizontalAdvance(kWidestName) + padding);
    // The read-only columns only ever hold short numbers and an icon, so they take the width of
    // what they show.
    for (const int column : {PlantModel::kSlaveId, PlantModel::kTags, PlantModel::kFindings}) {
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Tab moves on from the table as from every other control; the arrows move within it.
    ui_->PlantTable->setTabKeyNavigation(false);
    // With the WidgetShortcut context, Delete removes rows only while the table has focus, so
    // Delete in another control never removes rows.
    auto* remove = new QAction(QStringLiteral("Remove"), ui_->PlantTable);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    ui_->PlantTable->addAction(remove);
    connect(remove, &QAction::triggered, this, &PlantPage::RemoveSelected);
    // Keeps the details for the current row in step as the user moves through the table.
    connect(ui_->PlantTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PlantPage::ShowCurrentRow);
    ui_->PlantStatus->Say(ui_->PlantStatus->text());
    connect(ui_->AddExportsButton, &QPushButton::clicked, this, &PlantPage::AddExportsAsked);
    connect(ui_->OpenListButton, &QPushButton::clicked, this, &PlantPage::OpenListAsked);
    connect(ui_->SaveListButton, &QPushButton::clicked, this, &PlantPage::SaveListAsked);
    connect(ui_->ConvertPlantButton, &QPushButton::clicked, this, &PlantPage::ConvertAsked);
    connect(ui_->SavePlantAsButton, &QPushButton::clicked, this, &PlantPage::SaveAsAsked);
}

PlantPage::~PlantPage() = default;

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
    // Taken before Append, so only the new rows are checked; with 3 rows and 2 added, rows 3 and 4
    // are checked.
    const int first = plant_.rowCount();
    plant_.Append(devices);
    CheckRowsFrom(first, separators);
    Say(CountOf(devices.size(), "export", "exports") +
        QStringLiteral(" added; IP address and device name are edited in place.") + NameWarningsSaid() +
        AddressesSaid());
}

bool PlantPage::OpenList(const std::string& listPath, const Separators& separators) {
    const QString name = QFileInfo(QString::fromStdString(listPath)).fileName();
    std::vector<DeviceRow> devices;
    try {
        // A list that fails to read returns early, before any row or check is touched.
        devices = ReadDeviceList(listPath);
    } catch (const DeviceListError& failure) {
        Say(QStringLiteral("%1 not opened: %2").arg(name, QString::fromUtf8(failure.what())));
        return false;
    }
    // Old checks are cancelled while their rows still exist, because after Clear no row can give
    // their keys back.
    for (int row = 0; row < plant_.rowCount(); ++row) {
        if (const auto key = plant_.CheckOf(row)) checks_.Cancel(*key);
    }
    plant_.Clear();
    plant_.Append(devices);
    // The list path changes only once the list has been read.
    listPath_ = listPath;
    CheckRowsFrom(0, separators);
    Say(QStringLiteral("Opened %1: %2.").arg(name, CountOf(devices.size(), "device", "devices")) + NameWarningsSaid() +
        AddressesSaid());
    return true;
}

bool PlantPage::SaveList(const std::string& listPath) {
    const QString name = QFileInfo(QString::fromStdString(listPath)).fileName();
    // An empty plant gives no file at all rather than an empty list.
    if (RefuseEmpty(QStringLiteral("Nothing saved"))) return false;
    const std::vector<DeviceRow> devices = plant_.Devices();
    try {
        WriteDeviceList(listPath, devices);
    } catch (const DeviceListError& failure) {
        Say(QStringLiteral("%1 not saved: %2").arg(name, QString::fromUtf8(failure.what())));
        return false;
    }
    // Saving makes this list the page's place, so PlacePath and a later Convert follow it.
    listPath_ = listPath;
    Say(QStringLiteral("Saved %1: %2.").arg(name, CountOf(devices.size(), "device", "devices")));
    return true;
}

QString PlantPage::AddressesSaid() const {
    QStringList rows;
    const std::vector<DeviceRow> devices = plant_.Devices();
    for (const DeviceRow& row : devices) {
        // Devices numbers rows from 1, so the status names rows as the user counts them.
        if (LacksIpAddress(row)) rows << QString::number(row.line);
    }
    if (rows.isEmpty()) return {};
    // One row reads "Row 2 has"; rows 2 and 3 read "Rows 2, 3 have".
    const QString which = rows.size() == 1 ? QStringLiteral("Row %1 has").arg(rows.front())
                                           : QStringLiteral("Rows %1 have").arg(rows.join(QStringLiteral(", ")));
    return QStringLiteral(" %1 no IP address: Convert plant converts nothing until each row has one.").arg(which);
}

QString PlantPage::NameWarningsSaid() const {
    QString said;
    // Each warning becomes its own sentence after the status text; no warnings leave the status
    // line as it was.
    for (const QString& warning : plant_.NameWarnings()) said += QStringLiteral(" Warning: %1.").arg(warning);
    return said;
}

void PlantPage::RemoveSelected() {
    std::vector<int> rows;
    // Checks are cancelled while the numbers still match their rows, because Remove shifts every
    // later row up.
    for (const QModelIndex& index : ui_->PlantTable->selectionModel()->selectedRows()) rows.push_back(index.row());
    for (const int row : rows) {
        if (const auto key = plant_.CheckOf(row)) checks_.Cancel(*key);
    }
    plant_.Remove(std::move(rows));
}

std::string PlantPage::PlacePath() const {
    if (!listPath_.empty()) return listPath_;
    // With no list, the first row's export decides the folder; rows added later do not change it.
    return plant_.rowCount() > 0 ? plant_.ExportPath(0) : std::string();
}

std::string PlantPage::OutputPath(const Clock& clock) const {
    // With no rows there is no place, so no path is proposed.
    if (plant_.rowCount() == 0) return {};
    return DefaultOutputPath(PlacePath(), clock);
}

void PlantPage::Say(const QString& line) { ui_->PlantStatus->Say(line); }

bool PlantPage::RefuseEmpty(const QString& nothingDone) {
    if (plant_.rowCount() > 0) return false;
    Say(nothingDone + QStringLiteral(": the plant has no devices; add exports first."));
    return true;
}

// animateClick goes through clicked, so it ends in ConvertAsked just like a press by the user.
void PlantPage::PressConvert() { ui_->ConvertPlantButton->animateClick(); }

void PlantPage::UseIdSource(std::unique_ptr<IdSource> ids) { ids_ = std::move(ids); }

std::optional<PlantPage::Written> PlantPage::Convert(const std::string& outputPath, const QString& keepIdsFrom,
                                                     const Separators& separators,
                                                     const std::function<bool(const QString&)>& confirmReplace,
                                                     bool replaceAsked) {
    if (RefuseEmpty(kNothingWritten)) return std::nullopt;
    std::unique_ptr<IdReuse> keptIds;
    // An empty keepIdsFrom leaves keptIds null, and every identifier then comes fresh from ids_.
    if (!keepIdsFrom.isEmpty()) {
        try {
            keptIds = IdReuseFromFile(Utf8(keepIdsFrom), static_cast<std::size_t>(plant_.rowCount()), *ids_);
        } catch (const PreviousImportError& failure) {
            Say(kNothingWritten + QStringLiteral(": ") + QString::fromUtf8(failure.what()));
            return std::nullopt;
        }
    }
    const std::vector<DeviceRow> rows = plant_.Devices();
    // As --devices: each export's tags as corrected on the bench, from the file beside it.
    std::unique_ptr<CorrectionsStep> corrections;
    try {
        std::vector<std::string> exportPaths;
        for (const DeviceRow& row : rows) exportPaths.push_back(row.exportPath);
        // An empty result means no export has a corrections file, and no corrections step is made;
        // a step that is made wraps the kept ids, if any.
        if (auto read = CorrectionsForRun(std::nullopt, exportPaths); !read.empty())
            corrections = std::make_unique<CorrectionsStep>(std::move(read), keptIds.get());
    } catch (const CorrectionsError& failure) {
        Say(kNothingWritten + QStringLiteral(": ") + QString::fromUtf8(failure.what()));
        return std::nullopt;
    }
    // Tags are counted at the end of the chain: through the corrections when there are any, else
    // through the kept ids, which may be null.
    TagCount tags(corrections ? static_cast<DeviceTreeStep*>(corrections.get()) : keptIds.get());
    DeviceSet set = BuildDeviceSet(rows, *ids_, separators, &tags);
    // A row without an IP address would give its device "address": "", which nothing can reach.
    for (const DeviceRow& row : rows) {
        const bool failed = std::any_of(set.failures.begin(), set.failures.end(),
                                        [&](const RowFailure& failure) { return failure.line == row.line; });
        // Adds a missing-address failure only for rows that did not already fail, so each failed
        // row is listed once.
        if (!failed && LacksIpAddress(row))
            set.failures.push_back({row.line, row.exportText, std::string(kNoIpAddress)});
    }
    // Called even with no failures, so the marks of an earlier run are cleared.
    MarkFailures(set.failures);
    if (!set.failures.empty()) {
        // For example, "Nothing written: 2 of 5 devices failed; the marked rows say why."
        Say(QStringLiteral("%1: %2 of %3 failed; the marked rows say why.")
                .arg(kNothingWritten)
                .arg(set.failures.size())
                .arg(CountOf(rows.size(), "device", "devices")));
        return std::nullopt;
    }
    const QString fileName = QFileInfo(QString::fromStdString(outputPath)).fileName();
    try {
        // As --devices: the file replaces neither the list nor an export.
        if (!listPath_.empty()) RefuseToReplaceDeviceList(outputPath, listPath_);
        for (const DeviceRow& row : rows) RefuseToReplaceExport(outputPath, row.exportPath);
        // Nothing is written over without a word; kept ids over an earlier import show first what the SCADA will.
        std::vector<std::string> exports;
        for (const DeviceRow& row : rows) exports.push_back(row.exportPath);
        const QString file = QString::fromStdString(outputPath);
        // Own file means the same path and the same exports in the same order; removing, adding or
        // reordering a row turns it into someone else's file.
        const bool ownFile = outputPath == lastWritten_ && exports == lastExports_;
        // Example: a file that exists and that this page wrote last for these exports, with no
        // kept ids, is written over without asking; with kept ids the question is always asked.
        if (IsExistingFile(outputPath) && (keptIds != nullptr || (!ownFile && !replaceAsked))) {
            const QString question =
                keptIds != nullptr
                    ? ReplaceQuestion(file, *keptIds)
                    : WriteOverQuestion(
                          file, QStringLiteral("the plant's %1").arg(CountOf(rows.size(), "device", "devices")));
            // Declining leaves the file alone and gives nothing back.
            if (!confirmReplace(question)) {
                Say(QStringLiteral("%1: %2 is left as it was.").arg(kNothingWritten, fileName));
                return std::nullopt;
            }
        }
        PlantFileReport().WriteOutput(outputPath, set.bytes);
        // Recorded only after the write succeeds, so a failed write never lets the next run skip
        // the question.
        lastWritten_ = outputPath;
        lastExports_ = std::move(exports);
    } catch (const ConversionError& failure) {
        Say(kNothingWritten + QStringLiteral(": ") + QString::fromUtf8(failure.what()));
        return std::nullopt;
    }
    QString wrote = QStringLiteral("Wrote %1: %2, %3")
                        .arg(fileName, CountOf(rows.size(), "device", "devices"), CountOf(tags.tags, "tag", "tags"));
    if (corrections) {
        // AppliedCount says how many tags the bench corrections changed, and each finding of the
        // corrections gets its own line below.
        wrote += QStringLiteral(", %1 corrected on the bench").arg(corrections->AppliedCount());
        for (const auto& line : corrections->Findings()) wrote += QLatin1Char('\n') + QString::fromStdString(line);
    }
    if (keptIds != nullptr) wrote += QLatin1Char('\n') + ReuseStatusText(*keptIds);
    Say(wrote);
    // The bytes are moved out of the set only after the status line has been built from them.
    return Written{std::move(set.bytes), wrote};
}

bool PlantPage::IsChecking() const {
    for (int row = 0; row < plant_.rowCount(); ++row) {
        // A row waits for a check exactly while it holds a key, so any key means a check is still
        // running.
        if (plant_.CheckOf(row)) return true;
    }
    return false;
}

void PlantPage::CheckRowsFrom(int first, const Separators& separators) {
    for (int row = first; row < plant_.rowCount(); ++row) {
        // Each row takes its new key, and SetChecking forgets any findings the row had.
        plant_.SetChecking(row, checks_.Start(plant_.ExportPath(row), separators));
    }
}

void PlantPage::TakeFindings(BackgroundChecks::Key key, ExportFindings& findings) {
    const std::optional<int> row = plant_.RowOfCheck(key);
    // A check whose row was removed or replaced has no row left, and its findings are dropped.
    if (!row) return;
    plant_.SetFindings(*row, std::move(findings));
    // When the finished row is the current one, the details are shown again so they no longer show
    // it as being checked.
    if (ui_->PlantTable->currentIndex().row() == *row) ShowCurrentRow();
}

void PlantPage::ShowCurrentRow() {
    // With no current row, for instance after every row is removed, no signal is emitted.
    if (!ui_->PlantTable->currentIndex().isValid()) return;
    const int row = ui_->PlantTable->currentIndex().row();
    emit RowSelected(plant_.ExportPath(row), plant_.FindingsOf(row));
}

}  // namespace zorvan
