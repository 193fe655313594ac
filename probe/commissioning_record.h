// The commissioning record: what was read and confirmed of each tag, as CSV and as a page to sign.
#pragma once

#include <ctime>
#include <optional>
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
    std::string checkedAt;     ///< local time of the tick, or empty
    std::string valueChecked;  ///< the value shown when the tag was ticked
    std::string checkedBy;     ///< the initials of whoever ticked, or empty
    std::string note;          ///< the reading's own note (why the SCADA's value is not the plain decoding)
    std::string remark;        ///< the user's remark
    std::string forced;        ///< the last value written to the tag, as typed; empty when never written
    std::string forcedAt;      ///< local time of that write
    std::string forcedBy;      ///< the initials of whoever wrote it (the record's checked by then), or empty
    std::string readBack;      ///< what the tag read back after it, or why the write failed
    std::string restored;      ///< the value put back by Restore, or empty
    std::string correction;    ///< the setting picked on the bench: "Float32MLE at 300022 (the field showed 21.5)"
    bool operator==(const RecordRow&) const = default;
};

/// What heads the printable page.
struct RecordHeader {
    std::string source;   ///< the plant list or export read
    std::string when;     ///< "2026-12-17 14:02"
    std::string version;  ///< "zorvan-convert 1.0.0" / "ZorvanConvert 1.0.0"
    std::string counts;   ///< "812 of 1,000 tags checked, 3 failed"
};

/// The columns of the CSV header, in order, joined by commas:
/// device,address,unit id,tag,register,type,value,value checked,changed since checked,words,status,
/// last good read,checked,time checked,checked by,note,remark,forced,time forced,forced by,read back,
/// restored,correction
std::string RecordCsvHeader();

/// The record as CSV: RFC 4180, CR LF line ends, RecordCsvHeader, one row per tag. "checked" is
/// "yes" or "no"; "changed since checked" is "yes" for a row RecordChangedSinceChecked, "no" for
/// another ticked row, empty for one not ticked. A text cell is written as SpreadsheetText makes it
/// (probe/probe_output.h); value cells as ValueCell, so numbers stay numbers.
std::string RecordCsv(const std::vector<RecordRow>& rows);

/// The rows of a saved record (RecordCsv's text, read by the one CSV reader; the apostrophe added
/// for spreadsheets removed again). Columns are found by the header's names. A record of an earlier
/// format reads the columns it lacks as empty (value checked, checked by, remark, the write columns,
/// correction), and one without a "remark" column reads its "note" (where the remark was kept) as
/// the remark; "changed since checked" is worked out again, not read. Throws RecordError naming the
/// line: an unknown or missing column, a row of another number of fields, a "checked" neither yes
/// nor no.
std::vector<RecordRow> ParseRecordCsv(std::string_view text);

/// A self-contained printable HTML page (UTF-8, inline CSS, no scripts): the header (repeated on
/// each printed page, which is numbered "page 2 of 5"), one table per device (by RecordDeviceKey)
/// in row order with failed, unchecked and changed-since-checked tags marked and the device's
/// counts at its end (the write columns in the table of a device with a tag written), then a sign-off block for the
/// commissioning engineer and the witness; every text HTML-escaped.
std::string RecordHtml(const RecordHeader& header, const std::vector<RecordRow>& rows);

/// The device a row belongs to: its name and address.
std::string RecordDeviceKey(const RecordRow& row);

/// The tag a row belongs to, across reads: device name, address, tag name and register.
std::string RecordKey(const RecordRow& row);

/// `row` with `outcome`, a write made at `time`, recorded: the value forced and when, and the read
/// back (the value, or the line that says why there is none) and who wrote it (`by`, the initials
/// the record's ticks take); a Restore (`restore`) fills only `restored`: the value put back, or the
/// line that says why it was not. A refused write is not recorded.
void RecordWrite(RecordRow& row, const TagWriteOutcome& outcome, bool restore, std::time_t time, std::string_view by);

/// Whether the row's tag was tried and not read: a status neither "ok", empty (not tried) nor
/// "stopped"; the one rule the page's marks and the counts share.
bool RecordFailed(const RecordRow& row);

/// Whether a tag ticked at `valueChecked` now shows `value`, another value; a tag not read now,
/// or ticked before it showed one, has not changed.
bool ChangedSinceChecked(std::string_view value, std::string_view valueChecked);

/// RecordChangedSinceChecked of the row's value, when it is ticked.
bool RecordChangedSinceChecked(const RecordRow& row);

/// `time` as the record writes a local time: "2026-12-17 14:02:11".
std::string RecordTimeText(std::time_t time);

/// What a read knows of one tag: its reading of the last pass and of the one before (null when
/// none), and when it last read a value (RecordTimeText, or empty).
struct TagReadings {
    const TagReading* current = nullptr;
    const TagReading* before = nullptr;
    std::string lastGoodAt;
};

/// The row of `tag` of `device` in a read with `settings`, the one builder for the command line
/// and the window: the address and unit id asked (the settings' standing for the device's
/// "address" and "slaveid"), the register as TagRegisterLabel, the reading's words (WordsText),
/// value, status (StatusText) and note, not checked. The reading is the current one, unless a stop
/// cut it short: then the one before, which is what the tag last read.
RecordRow RecordRowOf(const ScadaDevice& device, const ScadaTag& tag, const ReadSettings& settings,
                      const TagReadings& readings);

/// The two files of a saved record: the CSV and the printable page, never one file.
struct RecordFiles {
    std::string csv;
    std::string html;
};

/// The files of a record saved under `chosen`: the CSV at `chosen` and the page beside it with
/// ".html" in place of its extension; a name that ends in ".html" or ".htm" (any letter case) is
/// the page, and the CSV takes ".csv" in its place.
RecordFiles RecordFilesOf(const std::string& chosen);

/// A file a read takes in, which its record must not replace.
struct RecordInput {
    std::string path;
    std::string what;  ///< "the export", "the device list", "the earlier import"
};

/// Why a record must not be written at `recordPath`: "the record file is the export itself" when
/// it is one of `inputs` (IsSameFile), else nullopt.
std::optional<std::string> RecordReplacesInput(const std::string& recordPath, const std::vector<RecordInput>& inputs);

/// Saves one file of the record at `path` atomically (WriteFileAtomically), after removing the
/// temporary files that an earlier write of it left when it was killed (RemoveLeftoverTemporaries).
/// Throws std::system_error as WriteFileAtomically does.
void WriteRecordFile(const std::string& path, std::string_view bytes);

}  // namespace zorvan
