// Loading an export document into simdjson's DOM, with the reasons a load fails.
#pragma once

#include <simdjson.h>

#include <stdexcept>
#include <string>

namespace zorvan {

/// The export document could not be loaded; what() tells why in English.
class LoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Containers may nest this deep; one level more fails to load.
constexpr std::size_t kMaxNesting = 1000;

/// An export document loaded into simdjson's DOM. Its root is an object or
/// an array; the elements it hands out live as long as the document.
class ExportDocument {
public:
    /// Loads and parses the file at `path`. Throws LoadFailure when the file
    /// cannot be read, begins with a byte-order mark, is not valid JSON
    /// (UTF-8, at most kMaxNesting containers deep, only whitespace after the
    /// root) or has a root that is neither object nor array. A number too
    /// large for the parser (an integer beyond 64 bits, beyond the range of a
    /// double) is valid JSON and is read as the number 0.
    explicit ExportDocument(const std::string& path);

    // The DOM's elements point into the parser: the document never moves.
    ExportDocument(const ExportDocument&) = delete;
    ExportDocument& operator=(const ExportDocument&) = delete;

    simdjson::dom::element Root() const { return root_; }

private:
    void Parse();

    simdjson::padded_string bytes_;
    std::size_t length_ = 0;
    simdjson::dom::parser parser_;
    simdjson::dom::element root_;
};

}  // namespace zorvan
