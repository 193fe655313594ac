// The commissioning record: its CSV columns, reading it back, and the printable page.
#include "commissioning_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <utility>

#include "json/json_text.h"
#include "platform/file_system.h"
#include "platform/local_clock.h"
#include "platform/text_basics.h"
#include "probe_output.h"

namespace zorvan {
namespace {

/// How a column's cell is written and read back.
enum class CellKind {
    Text,     ///< SpreadsheetText, its apostrophe taken off again on reading
    Value,    ///< ValueCell: a number as it stands, else as Text
    YesNo,    ///< "yes" or "no"
    Derived,  ///< written from the rest of the row, never read back
};

/// One column of the record. A new column is one line of kColumns and a field of RecordRow.
struct Column {
    // Matched byte for byte against header fields when reading, and written unquoted into the
    // header by RecordCsvHeader, so a name must hold no comma, quote or line break.
    std::string_view name;
    CellKind kind;
    std::string RecordRow::*text;  ///< the field it holds (null for checked and derived columns)
    bool sinceFirstFormat;         ///< in every record; a later column reads as empty when missing
    const char* pageClass;         ///< the class of its cells on the printed page ("" none); null: not printed
};

constexpr std::string_view kChecked = "checked";
constexpr std::string_view kChangedSinceChecked = "changed since checked";

// The device, its address and unit id head each device's table on the page; whether a tick
// changed since shows in its row's mark and its checked cell.
const Column kColumns[] = {
    {"device", CellKind::Text, &RecordRow::device, true, nullptr},
    {"address", CellKind::Text, &RecordRow::address, true, nullptr},
    {"unit id", CellKind::Text, &RecordRow::unitId, true, nullptr},
    {"tag", CellKind::Text, &RecordRow::tag, true, ""},
    {"register", CellKind::Text, &RecordRow::reg, true, ""},
    {"type", CellKind::Text, &RecordRow::type, true, ""},
    {"value", CellKind::Value, &RecordRow::value, true, "value"},
    {"value checked", CellKind::Value, &RecordRow::valueChecked, false, ""},
    {kChangedSinceChecked, CellKind::Derived, nullptr, false, nullptr},
    {"words", CellKind::Text, &RecordRow::words, true, ""},
    {"status", CellKind::Text, &RecordRow::status, true, "status"},
    {"last good read", CellKind::Text, &RecordRow::lastGoodAt, true, ""},
    {kChecked, CellKind::YesNo, nullptr, true, "checked"},
    {"time checked", CellKind::Text, &RecordRow::checkedAt, true, ""},
    {"checked by", CellKind::Text, &RecordRow::checkedBy, false, ""},
    {"note", CellKind::Text, &RecordRow::note, true, ""},
    {"remark", CellKind::Text, &RecordRow::remark, false, ""},
    {"forced", CellKind::Value, &RecordRow::forced, false, ""},
    {"time forced", CellKind::Text, &RecordRow::forcedAt, false, ""},
    {"forced by", CellKind::Text, &RecordRow::forcedBy, false, ""},
    {"read back", CellKind::Value, &RecordRow::readBack, false, ""},
    {"restored", CellKind::Value, &RecordRow::restored, false, ""},
    {"correction", CellKind::Text, &RecordRow::correction, false, nullptr},
};

// Blank for an unchecked row rather than "no", so the column says something only where a tick
// exists to compare against.
std::string ChangedCell(const RecordRow& row) {
    if (!row.checked) return {};
    return RecordChangedSinceChecked(row) ? "yes" : "no";
}

// Text and Value columns read their field through the member pointer; YesNo and Derived have no
// field and are worked out from `checked` and the values instead.
std::string Cell(const Column& column, const RecordRow& row) {
    switch (column.kind) {
        case CellKind::Text: return SpreadsheetText(row.*column.text);
        case CellKind::Value: return ValueCell(row.*column.text);
        case CellKind::YesNo: return row.checked ? "yes" : "no";
        case CellKind::Derived: return ChangedCell(row);
    }
    // Reached only for a value outside the four kinds the switch covers.
    return {};
}

// Takes off one leading apostrophe only: "'007" gives "007" and "''x" gives "'x". Used for both
// Text and Value columns on reading.
std::string UntextCell(std::string cell) {
    if (!cell.empty() && cell.front() == '\'') cell.erase(0, 1);
    return cell;
}

[[noreturn]] void Fail(std::size_t line, const std::string& why) {
    throw RecordError("line " + std::to_string(line) + ": " + why);
}

/// For each column of kColumns, its place in a record with `header`; nullopt for a later column it lacks.
std::vector<std::optional<std::size_t>> PlacesOf(const CsvRecord& header) {
    // Indexed like kColumns, not like the header, so a column is found by its place in kColumns
    // whatever order the file uses.
    std::vector<std::optional<std::size_t>> places(std::size(kColumns));
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                        [&](const Column& c) { return c.name == header.fields[i]; });
        // Any header field that names no column stops the read; the message gives the full
        // expected header.
        if (known == std::end(kColumns)) {
            Fail(header.line,
                 "unknown column " + JsonString(header.fields[i]) + "; the header is " + RecordCsvHeader());
        }
        auto& place = places[static_cast<std::size_t>(known - std::begin(kColumns))];
        if (place) Fail(header.line, "the column " + JsonString(header.fields[i]) + " stands twice");
        place = i;
    }
    // Only columns present since the first format are required; a later one such as "remark" may
    // be absent and its slot stays nullopt.
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        if (!places[c] && kColumns[c].sinceFirstFormat) {
            Fail(header.line,
                 "the header has no column " + JsonString(kColumns[c].name) + "; the header is " + RecordCsvHeader());
        }
    }
    return places;
}

