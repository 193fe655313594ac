// The SCADA's tag and device records, and which registers a tag reads or why it reads none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scada_types.h"
#include "tag_options.h"

namespace zorvan {

/// What identifies a tag record across conversions.
struct TagIdentity {
    std::optional<std::string> name;
    std::optional<std::string> address;     ///< the 1-based register number as text, e.g. "10"
    std::optional<std::string> memaddress;  ///< the register kind as text, e.g. "400000"
    bool operator==(const TagIdentity&) const = default;
};

/// A tag record as the SCADA holds it: in an import file, or built by a conversion.
struct ScadaTag {
    std::string id;  ///< the whole "id" text, "t_..." in our own files
    TagIdentity identity;
    std::optional<std::string> type;
    TagOptions options;  ///< what the SCADA applies to the value it reads
};

/// A device record as the SCADA holds it.
struct ScadaDevice {
    std::string id;  ///< the whole "id" text, "d_..." in our own files
    std::optional<std::string> name;
    std::optional<std::string> type;     ///< "ModbusTCP" for the devices of our files
    std::optional<std::string> address;  ///< "property"."address": `ip` or `ip:port`
    std::optional<std::string> port;     ///< "property"."port", which the SCADA's Modbus TCP driver ignores
    std::optional<std::string> slaveId;  ///< "property"."slaveid"
    std::vector<ScadaTag> tags;
};

/// The registers (or bits) one tag reads: `count` addresses of `kind` from
/// the 1-based `first`, as the SCADA numbers them.
struct RegisterSpan {
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint32_t first = 1;
    std::uint32_t count = 1;
    std::uint32_t Last() const { return first + count - 1; }
    bool operator==(const RegisterSpan&) const = default;
};

/// The last register number of every kind.
constexpr std::uint32_t kLastRegister = 65536;

/// A tag's "address" text read as a register number.
struct RegisterAddress {
    enum class Form : std::uint8_t {
        Register,    ///< a whole number from 1 to kLastRegister: `number` holds it
        OutOfRange,  ///< a whole number outside 1 to kLastRegister
        NotWhole,    ///< anything else: a fraction, an exponent, not a number
    };
    Form form = Form::NotWhole;
    std::uint32_t number = 0;
};

/// Reads an "address" text: decimal digits with an optional leading "-",
/// which is how the conversion writes every whole number and how the SCADA
/// holds addresses. No separators are involved.
RegisterAddress ReadRegisterAddress(std::string_view address);

/// Why a tag reads no register, as Resolve finds it, first problem first.
enum class TagProblem : std::uint8_t {
    NoMemaddress,       ///< no "memaddress"
    UnknownMemaddress,  ///< a "memaddress" that names no register kind
    UnknownType,        ///< no "type", or one outside ScadaModbusTypes
    BitNeedsBool,       ///< a type other than Bool on a coil or discrete input
    BadAddress,         ///< an "address" that is not a register number from 1 to 65536
    PastLastRegister,   ///< the value's registers run past kLastRegister
};

/// A tag that reads no register, and why, in the words the probe prints.
struct UnreadableTag {
    TagProblem problem = TagProblem::NoMemaddress;
    std::string reason;                ///< e.g. "a coil holds one bit; the tag must be Bool"
    std::optional<RegisterSpan> span;  ///< for PastLastRegister: the registers it would need
};

/// The registers `tag` reads as the SCADA reads them, or why it reads none:
/// the first of TagProblems. A Bool reads one bit of a coil or discrete
/// input, or one register; the other types read RegisterCount registers of
/// an input or holding register.
std::variant<RegisterSpan, UnreadableTag> Resolve(const ScadaTag& tag);

/// Every reason why `tag` reads no register, in the order of TagProblem,
/// each rule judged on its own where the fields it needs are readable (no
/// BitNeedsBool without a known kind and type, no PastLastRegister without
/// a register number). Empty when the tag reads its registers.
std::vector<UnreadableTag> TagProblems(const ScadaTag& tag);

/// Whether `tag` is a Bool on an input or holding register, of which the
/// SCADA reads a single bit (BoolOnRegisterRule says which).
bool ReadsBitOfRegister(const ScadaTag& tag);

/// "a coil holds one bit; the tag must be Bool" for the bit kinds.
std::string BitNeedsBoolReason(RegisterKind kind);

/// Register `number` of `kind` as the SCADA numbers it: the memaddress plus
/// the number, six digits at least ("000001", "400010", "465536").
std::string RegisterLabel(RegisterKind kind, std::uint32_t number);

/// "400010", or "400010 to 400011" for a span of several registers.
std::string SpanLabel(const RegisterSpan& span);

/// The register a tag names, as RegisterLabel writes it when its
/// memaddress and address are readable, else "memaddress+address" as the
/// texts stand, a missing one named as missing: "(no memaddress)+10",
/// "400000+(no address)".
std::string TagRegisterLabel(const ScadaTag& tag);

}  // namespace zorvan
