// The bytes of a device-import file, built the same way for one device and for several.
#include "import_file.h"

#include <algorithm>

#include "json/json_text.h"
#include "platform/large_buffer.h"

namespace zorvan {
namespace {

constexpr std::string_view kOpening = "[\r\n";
constexpr std::string_view kBetweenDevices = ",\r\n";
constexpr std::string_view kClosing = "\r\n]\r\n";

}  // namespace

ImportFileBuilder::ImportFileBuilder() : bytes_(kOpening) {}

void ImportFileBuilder::AppendDevice(const JsonTree& tree) {
    const std::size_t needed =
        bytes_.size() + kBetweenDevices.size() + JsonTextSize(tree, tree.Root()) + kClosing.size();
    if (needed > bytes_.capacity()) {
        // Room for the closing too, so that a single device is written into
        // one buffer of its exact size; growth stays geometric for several.
        bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));
        AdviseLargeBuffer(bytes_.data(), bytes_.capacity());
    }
    if (!first_) bytes_ += kBetweenDevices;
    first_ = false;
    AppendJsonText(bytes_, tree, tree.Root());
}

std::string ImportFileBuilder::Finish() {
    bytes_ += kClosing;
    std::string file = std::move(bytes_);
    bytes_ = kOpening;
    first_ = true;
    return file;
}

std::string ImportFileBytes(const JsonTree& tree) {
    ImportFileBuilder builder;
    builder.AppendDevice(tree);
    return builder.Finish();
}

}  // namespace zorvan
