// How --probe shows one tag's reading: as a line, a JSON object or a CSV row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device_stats.h"
#include "scada/scada_tag.h"
#include "tag_probe.h"

namespace zorvan {

/// One tag as a line: its device's name and its own as JSON strings, its
/// type, its register (TagRegisterLabel, e.g. 400010), the words in hex
/// ([0000 04D2], bits as 0 and 1) and the value, or "error: " and the
/// reason, then the reading's note in parentheses when it has one.
/// Missing fields show as "-".
std::string ProbeLine(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading);

/// One tag as a JSON object on one line, with exactly the members kind
/// ("tag", which tells it from ProbeDeviceJsonLine's objects), device
/// (the device's "name"), name, type, memaddress and address (strings as in
/// the file, null when missing), words (numbers), value (a number, or null
/// when not read or not finite), note (a string or null), error (a
/// string or null) and request (the SCADA's request that covers the tag,
/// {"first": "400001", "last": "400013"}, or null when it reads none).
std::string ProbeJsonLine(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading);

/// One device's counts since the read began as a JSON object on one line,
/// with exactly the members kind ("device"), device (its "name", null when
/// missing), address (the one read), requests, answers, timeouts,
/// exceptions, errors, discarded, last_ms and slowest_ms (milliseconds with
/// one decimal, null before any answer) and last_failure (why the last
/// request failed, null when it was answered).
std::string ProbeDeviceJsonLine(const ScadaDevice& device, std::string_view address, const DeviceStats& stats);

/// The header row of ProbeCsvRow: device,name,type,register,words,value,status,note.
std::string ProbeCsvHeader();

/// One tag as a CSV row (RFC 4180: fields quoted when they hold a comma, a
/// quote or a line break; text fields as SpreadsheetText makes them): the
/// device's name, the tag's name and type, its
/// register as in ProbeLine, the words in hex separated by spaces, the
/// value, "ok" or the reason it was not read, and the reading's note.
std::string ProbeCsvRow(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading);

/// The raw words as the probe shows them: four hex digits per register,
/// 0 or 1 per bit, separated by spaces.
std::string WordsText(const ScadaTag& tag, const TagReading& reading);

/// `text` for a cell of a spreadsheet that shows it as text: with a
/// leading apostrophe when it begins with "=", "+", "-", "@", a tab or a
/// carriage return, which a spreadsheet would take for a formula, or with
/// an apostrophe, which a spreadsheet would drop.
std::string SpreadsheetText(std::string_view text);

/// Whether a cell's `text` is a number as the SCADA writes one and a
/// spreadsheet reads one: an optional "-", digits, an optional fraction
/// and an optional exponent ("-1.5e-3"); "NaN", "Infinity", "" and "1." are not.
/// The one rule for the probe's CSV and JSON, the record and the window.
bool IsNumberCell(std::string_view text);

/// A value for a spreadsheet cell: a number (IsNumberCell) as it stands,
/// anything else as SpreadsheetText.
std::string ValueCell(std::string_view value);

/// A reading's value for a spreadsheet cell: a value that is a number
/// (TagReading::number) as the SCADA writes it, anything else as SpreadsheetText.
std::string ReadingValueCell(const TagReading& reading);

/// "ok" for a tag read, the reason for one that failed, "stopped", or
/// nothing for one not tried yet.
std::string StatusText(const TagReading& reading);

}  // namespace zorvan
