#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zorvan {

/// The SCADA's Modbus data types, which a tag's "type" should be one of.
const std::vector<std::string_view>& ScadaModbusTypes();

/// How many 16-bit registers the SCADA reads for a tag of `type`: 1 for
/// Bool, Int16, UInt16 and their LE forms, 2 for the 32-bit types, 4 for
/// Float64 and Int64 in every form; nullopt for a type outside ScadaModbusTypes.
std::optional<unsigned> RegisterCount(std::string_view type);

/// A kind of Modbus data, as a tag's "memaddress" names it.
struct RegisterKind {
    std::string_view memaddress;  ///< "000000", "100000", "300000" or "400000"
    std::string_view name;        ///< "coil", "discrete input", "input register", "holding register"
    bool holdsBits;               ///< coils and discrete inputs hold one bit each, registers 16
};

/// The kind a "memaddress" text names, or null for any other text.
const RegisterKind* RegisterKindOf(std::string_view memaddress);

}  // namespace zorvan
