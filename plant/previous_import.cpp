// Reading an earlier device-import file whose ids and settings a conversion keeps.
#include "previous_import.h"

#include <algorithm>

#include <system_error>

#include "json/json_read.h"
#include "platform/file_system.h"
#include "platform/text_basics.h"
#include "scada/import_reader.h"

namespace zorvan {

namespace {

std::string ReadBytes(const std::string& path) {
    try {
        return ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw PreviousImportError("cannot read the earlier import \"" + path + "\": " + e.code().message());
    }
}

template <typename Read>
auto Reading(Read read) {
    try {
        return read();
    } catch (const ImportFileError& failure) {
        throw PreviousImportError(std::string("the earlier import ") + failure.what());
    } catch (const JsonReadError& failure) {
        throw PreviousImportError(std::string("the earlier import ") + failure.what());
    }
}

}  // namespace

PreviousImport ParsePreviousImport(std::string_view bytes) {
    return Reading([&] {
        PreviousImport previous;
        previous.devices = ParseImportFile(bytes);
        previous.records = ReadObjectsOfArray(WithoutUtf8ByteOrderMark(bytes));
        return previous;
    });
}

PreviousImport ReadPreviousImport(const std::string& path) { return ParsePreviousImport(ReadBytes(path)); }

std::vector<ScadaDevice> ReadPreviousDevices(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    return Reading([&] { return ParseImportFile(bytes); });
}

namespace {

/// `count` with a comma every three digits.
std::string Counted(std::size_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string Quoted(const ScadaDevice& device) { return "\"" + device.name.value_or("") + "\""; }

}  // namespace

std::string WhatFileHolds(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::system_error&) {
        return "nothing";
    }
    std::vector<ScadaDevice> devices;
    try {
        devices = ParseImportFile(bytes);
    } catch (const ImportFileError&) {
        return Counted(bytes.size()) + (bytes.size() == 1 ? " byte that is" : " bytes that are") + " no import file";
    }
    std::size_t tags = 0;
    for (const ScadaDevice& device : devices) tags += device.tags.size();
    const std::string tagCount = Counted(tags) + (tags == 1 ? " tag" : " tags");
    if (devices.size() == 1) return "device " + Quoted(devices.front()) + " with " + tagCount;
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t d = 0; d < std::min(kNamed, devices.size()); ++d)
        names += (d > 0 ? ", " : "") + Quoted(devices[d]);
    if (devices.size() > kNamed) names += ", ...";
    return Counted(devices.size()) + " devices" + (devices.empty() ? std::string() : " (" + names + ")") + " with " +
           tagCount;
}

}  // namespace zorvan
