// libFuzzer target: the input bytes are an export document, converted by the
// same ConvertExport as the window and the command line, into a scratch folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "conversion/convert_export.h"
#include "tests/support/recording_report.h"

namespace {

/// A scratch folder for the whole fuzzing process, on a memory file system
/// when there is one so that writing the export and the import file is cheap.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "zorvan-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

void WriteExport(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string exportPath = Scratch().File("export.json");
    const std::string outputPath = Scratch().File("import.JSON");
    WriteExport(exportPath, data, size);
    std::filesystem::remove(outputPath);

    zorvan::testing::RecordingReport report;
    zorvan::testing::ScriptedIds ids;
    const zorvan::testing::FixedClock clock;
    const zorvan::ConversionEnvironment env{ids, clock, zorvan::Separators{",", "."}};
    const zorvan::ConversionInputs inputs{exportPath, "192.168.1.50", "PLC-1", outputPath};
    try {
        const auto outcome = zorvan::ConvertExport(inputs, env, report);
        // All or nothing: a file exists exactly when the run says it wrote one.
        const bool written = outcome == zorvan::ConversionOutcome::Written;
        if (written != std::filesystem::exists(outputPath)) std::abort();
    } catch (const zorvan::ConversionError&) {
        // Writing into the scratch folder must not fail.
        std::abort();
    }
    return 0;
}
