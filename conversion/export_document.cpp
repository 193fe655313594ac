#include "export_document.h"

#include <system_error>

#include "file_system.h"

namespace zorvan {
namespace {

std::string ReadExport(const std::string& path) {
    try {
        return ReadRegularFile(path, simdjson::SIMDJSON_PADDING);
    } catch (const std::system_error& e) {
        throw LoadFailure("cannot read the export: " + e.code().message());
    }
}

}  // namespace

ExportDocument::ExportDocument(const std::string& path) : bytes_(ReadExport(path)) { Parse(); }

void ExportDocument::Parse() {
    if (bytes_.starts_with("\xEF\xBB\xBF")) throw LoadFailure("the export begins with a UTF-8 byte-order mark");
    if (auto error = parser_.allocate(bytes_.size(), kMaxNesting)) {
        throw LoadFailure(std::string("the export is too large to parse: ") + simdjson::error_message(error));
    }
    if (auto error = parser_.parse(simdjson::padded_string_view(bytes_)).get(root_)) {
        throw LoadFailure(std::string("the export is not valid JSON: ") + simdjson::error_message(error));
    }
    const auto type = root_.type();
    if (type != simdjson::dom::element_type::OBJECT && type != simdjson::dom::element_type::ARRAY) {
        throw LoadFailure("the export's root is neither an object nor an array");
    }
}

}  // namespace zorvan
