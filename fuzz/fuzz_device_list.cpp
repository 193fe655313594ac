// libFuzzer target: the input bytes are a device list, read as --devices reads it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plant/device_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto rows = zorvan::ParseDeviceList(text, "plant/");
        // A list that reads has rows, each with an export, in the order of its lines after the header.
        if (rows.empty()) std::abort();
        std::size_t previousLine = 1;
        for (const auto& row : rows) {
            if (row.exportText.empty() || row.exportPath.empty() || row.line <= previousLine) std::abort();
            previousLine = row.line;
        }
    } catch (const zorvan::DeviceListError&) {
    }
    return 0;
}
