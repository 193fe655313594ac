#include "probe_command.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "console_report.h"
#include "conversion/convert_export.h"
#include "conversion/file_system.h"
#include "conversion/json_text.h"
#include "conversion/previous_ids.h"
#include "exit_codes.h"
#include "probe/device_probe.h"
#include "probe/probe_output.h"

namespace zorvan::cli {
namespace {

constexpr std::string_view kModbusTcp = "ModbusTCP";

/// Shows a conversion's messages as the command line does and keeps the
/// import file in memory instead of writing it.
class InMemoryReport final : public ConversionReport {
public:
    void OutputPathNamed(std::string_view /*path*/) override {}
    void ShowMessage(std::string_view text) override { console_.ShowMessage(text); }
    void FailureDetail(std::string_view detail) override { console_.FailureDetail(detail); }
    bool WantsMemo() const override { return false; }
    void ReplaceMemo(std::string_view /*text*/) override {}
    void WriteOutput(const std::string& /*path*/, std::string_view bytes) override { bytes_ = bytes; }
    bool WritesToOutputPath() const override { return false; }

    const std::string& Bytes() const { return bytes_; }

private:
    ConsoleReport console_{false};
    std::string bytes_;
};

/// The devices of `path`: those of an import file as they stand, or the
/// one device an export converts to. nullopt (with the reason shown) when
/// there is nothing to probe.
std::optional<std::vector<PreviousDevice>> LoadDevices(const std::string& path,
                                                       const std::optional<std::string>& ipAddress,
                                                       const Separators& separators) {
    std::string bytes;
    try {
        if (IsExistingFile(path)) bytes = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        PrintLine(stderr, "cannot read \"" + path + "\": " + e.code().message());
        return std::nullopt;
    }
    if (!IsImportFileText(bytes)) {
        InMemoryReport report;
        RandomIdSource ids;
        SystemClock clock;
        const ConversionEnvironment env{ids, clock, separators};
        // "-" names no file: the conversion writes only to the report.
        const ConversionOutcome outcome = ConvertExport({path, ipAddress.value_or(""), "", "-"}, env, report);
        if (outcome == ConversionOutcome::NoExportFile) PrintLine(stderr, "no file at " + path);
        if (outcome != ConversionOutcome::Written) return std::nullopt;
        bytes = report.Bytes();
    }
    try {
        return ParsePreviousImport(bytes);
    } catch (const PreviousImportError& failure) {
        PrintLine(stderr, path + ": " + failure.what());
        return std::nullopt;
    }
}

std::vector<const PreviousDevice*> ModbusTcpDevices(const std::vector<PreviousDevice>& devices) {
    std::vector<const PreviousDevice*> chosen;
    for (const auto& device : devices) {
        if (device.type == kModbusTcp) {
            chosen.push_back(&device);
        } else {
            PrintLine(stderr, "device " + JsonString(device.name.value_or("")) + " is of type " +
                                  JsonString(device.type.value_or("")) + ", not ModbusTCP: not probed");
        }
    }
    return chosen;
}

}  // namespace

void DefineProbeOptions(CLI::App& app, ProbeOptions& options) {
    options.flag = app.add_flag(
        "--probe", options.probe,
        "Read every tag of EXPORT (an export, or a device-import file) from the live device over Modbus TCP at "
        "--ip HOST[:PORT] (port 502 by default) and print what the SCADA would show. A probe only reads "
        "(function codes 01-04), never writes, and is safe on a running plant; no file is written");
    options.timeout = app.add_option("--timeout", options.timeoutMs,
                                     "With --probe: milliseconds to wait for the connection and for each answer "
                                     "(default: 1000)")
                          ->option_text("MS")
                          ->check(CLI::Range(1u, 3600000u))
                          ->needs(options.flag);
}

void CheckProbeOptions(const CLI::App& app, const ProbeOptions& options) {
    if (app.get_option("--json")->count() > 0 && !options.probe && app.get_option("--check")->count() == 0) {
        throw CLI::RequiresError("--json", "--check or --probe");
    }
    if (!options.probe) return;
    for (const char* excluded : {"--check", "--devices", "--output", "--name", "--reuse-ids"}) {
        if (app.get_option(excluded)->count() > 0) throw CLI::ExcludesError("--probe", excluded);
    }
}

int RunProbe(const std::string& exportPath, const std::optional<std::string>& ipAddress, bool json,
             const ProbeOptions& options, const Separators& separators) {
    const auto devices = LoadDevices(exportPath, ipAddress, separators);
    if (!devices) return kNotConverted;
    const auto chosen = ModbusTcpDevices(*devices);
    if (chosen.empty()) {
        PrintLine(stderr, "no ModbusTCP device to probe in " + exportPath);
        return kNotConverted;
    }
    if (ipAddress && chosen.size() > 1) {
        PrintLine(stderr, "--ip: " + exportPath + " holds " + std::to_string(chosen.size()) +
                              " ModbusTCP devices; --ip stands for the address of a file of one device");
        return kUsageError;
    }
    const ReaderFactory readers = ModbusTcpReaders(std::chrono::milliseconds(options.timeoutMs));
    std::vector<TagReading> all;
    for (const PreviousDevice* device : chosen) {
        const std::string address = ipAddress ? *ipAddress : device->address.value_or("");
        const std::vector<TagReading> readings = ProbeDevice(*device, address, readers);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            PrintLine(stdout, json ? ProbeJsonLine(device->tags[i], readings[i]) : ProbeLine(device->tags[i], readings[i]));
        }
        all.insert(all.end(), readings.begin(), readings.end());
    }
    PrintLine(stderr, ProbeCountsLine(all));
    const bool anyFailed = std::any_of(all.begin(), all.end(), [](const TagReading& r) { return r.error.has_value(); });
    return anyFailed ? kNotConverted : kConverted;
}

}  // namespace zorvan::cli
