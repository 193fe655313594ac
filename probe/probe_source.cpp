// The devices a read takes from a file: an import file as it stands, or an export converted in memory.
#include "probe_source.h"

#include <memory>
#include <system_error>
#include <utility>

#include "conversion/convert_export.h"
#include "platform/file_system.h"
#include "scada/import_reader.h"

namespace zorvan {
namespace {

/// Passes a conversion's messages on.
class InMemoryReport final : public ConversionReport {
public:
    // The report holds only a reference to the messages, so it must not outlive them; here it
    // lives within one LoadProbeSource call.
    explicit InMemoryReport(const ConversionMessages& messages) : messages_(messages) {}
    // The output path is ignored because nothing is written.
    void OutputPathNamed(std::string_view /*path*/) override {}
    // A callback left unset simply drops that kind of message.
    void ShowMessage(std::string_view text) override {
        if (messages_.message) messages_.message(text);
    }
    void FailureDetail(std::string_view detail) override {
        if (messages_.failureDetail) messages_.failureDetail(detail);
    }

private:
    const ConversionMessages& messages_;
};

}  // namespace

ProbeSource LoadProbeSource(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
                            const Separators& separators, const ConversionMessages& messages,
                            const LoadStopCheck& stop) {
    // Stopping is checked only between steps, so a read or a conversion already under way runs to
    // its end.
    const auto stopIfAsked = [&] {
        if (stop && stop()) throw ProbeSourceStopped();
    };
    stopIfAsked();
    if (!IsExistingFile(path)) throw ProbeSourceError("no file at " + path);
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw ProbeSourceError("cannot read \"" + path + "\": " + e.code().message());
    }
    stopIfAsked();
    try {
        // A device-import file is recognised before any conversion is tried; it is returned as it
        // stands, marked as an import file and with no unconverted variables.
        if (auto devices = ImportFileDevicesIfAny(bytes)) return {std::move(*devices), true, {}};
    } catch (const ImportFileError& failure) {
        throw ProbeSourceError(path + " " + failure.what());
    }
    stopIfAsked();
    InMemoryReport report(messages);
    RandomIdSource ids;
    SystemClock clock;
    const ConversionEnvironment env{ids, clock, separators};
    InMemoryConversion converted = ConvertExportLeavingOutFailures({path, ipAddress, deviceName, {}}, env, report);
    // The true flag records that the conversion's messages have already told the user why.
    if (!converted.device) throw ProbeSourceError("nothing to probe: " + path + " does not convert", true);
    stopIfAsked();
    // An export always gives exactly one device.
    return {{DeviceOfTree(*converted.device)}, false, std::move(converted.leftOut)};
}

}  // namespace zorvan