// The five characters that could end an element or a quoted attribute value are replaced, so text
// goes in literally both as cell content and in class attributes.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

/// `text` as a CSS string in double quotes: quotes, backslashes, angle brackets and control
/// characters as hex escapes, so that no text ends the string or the style sheet.
std::string CssString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass through unchanged, so UTF-8 text in a source or date stays
        // readable in the page header.
        if (c == '"' || c == '\\' || c == '<' || c == '>' || byte < 0x20 || byte == 0x7F) {
            char escape[8] = {};
            // The trailing space ends the hex escape, so a following character that is a hex digit
            // is not taken into it: a quote becomes "\22 ". At most five bytes with the
            // terminator, within the eight given.
            std::snprintf(escape, sizeof escape, "\\%X ", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Rules of equal weight are applied in order, so a row that is both failed and changed gets the
// purple shading of the later rule but the red left edge, whose rule comes last of the three
// edges.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em}"
    "h1{font-size:16pt;margin:0 0 .3em}h2{font-size:12pt;margin:1.2em 0 .3em}"
    ".head p{margin:.1em 0}"
    "table{border-collapse:collapse;width:100%;page-break-inside:auto}"
    "thead{display:table-header-group}"
    "tr{page-break-inside:avoid}"
    "th,td{border:1px solid #888;padding:2px 4px;text-align:left;vertical-align:top}"
    "th{background:#eee}"
    "tr.unchecked td.checked{font-weight:bold}"
    "tr.failed td{background:#fbdcdc}tr.failed td.status{font-weight:bold;color:#900}"
    "tr.changed td{background:#e6dcfb}tr.changed td.checked,tr.changed td.value{font-weight:bold;color:#50c}"
    "tr.unchecked td:first-child{border-left:4px solid #d90}"
    "tr.changed td:first-child{border-left:4px solid #70c}"
    "tr.failed td:first-child{border-left:4px solid #c00}"
    "tr.counts td{background:#f4f4f4;font-weight:bold}"
    ".signoff{margin-top:2em;page-break-inside:avoid}"
    ".signoff td{height:2.2em;vertical-align:bottom}.signoff th{width:12%}.signoff td{width:44%}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "@media print{body{margin:0}}";

/// The page rules: the header line at the top of every printed page, "page 2 of 5" at the bottom.
std::string PageStyle(const RecordHeader& header) {
    // Each of source and date is left out when empty; both come from outside data, hence CssString
    // below.
    std::string top = "Commissioning record";
    if (!header.source.empty()) top += " \xE2\x80\x94 " + header.source;
    if (!header.when.empty()) top += " \xE2\x80\x94 " + header.when;
    // Landscape: the tables have thirteen columns.
    return "@page{size:landscape;margin:16mm 12mm 16mm 12mm;@top-left{content:" + CssString(top) +
           ";font-size:8pt}@bottom-right{content:\"page \" counter(page) \" of \" counter(pages);font-size:8pt}}";
}

/// A device's counts, as its table's last row says them.
struct DeviceCounts {
    std::size_t tags = 0;
    std::size_t checked = 0;
    std::size_t failed = 0;
    std::size_t changed = 0;
};

// Counts of 1, 1, 0, 0 give "1 tag, 1 checked, 0 failed, 0 changed since checked"; only "tag" is
// made singular.
std::string CountsText(const DeviceCounts& counts) {
    return std::to_string(counts.tags) + (counts.tags == 1 ? " tag, " : " tags, ") + std::to_string(counts.checked) +
           " checked, " + std::to_string(counts.failed) + " failed, " + std::to_string(counts.changed) +
           " changed since checked";
}

/// How a printed column shows `row`: a tick that changed since says so, a tick without initials too.
std::string PageText(const Column& column, const RecordRow& row) {
    // The checked column is the one printed column without a field, so it is handled before the
    // member pointer is followed below.
    if (column.kind == CellKind::YesNo) {
        if (!row.checked) return "no";
        return RecordChangedSinceChecked(row) ? "yes, changed since" : "yes";
    }
    if (column.text == &RecordRow::checkedBy && row.checked && row.checkedBy.empty()) return "(none given)";
    // Printed as the field holds it, without the CSV cell form; the derived and correction columns
    // have a null pageClass, so they never reach here.
    return row.*column.text;
}

// The five columns that describe forcing a value and restoring it.
bool IsWriteColumn(const Column& column) {
    for (std::string RecordRow::*field :
         {&RecordRow::forced, &RecordRow::forcedAt, &RecordRow::forcedBy, &RecordRow::readBack, &RecordRow::restored}) {
        if (column.text == field) return true;
    }
    return false;
}

// A row counts as written once it has a forced or a restored value; a refused write sets neither.
bool Written(const RecordRow& row) { return !row.forced.empty() || !row.restored.empty(); }

/// Whether a device's table prints `column`: the write columns only when one of its tags was written,
/// so that a sheet of inputs keeps its width for what was read.
bool Printed(const Column& column, bool deviceWritten) {
    return column.pageClass != nullptr && (deviceWritten || !IsWriteColumn(column));
}

// The colspan of the counts row, so it spans exactly the printed cells: 18 columns when the device
// was written, 13 when not.
std::size_t PageColumnCount(bool deviceWritten) {
    return static_cast<std::size_t>(std::count_if(std::begin(kColumns), std::end(kColumns),
                                                  [&](const Column& c) { return Printed(c, deviceWritten); }));
}

// One row each for Name, Role, Signature and Date, with an empty cell for the engineer and one for
// the witness.
void AppendSignOff(std::string& out) {
    // Widths as attributes too: a page drawn without CSS tables still leaves room to sign.
    out +=
        "<table class=\"signoff\" width=\"100%\">\n<thead><tr><th width=\"12%\"></th><th width=\"44%\">"
        "Commissioning engineer</th><th width=\"44%\">Witness</th></tr></thead>\n";
    for (const char* line : {"Name", "Role", "Signature", "Date"}) {
        out += "<tr><th>";
        out += line;
        out += "</th><td>&nbsp;</td><td>&nbsp;</td></tr>\n";
    }
    out += "</table>\n";
}

}  // namespace

// Names joined in kColumns order with commas and no quoting, which the names allow; RecordCsv and
// the error messages of PlacesOf both use it.
std::string RecordCsvHeader() {
    std::string header;
    for (const Column& column : kColumns) {
        if (!header.empty()) header += ',';
        header += column.name;
    }
    return header;
}

// Every column is written, derived ones too, with CR LF after each record; each cell is quoted by
// AppendCsvField only when it needs it.
std::string RecordCsv(const std::vector<RecordRow>& rows) {
    std::string out = RecordCsvHeader();
    out += "\r\n";
    for (const auto& row : rows) {
        bool first = true;
        for (const Column& column : kColumns) {
            if (!first) out += ',';
            first = false;
            AppendCsvField(out, Cell(column, row));
        }
        out += "\r\n";
    }
    return out;
}

// Reads with the comma separator of ReadCsvRecords' default, the one RecordCsv writes.
std::vector<RecordRow> ParseRecordCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    try {
        records = ReadCsvRecords(text);
    } catch (const CsvSyntaxError& failure) {
        // A CSV fault becomes a RecordError in the same "line N: why" form as the others.
        Fail(failure.line(), failure.what());
    }
    // Reached for empty text or text of blank lines only.
    if (records.empty()) throw RecordError("line 1: no header row");
    const auto places = PlacesOf(records.front());
    // Every data row must have as many fields as the header, since cells are found by the header's
    // places.
    const std::size_t fields = records.front().fields.size();
    // Before the remark had a column of its own, "note" held it.
    const auto remark = std::find_if(std::begin(kColumns), std::end(kColumns),
                                     [](const Column& c) { return c.text == &RecordRow::remark; });
    // True when the header has no "remark" column, an older record, whose "note" held the remark.
    const bool remarkInNote = !places[static_cast<std::size_t>(remark - std::begin(kColumns))];
    std::vector<RecordRow> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != fields) {
            Fail(record.line,
                 std::to_string(record.fields.size()) + " fields, " + std::to_string(fields) + " expected");
        }
        RecordRow row;
        for (std::size_t c = 0; c < std::size(kColumns); ++c) {
            // A column absent from the header leaves its field empty in the row.
            if (!places[c]) continue;
            const Column& column = kColumns[c];
            const std::string& cell = record.fields[*places[c]];
            switch (column.kind) {
                case CellKind::Text:
                case CellKind::Value: row.*column.text = UntextCell(cell); break;
                case CellKind::YesNo:
                    // Only the exact words are accepted: "Yes" or an empty cell fails.
                    if (cell != "yes" && cell != "no") {
                        Fail(record.line, std::string(column.name) + " is " + JsonString(cell) + ", not yes or no");
                    }
                    row.checked = cell == "yes";
                    break;
                // The changed-since column is not read; RecordChangedSinceChecked works it out
                // again from value, value checked and the tick.
                case CellKind::Derived: break;
            }
        }
        // Moves the note into the remark and leaves the note empty.
        if (remarkInNote) row.remark = std::exchange(row.note, std::string());
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RecordHtml(const RecordHeader& header, const std::vector<RecordRow>& rows) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Commissioning record";
    if (!header.source.empty()) out += " \xE2\x80\x94 " + Escaped(header.source);
    out += "</title>\n<style>";
    out += kStyle;
    out += PageStyle(header);
    out += "</style>\n</head>\n<body>\n<div class=\"head\">\n<h1>Commissioning record</h1>\n";
    // Counted over every row of every device, for the page heading; each table counts its own
    // below.
    const std::size_t changed =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), RecordChangedSinceChecked));
    const std::string changedText = std::to_string(changed) + (changed == 1 ? " tag" : " tags");
    const std::pair<std::string_view, std::string> lines[] = {{"Read", header.source},
                                                              {"Date", header.when},
                                                              {"Program", header.version},
                                                              {"Tags", header.counts},
                                                              {"Changed since checked", changedText}};
    for (const auto& [label, text] : lines) {
        out += "<p><b>";
        out += label;
        out += ":</b> " + Escaped(text) + "</p>\n";
    }
    out +=
        "<p>A red edge and shading mark a failed tag, a purple one a tag whose value changed since it was "
        "checked, an orange edge one not checked.</p>\n</div>\n";
    // Devices in the order their first row comes; each table keeps its rows' order.
    std::vector<std::string> devices;
    // A device is the pair of name and address, so one name at two addresses makes two tables.
    for (const auto& row : rows) {
        const std::string key = RecordDeviceKey(row);
        if (std::find(devices.begin(), devices.end(), key) == devices.end()) devices.push_back(key);
    }
    for (const auto& device : devices) {
        const auto inDevice = [&](const RecordRow& r) { return RecordDeviceKey(r) == device; };
        // The device's first row gives its heading; every row of a device shares name and address
        // by the key.
        const auto first = std::find_if(rows.begin(), rows.end(), inDevice);
        // Decided per device, so one written tag widens only its own table.
        const bool written =
            std::any_of(rows.begin(), rows.end(), [&](const RecordRow& r) { return inDevice(r) && Written(r); });
        out += "<h2>" + Escaped(first->device) + "</h2>\n<p>" + Escaped(first->address) + ", unit id " +
               Escaped(first->unitId) + "</p>\n<table>\n<thead><tr>";
        for (const Column& column : kColumns) {
            if (!Printed(column, written)) continue;
            out += "<th>";
            out += column.name;
            out += "</th>";
        }
        out += "</tr></thead>\n<tbody>\n";
        DeviceCounts counts;
        for (const auto& row : rows) {
            if (!inDevice(row)) continue;
            ++counts.tags;
            if (row.checked) ++counts.checked;
            if (RecordFailed(row)) ++counts.failed;
            if (RecordChangedSinceChecked(row)) ++counts.changed;
            // A row can carry several classes at once, for example "failed unchecked"; kStyle
            // decides which look wins.
            std::vector<std::string> classes;
            if (RecordFailed(row)) classes.emplace_back("failed");
            if (RecordChangedSinceChecked(row)) classes.emplace_back("changed");
            if (!row.checked) classes.emplace_back("unchecked");
            std::string joined;
            for (const auto& cls : classes) joined += (joined.empty() ? "" : " ") + cls;
            out += joined.empty() ? "<tr>" : "<tr class=\"" + joined + "\">";
            for (const Column& column : kColumns) {
                if (!Printed(column, written)) continue;
                // A column whose pageClass is "" gets a bare cell.
                out += *column.pageClass ? std::string("<td class=\"") + column.pageClass + "\">" : "<td>";
                out += Escaped(PageText(column, row)) + "</td>";
            }
            out += "</tr>\n";
        }
        // The counts text holds only digits and fixed words, so it is not escaped.
        out += "<tr class=\"counts\"><td colspan=\"" + std::to_string(PageColumnCount(written)) + "\">" +
               CountsText(counts) + "</td></tr>\n</tbody>\n</table>\n";
    }
    AppendSignOff(out);
    out += "</body>\n</html>\n";
    return out;
}

