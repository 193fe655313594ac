// The SCADA's Modbus types and register kinds, and how a type's value lies in its words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

/// The four kinds of Modbus data a tag's "memaddress" names. Each value is
/// the function code that reads the kind; nothing else is ever sent.
enum class RegisterKind : std::uint8_t {
    Coil = 1,             ///< "000000", read coils (01)
    DiscreteInput = 2,    ///< "100000", read discrete inputs (02)
    HoldingRegister = 3,  ///< "400000", read holding registers (03)
    InputRegister = 4,    ///< "300000", read input registers (04)
};

/// The kind a "memaddress" text names ("000000", "100000", "300000" or
/// "400000"); nullopt for any other text.
std::optional<RegisterKind> RegisterKindOf(std::string_view memaddress);

/// The "memaddress" text of `kind`, e.g. "400000".
std::string_view MemaddressOf(RegisterKind kind);

/// "coil", "discrete input", "input register" or "holding register".
std::string_view KindName(RegisterKind kind);

/// KindName with its article: "a coil", "an input register".
std::string KindWithArticle(RegisterKind kind);

/// Whether `kind` holds one bit per address (coils and discrete inputs)
/// rather than a 16-bit register.
constexpr bool HoldsBits(RegisterKind kind) {
    return kind == RegisterKind::Coil || kind == RegisterKind::DiscreteInput;
}

/// What a SCADA type's value is.
enum class ValueMeaning : std::uint8_t { Bool, Signed, Unsigned, Float };

/// How the device's registers hold a value, against its big-endian words.
enum class WordLayout : std::uint8_t {
    HighWordFirst,  ///< the plain forms: big-endian, high word first
    ReversedBytes,  ///< the LE forms: the value's bytes in reverse order
    LowWordFirst,   ///< the 32-bit MLE forms: the two words swapped
    SwappedHalves,  ///< Float64MLE: the two 32-bit halves swapped
};

/// One of the SCADA's Modbus data types.
struct ScadaType {
    std::string_view name;  ///< "Bool", "Int16", ..., "Float64MLE"
    unsigned registers;     ///< 16-bit registers the SCADA reads: 1, 2 or 4
    ValueMeaning meaning;
    WordLayout layout;
};

/// The SCADA type named exactly `name`, or null.
const ScadaType* FindScadaType(std::string_view name);

/// Whether `a` and `b` name two SCADA types of the same value and size that
/// differ only in byte or word order (Float32, Float32LE and Float32MLE;
/// Int16 and Int16LE); false for the same name twice and for a name outside
/// ScadaModbusTypes.
bool SameValueOtherOrder(std::string_view a, std::string_view b);

/// The names of the SCADA's Modbus data types, which a tag's "type" should be one of.
const std::vector<std::string_view>& ScadaModbusTypes();

/// How many 16-bit registers the SCADA reads for a tag of `type`: 1 for
/// Bool, Int16, UInt16 and their LE forms, 2 for the 32-bit types, 4 for
/// Float64 and Int64 in every form; nullopt for a type outside ScadaModbusTypes.
std::optional<unsigned> RegisterCount(std::string_view type);

}  // namespace zorvan
