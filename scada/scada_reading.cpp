// What the SCADA shows for a tag's words, with the type it reads a shared register with.
#include "scada_reading.h"

#include <cmath>
#include <unordered_map>
#include <variant>

#include "json/json_text.h"
#include "scada_value.h"

namespace zorvan {
namespace {

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        // The separator goes only between parts, and only once some text has been written, so
        // leading empty parts add none.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

std::vector<std::size_t> TypeOwners(const std::vector<ScadaTag>& tags) {
    std::vector<std::size_t> owners(tags.size());
    std::unordered_map<std::uint32_t, std::size_t> firstAt;  // kind and register number -> first tag there
    for (std::size_t i = 0; i < tags.size(); ++i) {
        owners[i] = i;
        const auto& identity = tags[i].identity;
        const auto kind = identity.memaddress ? RegisterKindOf(*identity.memaddress) : std::nullopt;
        const RegisterAddress address = ReadRegisterAddress(identity.address.value_or(""));
        if (!kind || address.form != RegisterAddress::Form::Register) continue;
        // Packs kind and register into one key. Holding register 10 gives 3 × 65537 + 10 = 196621,
        // and the largest key, 4 × 65537 + 65536, fits easily in 32 bits.
        const std::uint32_t key = static_cast<std::uint32_t>(*kind) * (kLastRegister + 1) + address.number;
        // The first tag in file order at a key keeps ownership. A later tag takes it as owner even
        // if its own type would not resolve, since the look-up comes before its own Resolve.
        if (const auto found = firstAt.find(key); found != firstAt.end()) {
            owners[i] = found->second;
        } else if (std::holds_alternative<RegisterSpan>(Resolve(tags[i]))) {
            firstAt.emplace(key, i);
        }
    }
    return owners;
}

ScadaTag ReadWithTypeOf(const ScadaTag& tag, const ScadaTag& owner) {
    ScadaTag read = tag;
    read.type = owner.type;
    return read;
}

std::optional<ScadaReading> ShowAsScada(const ScadaTag& tag, const ScadaTag& owner,
                                        std::span<const std::uint16_t> words) {
    const auto resolved = Resolve(ReadWithTypeOf(tag, owner));
    const auto* span = std::get_if<RegisterSpan>(&resolved);
    if (span == nullptr) return std::nullopt;
    // Resolve succeeded with the owner's type, so that type is set and names a known SCADA type.
    const ScadaType& type = *FindScadaType(*owner.type);  // Resolve found it
    const std::optional<double> number = ScadaNumberOfWords(type, span->kind, words);
    if (!number) return std::nullopt;

    std::vector<std::string> notes;
    // Compares the optional type texts; a note appears only when the owner's type differs from the
    // tag's own.
    if (owner.type != tag.type) {
        notes.push_back("the SCADA reads " + RegisterLabel(span->kind, span->first) + " as " + *owner.type +
                        ", the type of " + JsonString(owner.identity.name.value_or("")));
    }
    // Only for a Bool on an input or holding register; a Bool on a coil or discrete input reads a
    // single bit.
    if (type.meaning == ValueMeaning::Bool && !HoldsBits(span->kind) && BoolWordHasOtherBits(words[0])) {
        notes.push_back("the SCADA reads bit 8 of this register");
    }
    const OptionsOutcome options = ApplyTagOptions(*number, tag.options);
    // The applied options share one comma-joined note, each unapplied option gets its own note,
    // and all notes are joined with "; ".
    if (!options.applied.empty()) notes.push_back(Joined(options.applied, ", "));
    for (const auto& unapplied : options.unapplied) notes.push_back(unapplied);

    ScadaReading reading{ScadaNumberText(options.value), std::nullopt, std::nullopt};
    // A NaN or infinite result still gets its text in value but no number.
    if (std::isfinite(options.value)) reading.number = options.value;
    if (!notes.empty()) reading.note = Joined(notes, "; ");
    return reading;
}

}  // namespace zorvan
