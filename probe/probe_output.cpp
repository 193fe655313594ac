// How --probe shows one tag's reading: as a line, a JSON object or a CSV row.
#include "probe_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "json/json_text.h"
#include "platform/text_basics.h"

namespace zorvan {
namespace {

// Shown in ProbeLine in place of a tag's missing type; a missing device or tag name shows as ""
// instead.
constexpr std::string_view kMissing = "-";

// A tag counts as bits only when it has a memaddress whose RegisterKindOf gives a kind and that
// kind HoldsBits; a tag with no memaddress, or one whose kind is not recognised, is shown as
// words.
bool ReadsBits(const ScadaTag& tag) {
    const auto kind = tag.identity.memaddress ? RegisterKindOf(*tag.identity.memaddress) : std::nullopt;
    return kind && HoldsBits(*kind);
}

// Eight characters hold the four hex digits of any 16-bit word plus the terminator; "%04X" pads
// with zeros, so 1234 becomes "04D2" and 7 becomes "0007".
std::string HexWord(std::uint16_t word) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04X", static_cast<unsigned>(word));
    return text.data();
}

// A missing field becomes the JSON literal null, not an empty string, so a reader can tell
// "absent" from "".
void AppendJsonOrNull(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

// A plain range check on '0' to '9', so the result does not depend on the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The end of the digits of `text` from `at`.
std::size_t DigitsEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

}  // namespace

// Words of a bit kind are written in decimal, all others as four hex digits: words {0, 1234} of a
// holding register give "0000 04D2", those of a coil give "0 1".
std::string WordsText(const ScadaTag& tag, const TagReading& reading) {
    const bool bits = ReadsBits(tag);
    std::string text;
    for (std::size_t i = 0; i < reading.words.size(); ++i) {
        if (i > 0) text += ' ';
        text += bits ? std::to_string(reading.words[i]) : HexWord(reading.words[i]);
    }
    return text;
}

// Only NotTried leaves the switch and falls through to the empty string below.
std::string StatusText(const TagReading& reading) {
    switch (reading.status) {
        case ReadingStatus::Read: return "ok";
        case ReadingStatus::Failed: return reading.error.value_or("failed");
        case ReadingStatus::Stopped: return "stopped";
        case ReadingStatus::NotTried: break;
    }
    return {};
}

std::string SpreadsheetText(std::string_view text) {
    // The set includes the apostrophe itself, so "'x" becomes "''x". It also includes "-", so a
    // negative number sent through here is prefixed too, which is why ValueCell checks
    // IsNumberCell first.
    if (!text.empty() && std::string_view("'=+-@\t\r").find(text.front()) != std::string_view::npos) {
        return "'" + std::string(text);
    }
    return std::string(text);
}

// Tracing "-1.5e-3": the sign moves at to 1, the digits end at 2, the '.' moves at to 3 and the
// digits end at 4, the 'e' and '-' move at to 6, and the digits end at 7, which is the size, so
// the result is true. For "1." no digits follow the '.', so it is false; for "" the first digit
// run is empty, so it is false.
bool IsNumberCell(std::string_view text) {
    std::size_t at = !text.empty() && text.front() == '-' ? 1 : 0;
    std::size_t end = DigitsEnd(text, at);
    if (end == at) return false;
    if (end < text.size() && text[end] == '.') {
        at = end + 1;
        end = DigitsEnd(text, at);
        if (end == at) return false;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        at = end + 1;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        end = DigitsEnd(text, at);
        if (end == at) return false;
    }
    return end == text.size();
}

std::string ValueCell(std::string_view value) {
    return IsNumberCell(value) ? std::string(value) : SpreadsheetText(value);
}

// This relies on the reading's own number flag rather than on IsNumberCell; a reading with no
// value gives an empty cell.
std::string ReadingValueCell(const TagReading& reading) {
    if (!reading.value) return {};
    return reading.number ? *reading.value : SpreadsheetText(*reading.value);
}

// Names go through JsonString so that a name holding spaces stays one quoted field on the line.
std::string ProbeLine(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading) {
    std::string line = JsonString(device.name.value_or("")) + ' ' + JsonString(tag.identity.name.value_or(""));
    line += ' ';
    line += tag.type ? *tag.type : kMissing;
    line += ' ' + TagRegisterLabel(tag) + " [" + WordsText(tag, reading) + "] ";
    // An error takes the place of the value even when both are set.
    line += reading.error ? "error: " + *reading.error : reading.value.value_or("");
    if (reading.note) line += " (" + *reading.note + ")";
    return line;
}

std::string ProbeJsonLine(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading) {
    std::string line = "{\"kind\": \"tag\", \"device\": ";
    AppendJsonOrNull(line, device.name);
    line += ", \"name\": ";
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
    // The value is written bare, as a JSON number, only when the reading marks it as a number; a
    // text value becomes null.
    line += reading.value && reading.number ? *reading.value : "null";
    line += ", \"note\": ";
    AppendJsonOrNull(line, reading.note);
    line += ", \"error\": ";
    AppendJsonOrNull(line, reading.error);
    line += ", \"request\": ";
    if (reading.request) {
        // The request's first and last registers are labelled with the request's own kind, as in
        // "400001" to "400013".
        line += "{\"first\": " + JsonString(RegisterLabel(reading.request->kind, reading.request->first)) +
                ", \"last\": " + JsonString(RegisterLabel(reading.request->kind, reading.request->Last())) + '}';
    } else {
        line += "null";
    }
    line += '}';
    return line;
}

std::string ProbeDeviceJsonLine(const ScadaDevice& device, std::string_view address, const DeviceStats& stats) {
    const auto milliseconds = [](const std::optional<std::chrono::microseconds>& took) {
        if (!took) return std::string("null");
        std::string text = ResponseTimeText(*took);
        // Dropping the last three characters turns ResponseTimeText's "12.3 ms" into 12.3, a bare
        // JSON number.
        return text.substr(0, text.size() - 3);  // less " ms"
    };
    std::string line = "{\"kind\": \"device\", \"device\": ";
    AppendJsonOrNull(line, device.name);
    line += ", \"address\": " + JsonString(address);
    line += ", \"requests\": " + std::to_string(stats.requests);
    line += ", \"answers\": " + std::to_string(stats.answers);
    line += ", \"timeouts\": " + std::to_string(stats.timeouts);
    line += ", \"exceptions\": " + std::to_string(stats.exceptions);
    line += ", \"errors\": " + std::to_string(stats.errors);
    line += ", \"discarded\": " + std::to_string(stats.discarded);
    line += ", \"last_ms\": " + milliseconds(stats.lastResponse);
    line += ", \"slowest_ms\": " + milliseconds(stats.slowestResponse);
    line += ", \"last_failure\": ";
    // An empty lastFailure means the last request was answered, so it is written as null.
    line += stats.lastFailure.empty() ? std::string("null") : JsonString(stats.lastFailure);
    line += '}';
    return line;
}

std::string ProbeCsvHeader() { return "device,name,type,register,words,value,status,note"; }

std::string ProbeCsvRow(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading) {
    // Every field but the value is text, which a spreadsheet must never take for a formula.
    const std::string fields[] = {SpreadsheetText(device.name.value_or("")),
                                  SpreadsheetText(tag.identity.name.value_or("")),
                                  SpreadsheetText(tag.type.value_or("")),
                                  SpreadsheetText(TagRegisterLabel(tag)),
                                  WordsText(tag, reading),
                                  ReadingValueCell(reading),
                                  SpreadsheetText(StatusText(reading)),
                                  SpreadsheetText(reading.note.value_or(""))};
    std::string row;
    for (const auto& field : fields) {
        // Checking the address as well covers an empty first field: AppendCsvField leaves the row
        // empty then, yet the second field still needs its comma.
        if (!row.empty() || &field != &fields[0]) row += ',';
        AppendCsvField(row, field);
    }
    return row;
}

}  // namespace zorvan