// Name and address each pass through JsonString before the comma joins them; RecordHtml groups
// rows by this key.
std::string RecordDeviceKey(const RecordRow& row) { return JsonString(row.device) + ',' + JsonString(row.address); }

// Adds tag and register to the device key, naming one row of the record.
std::string RecordKey(const RecordRow& row) {
    return RecordDeviceKey(row) + ',' + JsonString(row.tag) + ',' + JsonString(row.reg);
}

void RecordWrite(RecordRow& row, const TagWriteOutcome& outcome, bool restore, std::time_t time, std::string_view by) {
    // Leaves the row as it was for a refused write; every other status records something.
    if (outcome.status == TagWriteOutcome::Status::Refused) return;  // nothing was sent
    const bool readBack =
        outcome.status == TagWriteOutcome::Status::Taken || outcome.status == TagWriteOutcome::Status::NotTaken;
    if (restore) {
        // A restore touches only `restored`: the value written when it was taken, else the
        // outcome's line; the forcing fields stay as they were.
        row.restored = outcome.status == TagWriteOutcome::Status::Taken ? outcome.written : outcome.line;
        return;
    }
    row.forced = outcome.written;
    row.forcedAt = RecordTimeText(time);
    row.forcedBy = by;
    // Dereferenced only for Taken and NotTaken, which need a read-back value; any other status
    // records the outcome's line instead.
    row.readBack = readBack ? *outcome.readBack.value : outcome.line;
    // A new force clears the old restore, so the row never pairs this force with an earlier
    // restore.
    row.restored.clear();
}

