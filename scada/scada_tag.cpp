// The SCADA's tag and device records, and which registers a tag reads or why it reads none.
#include "scada_tag.h"

#include "json/json_text.h"

namespace zorvan {
namespace {

// A missing text is quoted as the empty string.
std::string Quoted(const std::optional<std::string>& text) { return JsonString(text.value_or("")); }

UnreadableTag Unreadable(TagProblem problem, std::string reason, std::optional<RegisterSpan> span = std::nullopt) {
    return {problem, std::move(reason), span};
}

}  // namespace

RegisterAddress ReadRegisterAddress(std::string_view address) {
    const bool negative = address.starts_with('-');
    const std::string_view digits = negative ? address.substr(1) : address;
    // An empty text, a lone "-" or any non-digit (e.g. "1.5") yields the default form, NotWhole.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return {};
    const auto significant = digits.find_first_not_of('0');
    // All zeros, including "-0", are OutOfRange; this is checked before the sign.
    if (significant == std::string_view::npos) return {RegisterAddress::Form::OutOfRange, 0};  // zero
    const std::string_view value = digits.substr(significant);
    // Leading zeros are skipped first, so "0010" reads 10. More than five significant digits
    // cannot be at most 65536, and rejecting them keeps the parse below from overflowing.
    if (negative || value.size() > 5) return {RegisterAddress::Form::OutOfRange, 0};
    std::uint32_t number = 0;
    for (char digit : value) number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    // Example: "65537" parses but is OutOfRange.
    if (number > kLastRegister) return {RegisterAddress::Form::OutOfRange, 0};
    return {RegisterAddress::Form::Register, number};
}

std::string BitNeedsBoolReason(RegisterKind kind) {
    return KindWithArticle(kind) + " holds one bit; the tag must be Bool";
}

namespace {

/// The span `tag` names when its kind, type and address are readable, with
/// every problem found on the way; stops at the first when `firstOnly`.
std::optional<RegisterSpan> Examine(const ScadaTag& tag, bool firstOnly, std::vector<UnreadableTag>& problems) {
    // Records the problem and returns firstOnly, so a step returns early only when Resolve asks
    // for the first problem alone.
    const auto found = [&](TagProblem problem, std::string reason, std::optional<RegisterSpan> span = std::nullopt) {
        problems.push_back(Unreadable(problem, std::move(reason), span));
        return firstOnly;
    };
    const auto& memaddress = tag.identity.memaddress;
    std::optional<RegisterKind> kind;
    if (!memaddress) {
        if (found(TagProblem::NoMemaddress, "no register type (the tag has no memaddress)")) return std::nullopt;
    } else {
        kind = RegisterKindOf(*memaddress);
        if (!kind &&
            found(TagProblem::UnknownMemaddress, "memaddress " + Quoted(memaddress) + " is not a register type")) {
            return std::nullopt;
        }
    }
    const ScadaType* type = tag.type ? FindScadaType(*tag.type) : nullptr;
    if (type == nullptr && found(TagProblem::UnknownType, "type " + Quoted(tag.type) + " is not a SCADA Modbus type")) {
        return std::nullopt;
    }
    // Judged only when both kind and type are known.
    if (kind && type != nullptr && HoldsBits(*kind) && type->meaning != ValueMeaning::Bool &&
        found(TagProblem::BitNeedsBool, BitNeedsBoolReason(*kind))) {
        return std::nullopt;
    }
    const RegisterAddress address = ReadRegisterAddress(tag.identity.address.value_or(""));
    if (address.form != RegisterAddress::Form::Register) {
        // A bad address always stops, since the later checks need the number, so PastLastRegister
        // never follows BadAddress.
        found(TagProblem::BadAddress,
              "address " + Quoted(tag.identity.address) + " is not a register number from 1 to 65536");
        return std::nullopt;
    }
    // Reached after an earlier kind or type problem in all-problems mode; no span can be formed.
    if (!kind || type == nullptr) return std::nullopt;
    const RegisterSpan span{*kind, address.number, type->registers};
    // first is at most 65536 and count at most 4, so Last() cannot overflow. A Float64 at 65534
    // ends at 65537 and fails here.
    if (span.Last() > kLastRegister) {
        found(TagProblem::PastLastRegister,
              "address " + Quoted(tag.identity.address) + " and type " + *tag.type + " run past register 65536", span);
        return std::nullopt;
    }
    return span;
}

}  // namespace

std::variant<RegisterSpan, UnreadableTag> Resolve(const ScadaTag& tag) {
    std::vector<UnreadableTag> problems;
    const auto span = Examine(tag, true, problems);
    // With no problem recorded, Examine returned a span.
    if (!problems.empty()) return std::move(problems.front());
    return *span;
}

std::vector<UnreadableTag> TagProblems(const ScadaTag& tag) {
    std::vector<UnreadableTag> problems;
    Examine(tag, false, problems);
    return problems;
}

bool ReadsBitOfRegister(const ScadaTag& tag) {
    const ScadaType* type = tag.type ? FindScadaType(*tag.type) : nullptr;
    const auto kind = tag.identity.memaddress ? RegisterKindOf(*tag.identity.memaddress) : std::nullopt;
    // Independent of the address.
    return type != nullptr && type->meaning == ValueMeaning::Bool && kind && !HoldsBits(*kind);
}

std::string RegisterLabel(RegisterKind kind, std::uint32_t number) {
    const std::string_view memaddress = MemaddressOf(kind);
    // The memaddress text is parsed as a number and added to the register number: 400000 + 10
    // gives "400010". For coils, "000000" parses as 0, so register 1 gives "1", which is padded
    // back to "000001".
    std::string digits = std::to_string(static_cast<std::uint32_t>(std::stoul(std::string(memaddress))) + number);
    if (digits.size() < memaddress.size()) digits.insert(0, memaddress.size() - digits.size(), '0');
    return digits;
}

std::string SpanLabel(const RegisterSpan& span) {
    if (span.count == 1) return RegisterLabel(span.kind, span.first);
    return RegisterLabel(span.kind, span.first) + " to " + RegisterLabel(span.kind, span.Last());
}

std::string TagRegisterLabel(const ScadaTag& tag) {
    const auto& memaddress = tag.identity.memaddress;
    const auto& address = tag.identity.address;
    const auto kind = memaddress ? RegisterKindOf(*memaddress) : std::nullopt;
    const RegisterAddress number = ReadRegisterAddress(address.value_or(""));
    if (kind && number.form == RegisterAddress::Form::Register) return RegisterLabel(*kind, number.number);
    // Falls back to the raw texts when either the kind or the number is unreadable.
    return (memaddress ? *memaddress : "(no memaddress)") + "+" + (address ? *address : "(no address)");
}

}  // namespace zorvan
