#include "probe_source.h"

#include <memory>
#include <optional>
#include <system_error>

#include "conversion/convert_export.h"
#include "conversion/file_system.h"
#include "conversion/import_reader.h"

namespace zorvan {
namespace {

/// Passes a conversion's messages on and writes nothing.
class InMemoryReport final : public ConversionReport {
public:
    explicit InMemoryReport(const ConversionMessages& messages) : messages_(messages) {}
    void OutputPathNamed(std::string_view /*path*/) override {}
    void ShowMessage(std::string_view text) override {
        if (messages_.message) messages_.message(text);
    }
    void FailureDetail(std::string_view detail) override {
        if (messages_.failureDetail) messages_.failureDetail(detail);
    }
    bool WantsMemo() const override { return false; }
    void ReplaceMemo(std::string_view /*text*/) override {}
    // Nothing is written, so "-" is never compared with the export.
    bool WritesToOutputPath() const override { return false; }
    void WriteOutput(const std::string& /*path*/, std::string_view /*bytes*/) override {}

private:
    const ConversionMessages& messages_;
};

/// Keeps the device a conversion built, read into the SCADA's terms.
class KeepDevice final : public DeviceTreeStep {
public:
    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override {
        device = DeviceOfTree(*built);
        return built;
    }
    std::optional<ScadaDevice> device;
};

}  // namespace

ProbeSource LoadProbeSource(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
                            const Separators& separators, const ConversionMessages& messages) {
    if (!IsExistingFile(path)) throw ProbeSourceError("no file at " + path);
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw ProbeSourceError("cannot read \"" + path + "\": " + e.code().message());
    }
    try {
        if (auto devices = ImportFileDevicesIfAny(bytes)) return {std::move(*devices), true};
    } catch (const ImportFileError& failure) {
        throw ProbeSourceError(path + " " + failure.what());
    }
    InMemoryReport report(messages);
    KeepDevice keep;
    RandomIdSource ids;
    SystemClock clock;
    const ConversionEnvironment env{ids, clock, separators};
    // "-" names no file: the conversion writes only to the report.
    ConvertExport({path, ipAddress, deviceName, "-"}, env, report, &keep);
    if (!keep.device) throw ProbeSourceError("nothing to probe: " + path + " does not convert", true);
    return {{std::move(*keep.device)}, false};
}

}  // namespace zorvan
