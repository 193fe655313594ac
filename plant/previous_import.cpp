// Reading an earlier device-import file whose ids a conversion keeps.
#include "previous_import.h"

#include <system_error>

#include "platform/file_system.h"
#include "scada/import_reader.h"

namespace zorvan {

std::vector<ScadaDevice> ParsePreviousImport(std::string_view bytes) {
    try {
        return ParseImportFile(bytes);
    } catch (const ImportFileError& failure) {
        throw PreviousImportError(std::string("the earlier import ") + failure.what());
    }
}

std::vector<ScadaDevice> ReadPreviousImport(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw PreviousImportError("cannot read the earlier import \"" + path + "\": " + e.code().message());
    }
    return ParsePreviousImport(bytes);
}

}  // namespace zorvan
