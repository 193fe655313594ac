// The commissioning record: what was read and confirmed, saved as CSV, read back, and printed as HTML.
#pragma once

#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "read_engine.h"
#include "scada/scada_tag.h"
#include "tag_probe.h"
#include "tag_write.h"

namespace zorvan {

/// A saved record could not be read; what() says why (with the line).
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One tag of the commissioning record, every field as the user sees it.
struct RecordRow {
    std::string device;   ///< the device's name
    std::string address;  ///< ip or ip:port the device is read at
    std::string unitId;   ///< the unit id asked, "5"
    std::string tag;      ///< the tag's name
    std::string reg;      ///< the register label, "400011"
    std::string type;
    std::string value;       ///< as the SCADA shows it; empty when not read
    std::string words;       ///< the raw words as the probe prints them
    std::string status;      ///< "ok" or why not
    std::string lastGoodAt;  ///< local time of the last good read, "2026-12-17 14:02:11", or empty
    bool checked = false;
    std::string checkedAt;  ///< local time of the tick, or empty
    std::string note;
    std::string forced;      ///< the last value written to the tag, as typed; empty when never written
    std::string forcedAt;    ///< local time of that write
    std::string readBack;    ///< what the tag read back after it, or why the write failed
    std::string restored;    ///< the value put back by Restore, or empty
    std::string correction;  ///< the setting picked on the bench: "Float32MLE at 300022 (the field showed 21.5)"
    bool operator==(const RecordRow&) const = default;
};

/// What heads the printable page.
struct RecordHeader {
    std::string source;   ///< the plant list or export read
    std::string when;     ///< "2026-12-17 14:02"
    std::string version;  ///< "zorvan-convert 1.0.0" / "ZorvanConvert 1.0.0"
    std::string counts;   ///< "812 of 1,000 tags checked, 3 failed"
};

/// The columns of the CSV header, in order:
/// device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note,
/// forced,time forced,read back,restored,correction
/// RFC 4180, CR LF line ends, a header row, one row per tag; "checked" is "yes" or "no"; a text
/// cell beginning with = + - @ (or tab/CR) is written as text for spreadsheets (leading apostrophe,
/// the probe's SpreadsheetText rule in probe/probe_output.h), numbers stay numbers. A text cell
/// that begins with an apostrophe itself gets one more, so that reading it back gives it unchanged.
std::string RecordCsv(const std::vector<RecordRow>& rows);

/// The rows of a saved record (RecordCsv's text, or one saved before the write columns came, which
/// has none of forced..restored, or before the correction column, which ends without it; a leading
/// UTF-8 byte-order mark skipped; the apostrophe added for spreadsheets removed again; LF line ends
/// and empty lines accepted). Throws RecordError naming the line.
std::vector<RecordRow> ParseRecordCsv(std::string_view text);

/// A self-contained printable HTML page (UTF-8, inline CSS, no scripts): the header, then one
/// table per device in row order, failed and unchecked tags marked; every text HTML-escaped.
std::string RecordHtml(const RecordHeader& header, const std::vector<RecordRow>& rows);

/// The tag a row belongs to, across reads: device name, tag name and register.
std::string RecordKey(const RecordRow& row);

/// `row` with `outcome`, a write made at `time`, recorded: the value forced and when, and the read
/// back (the value, or the line that says why there is none); a Restore (`restore`) fills only
/// `restored`: the value put back, or the line that says why it was not. A refused write is not
/// recorded.
void RecordWrite(RecordRow& row, const TagWriteOutcome& outcome, bool restore, std::time_t time);

/// Whether the row's tag was tried and not read: a status neither "ok", empty (not tried) nor
/// "stopped"; the one rule the page's marks and the counts share.
bool RecordFailed(const RecordRow& row);

/// `time` as the record writes a local time: "2026-12-17 14:02:11".
std::string RecordTimeText(std::time_t time);

/// The row of `tag` of `device` as `reading` found it in a read with
/// `settings`: the address and unit id asked (the settings' standing for the
/// device's "address" and "slaveid"), the register as TagRegisterLabel, the
/// words as WordsText, the status as StatusText, `lastGoodAt` as given, not
/// checked.
RecordRow ReadRecordRow(const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading,
                        const ReadSettings& settings, std::string lastGoodAt);

}  // namespace zorvan
