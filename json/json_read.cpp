// Reading JSON text into ordered trees that keep every member and each number as written.
#include "json_read.h"

#include <simdjson.h>

#include <string>

namespace zorvan {
namespace {

namespace ondemand = simdjson::ondemand;

void Check(simdjson::error_code error) {
    if (error) throw JsonReadError(std::string("is not valid JSON: ") + simdjson::error_message(error));
}

/// A number's token as written: the raw token ends at the next token, blanks included.
std::string_view WithoutTrailingBlanks(std::string_view token) {
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    return token;
}

void ReadValue(ondemand::value value, JsonTree& tree, JsonTree::NodeId node) {
    ondemand::json_type type{};
    Check(value.type().get(type));
    switch (type) {
        case ondemand::json_type::object: {
            ondemand::object object;
            Check(value.get_object().get(object));
            tree.SetObject(node);
            for (auto field : object) {
                std::string_view key;
                Check(field.unescaped_key().get(key));
                // A later member of the same name replaces the value, not the place.
                const JsonTree::NodeId member = tree.PlaceMember(node, key);
                ondemand::value memberValue;
                Check(field.value().get(memberValue));
                ReadValue(memberValue, tree, member);
            }
            return;
        }
        case ondemand::json_type::array: {
            ondemand::array array;
            Check(value.get_array().get(array));
            tree.SetArray(node);
            for (auto element : array) {
                ondemand::value elementValue;
                Check(element.get(elementValue));
                ReadValue(elementValue, tree, tree.AppendElement(node));
            }
            return;
        }
        case ondemand::json_type::string: {
            std::string_view text;
            Check(value.get_string().get(text));
            return tree.SetString(node, text);
        }
        case ondemand::json_type::number: {
            // Kept as written; the number was checked with the whole text.
            return tree.SetNumberText(node, WithoutTrailingBlanks(value.raw_json_token()));
        }
        case ondemand::json_type::boolean: {
            bool flag = false;
            Check(value.get_bool().get(flag));
            return tree.SetBoolean(node, flag);
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            Check(value.is_null().get(isNull));
            if (!isNull) Check(simdjson::INCORRECT_TYPE);
            return tree.SetNull(node);
        }
    }
}

}  // namespace

std::vector<std::unique_ptr<JsonTree>> ReadObjectsOfArray(std::string_view text) {
    const simdjson::padded_string padded(text);
    // The whole text is checked first, so that what follows the array is checked too.
    simdjson::dom::parser checker;
    Check(checker.parse(padded).error());
    ondemand::parser parser;
    ondemand::document document;
    Check(parser.iterate(padded).get(document));
    ondemand::array records;
    if (document.get_array().get(records)) throw JsonReadError("is not an array of objects");
    std::vector<std::unique_ptr<JsonTree>> trees;
    for (auto element : records) {
        ondemand::value record;
        Check(element.get(record));
        ondemand::json_type type{};
        Check(record.type().get(type));
        if (type != ondemand::json_type::object) throw JsonReadError("is not an array of objects");
        auto tree = std::make_unique<JsonTree>();
        ReadValue(record, *tree, tree->Root());
        trees.push_back(std::move(tree));
    }
    return trees;
}

}  // namespace zorvan
