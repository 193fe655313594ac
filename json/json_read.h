// Reading JSON text into ordered trees that keep every member and each number as written.
#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "json_tree.h"

namespace zorvan {

/// JSON text that ReadObjectsOfArray cannot read; what() tells why.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the JSON text `text`, whose root is an array of objects, into one
/// tree per object, each rooted at that object. Members keep their order;
/// numbers keep the text they are written with (1.50 stays 1.50, 1e3 stays
/// 1e3); strings hold their unescaped bytes. A member named twice holds the
/// later value at the earlier place. Throws JsonReadError when the text is
/// not JSON or its root is not an array of objects. `text` needs no padding.
std::vector<std::unique_ptr<JsonTree>> ReadObjectsOfArray(std::string_view text);

}  // namespace zorvan
