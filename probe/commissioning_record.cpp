// The commissioning record: what was read and confirmed, saved as CSV, read back, and printed as HTML.
#include "commissioning_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <regex>

#include "json/json_text.h"
#include "platform/local_clock.h"
#include "platform/text_basics.h"
#include "probe_output.h"

namespace zorvan {
namespace {

constexpr std::size_t kColumns = 18;
constexpr std::string_view kHeader =
    "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note,"
    "forced,time forced,read back,restored,correction";
/// A record saved before writes were recorded: the columns up to "note".
constexpr std::size_t kColumnsBeforeWrites = 13;
/// The columns of the writes, after "note".
constexpr std::size_t kWriteColumns = 4;

bool IsNumber(const std::string& text) {
    static const std::regex kNumber(R"(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    return std::regex_match(text, kNumber);
}

/// A text cell: an apostrophe of its own doubled, as a spreadsheet reads it back.
std::string TextCell(const std::string& text) {
    if (!text.empty() && text.front() == '\'') return "'" + text;
    return SpreadsheetText(text);
}

std::string ValueCell(const std::string& value) { return IsNumber(value) ? value : TextCell(value); }

std::string UntextCell(std::string cell) {
    if (!cell.empty() && cell.front() == '\'') cell.erase(0, 1);
    return cell;
}

std::array<std::string, kColumns> Cells(const RecordRow& row) {
    return {TextCell(row.device),    TextCell(row.address),    TextCell(row.unitId),       TextCell(row.tag),
            TextCell(row.reg),       TextCell(row.type),       ValueCell(row.value),       TextCell(row.words),
            TextCell(row.status),    TextCell(row.lastGoodAt), row.checked ? "yes" : "no", TextCell(row.checkedAt),
            TextCell(row.note),      ValueCell(row.forced),    TextCell(row.forcedAt),     ValueCell(row.readBack),
            ValueCell(row.restored), TextCell(row.correction)};
}

[[noreturn]] void Fail(std::size_t line, const std::string& why) {
    throw RecordError("line " + std::to_string(line) + ": " + why);
}

struct CsvRecord {
    std::size_t line = 0;  ///< where it begins
    std::vector<std::string> fields;
};

/// RFC 4180 records, CR LF or LF line ends; empty lines skipped.
std::vector<CsvRecord> SplitRecords(std::string_view text) {
    std::vector<CsvRecord> records;
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        CsvRecord record{line, {}};
        std::string field;
        bool atEnd = false;
        while (!atEnd) {
            if (i < text.size() && text[i] == '"') {
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) Fail(opened, "a quoted field is not closed");
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    Fail(line, "text after a closing quote");
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') Fail(line, "a quote inside an unquoted field");
                    field += text[i++];
                }
            }
            record.fields.push_back(std::move(field));
            field.clear();
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < text.size() && text[i] == '\r') {
                if (i + 1 >= text.size() || text[i + 1] != '\n') Fail(line, "a carriage return outside quotes");
                ++i;
            }
            if (i < text.size()) {
                ++i;  // the line feed
                ++line;
            }
            atEnd = true;
        }
        records.push_back(std::move(record));
    }
    return records;
}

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

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em}"
    "h1{font-size:16pt;margin:0 0 .3em}h2{font-size:12pt;margin:1.2em 0 .3em}"
    ".head p{margin:.1em 0}"
    "table{border-collapse:collapse;width:100%;page-break-inside:auto}"
    "tr{page-break-inside:avoid}"
    "th,td{border:1px solid #888;padding:2px 4px;text-align:left;vertical-align:top}"
    "th{background:#eee}"
    "tr.unchecked td.checked{font-weight:bold}"
    "tr.failed td{background:#fbdcdc}tr.failed td.status{font-weight:bold;color:#900}"
    "tr.unchecked td:first-child{border-left:4px solid #d90}"
    "tr.failed td:first-child{border-left:4px solid #c00}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}";

}  // namespace

std::string RecordCsv(const std::vector<RecordRow>& rows) {
    std::string out(kHeader);
    out += "\r\n";
    for (const auto& row : rows) {
        const auto cells = Cells(row);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += ',';
            AppendCsvField(out, cells[i]);
        }
        out += "\r\n";
    }
    return out;
}

