// The cases of a record row built from a tag's readings, which the command
// line's record and the window's model both build with RecordRowOf.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "probe/commissioning_record.h"

namespace zorvan {

/// The device of the cases: "PLC-1" at 10.0.0.5, slave id 7.
inline ScadaDevice RecordRowDevice() {
    // The address and slave id set here are what each expected row shows, unless the case's
    // settings give their own.
    ScadaDevice device;
    device.name = "PLC-1";
    device.address = "10.0.0.5";
    device.slaveId = "7";
    return device;
}

/// The tag of the cases: "Level", UInt16 at 400010.
inline ScadaTag RecordRowTag() {
    ScadaTag tag;
    // The offset "10" over the base "400000" is what the expected rows show as register 400010.
    tag.identity = {"Level", "10", "400000"};
    tag.type = "UInt16";
    return tag;
}

// One case: the reading of the pass before and of this pass, the time of the last good read, the
// settings the read ran with, and the row expected from them.
struct RecordRowCase {
    const char* what;
    std::optional<TagReading> before;   ///< the pass before's reading
    std::optional<TagReading> current;  ///< this pass's
    std::string lastGoodAt;
    ReadSettings settings;
    RecordRow row;  ///< the row that RecordRowOf builds, not checked
};

// Fields left out stay empty, so a failed reading carries only its error and a stopped one only
// its reason.
inline TagReading ReadingOf(ReadingStatus status, std::vector<std::uint16_t> words = {},
                            std::optional<std::string> value = {}, std::optional<std::string> error = {},
                            std::optional<std::string> note = {}) {
    TagReading reading;
    reading.status = status;
    reading.words = std::move(words);
    reading.value = std::move(value);
    reading.error = std::move(error);
    reading.note = std::move(note);
    return reading;
}

inline std::vector<RecordRowCase> RecordRowCases() {
    // 1234 shows in the rows as the word 04D2, and 1300 below as 0514, four hex digits each.
    const TagReading read = ReadingOf(ReadingStatus::Read, {1234}, "1234", {}, "the SCADA rounds it");
    const TagReading readAgain = ReadingOf(ReadingStatus::Read, {1300}, "1300");
    const TagReading failed = ReadingOf(ReadingStatus::Failed, {}, {}, "timeout");
    const TagReading stopped = ReadingOf(ReadingStatus::Stopped, {}, {}, "stopped");
    ReadSettings given;
    given.address = "127.0.0.1:1502";
    given.unitId = 5;
    // Every expected row shares the device, tag, register and type, so only what the reading
    // changes is passed in.
    const auto row = [](std::string address, std::string unitId, std::string value, std::string words,
                        std::string status, std::string lastGoodAt, std::string note = {}) {
        RecordRow r;
        r.device = "PLC-1";
        r.address = std::move(address);
        r.unitId = std::move(unitId);
        r.tag = "Level";
        r.reg = "400010";
        r.type = "UInt16";
        r.value = std::move(value);
        r.words = std::move(words);
        r.status = std::move(status);
        r.lastGoodAt = std::move(lastGoodAt);
        r.note = std::move(note);
        return r;
    };
    // This is passed both as the case's last good time and into its row, so the rows show that
    // time kept rather than made anew.
    const std::string at = "2026-12-17 14:02:11";
    // A stopped reading keeps the row of the pass before, whether read or failed; only with
    // nothing before does its own "stopped" show.
    return {
        {"not read yet", {}, {}, "", {}, row("10.0.0.5", "7", "", "", "", "")},
        {"read, with the reading's note",
         {},
         read,
         at,
         {},
         row("10.0.0.5", "7", "1234", "04D2", "ok", at, "the SCADA rounds it")},
        {"the address and unit id asked", {}, failed, "", given, row("127.0.0.1:1502", "5", "", "", "timeout", "")},
        {"a later pass's value", read, readAgain, at, {}, row("10.0.0.5", "7", "1300", "0514", "ok", at)},
        {"failed after a good read: no value now, its time kept",
         read,
         failed,
         at,
         {},
         row("10.0.0.5", "7", "", "", "timeout", at)},
        {"a later pass stopped: the value read before stays",
         read,
         stopped,
         at,
         {},
         row("10.0.0.5", "7", "1234", "04D2", "ok", at, "the SCADA rounds it")},
        {"stopped after a failure: the failure stays",
         failed,
         stopped,
         "",
         {},
         row("10.0.0.5", "7", "", "", "timeout", "")},
        {"stopped in the first pass", {}, stopped, "", {}, row("10.0.0.5", "7", "", "", "stopped", "")},
    };
}

}  // namespace zorvan
