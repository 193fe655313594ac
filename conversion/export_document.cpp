// Loading an export document into simdjson's DOM, with the reasons a load fails.
#include "export_document.h"

#include <system_error>

#include "json/large_numbers.h"
#include "platform/file_system.h"
#include "platform/large_buffer.h"
#include "platform/text_basics.h"

namespace zorvan {

ExportDocument::ExportDocument(const std::string& path) {
    try {
        // simdjson's padded buffer: only the padding is cleared, not the whole size.
        length_ = ReadRegularFile(path, [this](std::size_t size) {
            bytes_ = simdjson::padded_string(size);
            AdviseLargeBuffer(bytes_.data(), size);
            return bytes_.data();
        });
    } catch (const std::system_error& e) {
        throw LoadFailure("cannot read the export: " + e.code().message());
    }
    Parse();
}

void ExportDocument::Parse() {
    const std::string_view bytes(bytes_.data(), length_);
    if (StartsWithUtf8ByteOrderMark(bytes)) throw LoadFailure("the export begins with a UTF-8 byte-order mark");
    if (auto error = parser_.allocate(length_, kMaxNesting)) {
        throw LoadFailure(std::string("the export is too large to parse: ") + simdjson::error_message(error));
    }
    auto error = parser_.parse(bytes_.data(), length_, false).get(root_);
    // JSON allows numbers of any size, and the conversion reads no number's
    // value, only that it is one: numbers too large for the parser are read
    // as 0, at a second parse that only such an export costs.
    if (error == simdjson::NUMBER_ERROR && BlankNumbersTooLargeToHold(bytes_.data(), length_) > 0) {
        error = parser_.parse(bytes_.data(), length_, false).get(root_);
    }
    if (error) throw LoadFailure(std::string("the export is not valid JSON: ") + simdjson::error_message(error));
    const auto type = root_.type();
    if (type != simdjson::dom::element_type::OBJECT && type != simdjson::dom::element_type::ARRAY) {
        throw LoadFailure("the export's root is neither an object nor an array");
    }
}

}  // namespace zorvan
