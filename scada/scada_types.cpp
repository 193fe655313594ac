// The SCADA's Modbus types and register kinds, and how a type's value lies in its words.
#include "scada_types.h"

#include <array>

namespace zorvan {
namespace {

using enum ValueMeaning;
using enum WordLayout;

// Looked up by exact, case-sensitive name. Each entry gives the register count (1, 2 or 4), the
// value meaning and the word layout.
constexpr std::array<ScadaType, 19> kTypes{{
    {"Bool", 1, Bool, HighWordFirst},         {"Int16", 1, Signed, HighWordFirst},
    {"UInt16", 1, Unsigned, HighWordFirst},   {"Int32", 2, Signed, HighWordFirst},
    {"UInt32", 2, Unsigned, HighWordFirst},   {"Float32", 2, Float, HighWordFirst},
    {"Float64", 4, Float, HighWordFirst},     {"Int64", 4, Signed, HighWordFirst},
    {"Int16LE", 1, Signed, ReversedBytes},    {"UInt16LE", 1, Unsigned, ReversedBytes},
    {"Int32LE", 2, Signed, ReversedBytes},    {"UInt32LE", 2, Unsigned, ReversedBytes},
    {"Float32LE", 2, Float, ReversedBytes},   {"Float64LE", 4, Float, ReversedBytes},
    {"Int64LE", 4, Signed, ReversedBytes},    {"Int32MLE", 2, Signed, LowWordFirst},
    {"UInt32MLE", 2, Unsigned, LowWordFirst}, {"Float32MLE", 2, Float, LowWordFirst},
    {"Float64MLE", 4, Float, SwappedHalves},
}};

struct KindRow {
    RegisterKind kind;
    std::string_view memaddress;
    std::string_view name;
};

// Rows are in memaddress order, not in the order of the enum's function-code values.
constexpr std::array<KindRow, 4> kKinds{{
    {RegisterKind::Coil, "000000", "coil"},
    {RegisterKind::DiscreteInput, "100000", "discrete input"},
    {RegisterKind::InputRegister, "300000", "input register"},
    {RegisterKind::HoldingRegister, "400000", "holding register"},
}};

const KindRow& RowOf(RegisterKind kind) {
    for (const auto& row : kKinds) {
        if (row.kind == kind) return row;
    }
    // Only a value outside the four enumerators reaches this line, and it gets the coil row.
    return kKinds.front();  // every enumerator has a row
}

}  // namespace

std::optional<RegisterKind> RegisterKindOf(std::string_view memaddress) {
    for (const auto& row : kKinds) {
        // Exact text match, so "400000 " or "4" names no kind.
        if (row.memaddress == memaddress) return row.kind;
    }
    return std::nullopt;
}

std::string_view MemaddressOf(RegisterKind kind) { return RowOf(kind).memaddress; }

std::string_view KindName(RegisterKind kind) { return RowOf(kind).name; }

std::string KindWithArticle(RegisterKind kind) {
    const std::string_view name = KindName(kind);
    // Only "input register" takes "an".
    return (kind == RegisterKind::InputRegister ? "an " : "a ") + std::string(name);
}

const ScadaType* FindScadaType(std::string_view name) {
    for (const auto& type : kTypes) {
        // Returns a pointer into the constexpr table, valid for the whole program;
        // SameValueOtherOrder compares these pointers.
        if (type.name == name) return &type;
    }
    return nullptr;
}

bool SameValueOtherOrder(std::string_view a, std::string_view b) {
    const ScadaType* first = FindScadaType(a);
    const ScadaType* second = FindScadaType(b);
    // The same name twice gives the same pointer and so false. Float32 and Float32MLE (both Float,
    // 2 registers) give true, while Float64 and Int64 differ in meaning and give false.
    return first != nullptr && second != nullptr && first != second && first->meaning == second->meaning &&
           first->registers == second->registers;
}

const std::vector<std::string_view>& ScadaModbusTypes() {
    // Built once on first use, as a function-local static, in table order.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const auto& type : kTypes) all.push_back(type.name);
        return all;
    }();
    return names;
}

std::optional<unsigned> RegisterCount(std::string_view type) {
    const ScadaType* found = FindScadaType(type);
    if (found == nullptr) return std::nullopt;
    return found->registers;
}

}  // namespace zorvan
