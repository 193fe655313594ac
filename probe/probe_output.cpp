#include "probe_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "conversion/json_text.h"

namespace zorvan {
namespace {

constexpr std::string_view kMissing = "-";

/// memaddress + address as one register number, or both texts as they are.
std::string RegisterLabel(const PreviousTag& tag) {
    const auto& memaddress = tag.identity.memaddress;
    const auto& address = tag.identity.address;
    unsigned long base = 0;
    unsigned long offset = 0;
    if (memaddress && address && KindOfMemaddress(*memaddress)) {
        const char* end = address->data() + address->size();
        const auto result = std::from_chars(address->data(), end, offset);
        if (!address->empty() && result.ec == std::errc() && result.ptr == end) {
            std::from_chars(memaddress->data(), memaddress->data() + memaddress->size(), base);
            return std::to_string(base + offset);
        }
    }
    return std::string(memaddress ? std::string_view(*memaddress) : kMissing) + "+" +
           std::string(address ? std::string_view(*address) : kMissing);
}

std::string HexWord(std::uint16_t word) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04X", static_cast<unsigned>(word));
    return text.data();
}

void AppendJsonOrNull(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

bool IsJsonNumber(const std::string& value) { return value != "NaN" && value != "Infinity" && value != "-Infinity"; }

}  // namespace

std::string ProbeLine(const PreviousTag& tag, const TagReading& reading) {
    const bool bits = tag.identity.memaddress && KindOfMemaddress(*tag.identity.memaddress) &&
                      HoldsBits(*KindOfMemaddress(*tag.identity.memaddress));
    std::string line = JsonString(tag.identity.name.value_or(""));
    line += ' ';
    line += tag.type ? *tag.type : kMissing;
    line += ' ' + RegisterLabel(tag) + " [";
    for (std::size_t i = 0; i < reading.words.size(); ++i) {
        if (i > 0) line += ' ';
        line += bits ? std::to_string(reading.words[i]) : HexWord(reading.words[i]);
    }
    line += "] ";
    line += reading.error ? "error: " + *reading.error : reading.value.value_or("");
    return line;
}

std::string ProbeJsonLine(const PreviousTag& tag, const TagReading& reading) {
    std::string line = "{\"name\": ";
    AppendJsonOrNull(line, tag.identity.name);
    line += ", \"type\": ";
    AppendJsonOrNull(line, tag.type);
    line += ", \"memaddress\": ";
    AppendJsonOrNull(line, tag.identity.memaddress);
    line += ", \"address\": ";
    AppendJsonOrNull(line, tag.identity.address);
    line += ", \"words\": [";
    for (std::size_t i = 0; i < reading.words.size(); ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(reading.words[i]);
    }
    line += "], \"value\": ";
    line += reading.value && IsJsonNumber(*reading.value) ? *reading.value : "null";
    line += ", \"error\": ";
    AppendJsonOrNull(line, reading.error);
    line += '}';
    return line;
}

std::string ProbeCountsLine(const std::vector<TagReading>& readings) {
    const auto failed = static_cast<std::size_t>(
        std::count_if(readings.begin(), readings.end(), [](const TagReading& r) { return r.error.has_value(); }));
    return std::to_string(readings.size() - failed) + " tags read, " + std::to_string(failed) + " failed";
}

}  // namespace zorvan
