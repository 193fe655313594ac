// Several devices converted into one import file, all or nothing.
#include "device_set.h"

#include <memory>
#include <optional>

#include "conversion/export_document.h"
#include "conversion/export_walk.h"
#include "conversion/import_file.h"
#include "platform/file_system.h"

namespace zorvan {
namespace {

/// Builds the device tree of one row; throws std::exception with what failed.
std::unique_ptr<JsonTree> BuildRow(const DeviceRow& row, IdSource& ids, const Separators& separators) {
    if (!IsExistingFile(row.exportPath)) throw std::runtime_error("no file at " + row.exportPath);
    auto tree = std::make_unique<JsonTree>();
    const auto document = std::make_unique<ExportDocument>(row.exportPath);
    const WalkResult walk = BuildDeviceTree(*document, {row.ipAddress, row.deviceName}, ids, separators, *tree);
    if (walk.emptyRoot) throw std::runtime_error("the export's root holds no members");
    if (!walk.deviceCreated) throw std::runtime_error("no variable object holds a recognised key");
    return tree;
}

}  // namespace

DeviceSet BuildDeviceSet(const std::vector<DeviceRow>& rows, IdSource& ids, const Separators& separators,
                         DeviceTreeStep* step) {
    DeviceSet set;
    ImportFileBuilder file;
    for (const DeviceRow& row : rows) {
        try {
            auto tree = BuildRow(row, ids, separators);
            if (!set.failures.empty()) continue;  // nothing will be written: only look for more failures
            if (step != nullptr) tree = step->Apply(std::move(tree));
            file.AppendDevice(*tree);
        } catch (const std::exception& failure) {
            set.failures.push_back({row.line, row.exportText, failure.what()});
        }
    }
    if (set.failures.empty()) set.bytes = file.Finish();
    return set;
}

}  // namespace zorvan
