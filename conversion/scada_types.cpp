/*
 * Holds the SCADA's fixed Modbus tables: the data types, each with how many 16-bit registers it
 * takes, and the four "memaddress" kinds. Lookups are linear scans by exact text over small
 * constant arrays. ScadaModbusTypes builds its name list once, in table order, and RegisterKindOf
 * returns pointers into a static array that remain valid for the whole program.
 */
#include "scada_types.h"

#include <array>

namespace zorvan {
namespace {

struct TypeWidth {
    std::string_view type;
    unsigned registers;
};

// The LE and MLE variants take the same number of registers as their base type.
constexpr std::array<TypeWidth, 19> kTypes{{
    {"Bool", 1},      {"Int16", 1},      {"UInt16", 1},     {"Int32", 2},       {"UInt32", 2},
    {"Float32", 2},   {"Float64", 4},    {"Int64", 4},      {"Int16LE", 1},     {"UInt16LE", 1},
    {"Int32LE", 2},   {"UInt32LE", 2},   {"Float32LE", 2},  {"Float64LE", 4},   {"Int64LE", 4},
    {"Int32MLE", 2},  {"UInt32MLE", 2},  {"Float32MLE", 2}, {"Float64MLE", 4},
}};

constexpr std::array<RegisterKind, 4> kKinds{{
    {"000000", "coil", true},
    {"100000", "discrete input", true},
    {"300000", "input register", false},
    {"400000", "holding register", false},
}};

}  // namespace

const std::vector<std::string_view>& ScadaModbusTypes() {
    static const std::vector<std::string_view> types = [] {
        std::vector<std::string_view> names;
        for (const auto& row : kTypes) names.push_back(row.type);
        return names;
    }();
    return types;
}

std::optional<unsigned> RegisterCount(std::string_view type) {
    for (const auto& row : kTypes) {
        if (row.type == type) return row.registers;
    }
    return std::nullopt;
}

// Only exact texts match, so "40000" or " 400000" give null.
const RegisterKind* RegisterKindOf(std::string_view memaddress) {
    for (const auto& kind : kKinds) {
        if (kind.memaddress == memaddress) return &kind;
    }
    return nullptr;
}

}  // namespace zorvan