std::vector<RecordRow> ParseRecordCsv(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const auto records = SplitRecords(text);
    if (records.empty()) throw RecordError("line 1: no header row");
    std::vector<std::string> header;
    for (std::size_t from = 0, comma = 0; comma != std::string_view::npos; from = comma + 1) {
        comma = kHeader.find(',', from);
        header.emplace_back(kHeader.substr(from, comma == std::string_view::npos ? comma : comma - from));
    }
    // A record from before writes were recorded lacks their columns; one from before corrections, the last.
    const auto upToNote = std::vector<std::string>(header.begin(), header.begin() + kColumnsBeforeWrites);
    auto noteAndCorrection = upToNote;
    noteAndCorrection.push_back(header.back());
    const auto& fields = records.front().fields;
    const bool withWrites = fields == header || fields == std::vector<std::string>(header.begin(), header.end() - 1);
    const bool withCorrection = fields == header || fields == noteAndCorrection;
    if (!withWrites && !withCorrection && fields != upToNote)
        Fail(records.front().line, "the header is not \"" + std::string(kHeader) + "\"");
    const std::size_t columns = kColumnsBeforeWrites + (withWrites ? kWriteColumns : 0) + (withCorrection ? 1 : 0);
    std::vector<RecordRow> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& record = records[r];
        const auto& f = record.fields;
        if (f.size() != columns) {
            Fail(record.line, std::to_string(f.size()) + " fields, " + std::to_string(columns) + " expected");
        }
        RecordRow row;
        if (f[10] == "yes") {
            row.checked = true;
        } else if (f[10] != "no") {
            Fail(record.line, "checked is \"" + f[10] + "\", not yes or no");
        }
        row.device = UntextCell(f[0]);
        row.address = UntextCell(f[1]);
        row.unitId = UntextCell(f[2]);
        row.tag = UntextCell(f[3]);
        row.reg = UntextCell(f[4]);
        row.type = UntextCell(f[5]);
        row.value = UntextCell(f[6]);
        row.words = UntextCell(f[7]);
        row.status = UntextCell(f[8]);
        row.lastGoodAt = UntextCell(f[9]);
        row.checkedAt = UntextCell(f[11]);
        row.note = UntextCell(f[12]);
        if (withWrites) {
            row.forced = UntextCell(f[13]);
            row.forcedAt = UntextCell(f[14]);
            row.readBack = UntextCell(f[15]);
            row.restored = UntextCell(f[16]);
        }
        if (withCorrection) row.correction = UntextCell(f[columns - 1]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RecordHtml(const RecordHeader& header, const std::vector<RecordRow>& rows) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Commissioning record";
    if (!header.source.empty()) out += " \xE2\x80\x94 " + Escaped(header.source);
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<div class=\"head\">\n<h1>Commissioning record</h1>\n";
    const std::pair<std::string_view, const std::string*> lines[] = {
        {"Read", &header.source}, {"Date", &header.when}, {"Program", &header.version}, {"Tags", &header.counts}};
    for (const auto& [label, text] : lines) {
        out += "<p><b>";
        out += label;
        out += ":</b> " + Escaped(*text) + "</p>\n";
    }
    out += "<p>A red edge and shading mark a failed tag, an orange edge one not checked.</p>\n</div>\n";
    // Devices in the order their first row comes; each table keeps its rows' order.
    std::vector<std::string> devices;
    for (const auto& row : rows) {
        if (std::find(devices.begin(), devices.end(), row.device) == devices.end()) devices.push_back(row.device);
    }
    for (const auto& device : devices) {
        const auto first =
            std::find_if(rows.begin(), rows.end(), [&](const RecordRow& r) { return r.device == device; });
        out += "<h2>" + Escaped(device) + "</h2>\n<p>" + Escaped(first->address) + ", unit id " +
               Escaped(first->unitId) + "</p>\n<table>\n<tr>";
        for (const char* column : {"tag", "register", "type", "value", "words", "status", "last good read", "checked",
                                   "time checked", "note", "forced", "time forced", "read back", "restored"}) {
            out += "<th>";
            out += column;
            out += "</th>";
        }
        out += "</tr>\n";
        for (const auto& row : rows) {
            if (row.device != device) continue;
            std::string classes = RecordFailed(row) ? "failed" : "";
            if (!row.checked) classes += classes.empty() ? "unchecked" : " unchecked";
            out += classes.empty() ? "<tr>" : "<tr class=\"" + classes + "\">";
            const std::pair<const char*, std::string> cells[] = {
                {"", row.tag},        {"", row.reg},
                {"", row.type},       {"", row.value},
                {"", row.words},      {"status", row.status},
                {"", row.lastGoodAt}, {"checked", row.checked ? "yes" : "no"},
                {"", row.checkedAt},  {"", row.note},
                {"", row.forced},     {"", row.forcedAt},
                {"", row.readBack},   {"", row.restored}};
            for (const auto& [cls, text] : cells) {
                out += *cls ? std::string("<td class=\"") + cls + "\">" : "<td>";
                out += Escaped(text) + "</td>";
            }
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string RecordKey(const RecordRow& row) {
    return JsonString(row.device) + ',' + JsonString(row.tag) + ',' + JsonString(row.reg);
}

void RecordWrite(RecordRow& row, const TagWriteOutcome& outcome, bool restore, std::time_t time) {
    if (outcome.status == TagWriteOutcome::Status::Refused) return;  // nothing was sent
    const bool readBack =
        outcome.status == TagWriteOutcome::Status::Taken || outcome.status == TagWriteOutcome::Status::NotTaken;
    if (restore) {
        row.restored = outcome.status == TagWriteOutcome::Status::Taken ? outcome.written : outcome.line;
        return;
    }
    row.forced = outcome.written;
    row.forcedAt = RecordTimeText(time);
    row.readBack = readBack ? *outcome.readBack.value : outcome.line;
    row.restored.clear();
}

bool RecordFailed(const RecordRow& row) { return !row.status.empty() && row.status != "ok" && row.status != "stopped"; }

std::string RecordTimeText(std::time_t time) {
    const std::tm local = LocalTimeOf(time);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

RecordRow ReadRecordRow(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading,
                        const ReadSettings& settings, std::string lastGoodAt) {
    RecordRow row;
    row.device = device.name.value_or("");
    row.address = AddressAsked(device, settings);
    row.unitId = settings.unitId ? std::to_string(*settings.unitId) : device.slaveId.value_or("");
    row.tag = tag.identity.name.value_or("");
    row.reg = TagRegisterLabel(tag);
    row.type = tag.type.value_or("");
    row.value = reading.value.value_or("");
    row.words = WordsText(tag, reading);
    row.status = StatusText(reading);
    row.lastGoodAt = std::move(lastGoodAt);
    return row;
}

}  // namespace zorvan
