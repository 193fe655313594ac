// The bytes of a device-import file, built the same way for one device and for several.
#pragma once

#include <string>

#include "json/json_tree.h"

namespace zorvan {

/// Collects the bytes of a device-import file: "[" CR LF, the text of each
/// device record, the records joined by "," CR LF, then CR LF "]" CR LF.
/// One file of one device and one of several are made by the same code, so
/// a one-device list gives exactly the single-device file.
class ImportFileBuilder {
public:
    ImportFileBuilder();

    /// Appends the text form of the device record `tree`.
    void AppendDevice(const JsonTree& tree);

    /// The finished file; the builder is empty afterwards.
    std::string Finish();

private:
    std::string bytes_;
    bool first_ = true;
};

/// The import file that holds the single device record `tree`.
std::string ImportFileBytes(const JsonTree& tree);

}  // namespace zorvan
