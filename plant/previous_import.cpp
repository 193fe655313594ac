// Reading an earlier device-import file whose ids and settings a conversion keeps.
#include "previous_import.h"

#include <system_error>

#include "json/json_read.h"
#include "platform/file_system.h"
#include "platform/text_basics.h"
#include "scada/import_reader.h"

namespace zorvan {

namespace {

// Turns only a std::system_error from reading the file into a PreviousImportError that names the
// path and the system's message; any other exception passes through unchanged.
std::string ReadBytes(const std::string& path) {
    try {
        return ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw PreviousImportError("cannot read the earlier import \"" + path + "\": " + e.code().message());
    }
}

// Runs `read` and returns its result. It rewraps the two parse failures, ImportFileError and
// JsonReadError, as PreviousImportError with the prefix "the earlier import", so callers need to
// catch only one type.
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
        // The same bytes are parsed twice: once into typed devices, and once as the raw objects of
        // the top-level array, so that members the device type does not model survive.
        previous.devices = ParseImportFile(bytes);
        // Only this raw read strips a UTF-8 byte order mark here.
        previous.records = ReadObjectsOfArray(WithoutUtf8ByteOrderMark(bytes));
        return previous;
    });
}

PreviousImport ReadPreviousImport(const std::string& path) { return ParsePreviousImport(ReadBytes(path)); }

// Skips building the raw record trees when only the devices are wanted, but reports the same
// errors as ReadPreviousImport.
std::vector<ScadaDevice> ReadPreviousDevices(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    return Reading([&] { return ParseImportFile(bytes); });
}

}  // namespace zorvan