// An empty status, "ok" and "stopped" are not failures; every other text is.
bool RecordFailed(const RecordRow& row) { return !row.status.empty() && row.status != "ok" && row.status != "stopped"; }

// Compared as text, so "12" and "12.0" count as changed; an empty value on either side never does.
bool ChangedSinceChecked(std::string_view value, std::string_view valueChecked) {
    return !value.empty() && !valueChecked.empty() && value != valueChecked;
}

bool RecordChangedSinceChecked(const RecordRow& row) {
    return row.checked && ChangedSinceChecked(row.value, row.valueChecked);
}

std::string RecordTimeText(std::time_t time) {
    const std::tm local = LocalTimeOf(time);
    char text[32] = {};
    // Local time as year-month-day hours:minutes:seconds, well within 32 bytes.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

RecordRow RecordRowOf(const ScadaDevice& device, const ScadaTag& tag, const ReadSettings& settings,
                      const TagReadings& readings) {
    static const TagReading kNotRead;
    const TagReading* reading = readings.current;
    // A stopped current reading gives way to the one before, so the row keeps the last value
    // actually read.
    if (reading != nullptr && reading->status == ReadingStatus::Stopped && readings.before != nullptr) {
        reading = readings.before;
    }
    // With no current reading the one before is used; with neither, the default reading kNotRead,
    // which outlives every call as a static.
    if (reading == nullptr) reading = readings.before != nullptr ? readings.before : &kNotRead;
    RecordRow row;
    row.device = device.name.value_or("");
    row.address = AddressAsked(device, settings);
    // A unit id given in the settings wins over the device's own slave id.
    row.unitId = settings.unitId ? std::to_string(*settings.unitId) : device.slaveId.value_or("");
    row.tag = tag.identity.name.value_or("");
    row.reg = TagRegisterLabel(tag);
    row.type = tag.type.value_or("");
    row.value = reading->value.value_or("");
    row.words = WordsText(tag, *reading);
    row.status = StatusText(*reading);
    row.note = reading->note.value_or("");
    row.lastGoodAt = readings.lastGoodAt;
    return row;
}

// "out/rec.HTML" gives "out/rec.csv" and "out/rec.HTML"; "out/rec" gives "out/rec" and
// "out/rec.html". A dot in the folder, as in "a.b/rec", is no extension.
RecordFiles RecordFilesOf(const std::string& chosen) {
    const std::size_t folder = PlatformFolderPart(chosen).size();
    const std::size_t dot = chosen.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > folder;
    const std::string stem = hasExtension ? chosen.substr(0, dot) : chosen;
    const std::string extension = hasExtension ? ToLowerAscii(std::string_view(chosen).substr(dot)) : std::string();
    if (extension == ".html" || extension == ".htm") return {stem + ".csv", chosen};
    return {chosen, stem + ".html"};
}

// The message for the first input that is the record file; nullopt when none is.
std::optional<std::string> RecordReplacesInput(const std::string& recordPath, const std::vector<RecordInput>& inputs) {
    for (const RecordInput& input : inputs) {
        if (IsSameFile(recordPath, input.path)) return "the record file is " + input.what + " itself";
    }
    return std::nullopt;
}

void WriteRecordFile(const std::string& path, std::string_view bytes) {
    // Clears temporaries left beside `path` before the atomic write makes its own.
    RemoveLeftoverTemporaries(path);
    WriteFileAtomically(path, bytes);
}

}  // namespace zorvan
