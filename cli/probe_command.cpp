// The --probe command: every tag of a file or a device list read from the live devices.
#include "probe_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "console_report.h"
#include "devices_command.h"
#include "exit_codes.h"
#include "json/json_text.h"
#include "plant/device_list.h"
#include "platform/file_system.h"
#include "probe/commissioning_record.h"
#include "probe/device_address.h"
#include "probe/device_probe.h"
#include "probe/plant_source.h"
#include "probe/probe_output.h"
#include "probe/probe_source.h"
#include "probe/read_engine.h"
#include "probe/tag_pattern.h"

namespace zorvan::cli {
namespace {

/// Set by Ctrl+C while --repeat runs.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int /*signal*/) { gInterrupted = 1; }

constexpr const char* kGroup = "Probe";

enum class Format { Text, Json, Csv };

/// Keeps the tags whose name matches one of `patterns`; every tag without patterns.
void KeepMatchingTags(std::vector<ScadaDevice>& devices, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return;
    for (auto& device : devices) {
        std::erase_if(device.tags, [&](const ScadaTag& tag) {
            const std::string name = tag.identity.name.value_or("");
            return std::none_of(patterns.begin(), patterns.end(),
                                [&](const std::string& pattern) { return MatchesPattern(name, pattern); });
        });
    }
}

/// The pass a line of --repeat belongs to, and when it started.
struct PassStamp {
    int pass = 0;
    std::string time;  ///< RecordTimeText
};

/// A tag's line; with `stamp`, a CSV row and a JSON object end with the pass and its time.
std::string TagLine(Format format, const ScadaDevice& device, const ScadaTag& tag, const TagReading& reading,
                    const std::optional<PassStamp>& stamp) {
    switch (format) {
        case Format::Json: {
            std::string line = ProbeJsonLine(device, tag, reading);
            if (!stamp) return line;
            line.pop_back();  // the closing brace
            return line + ", \"pass\": " + std::to_string(stamp->pass) + ", \"time\": " + JsonString(stamp->time) + '}';
        }
        case Format::Csv: {
            const std::string row = ProbeCsvRow(device, tag, reading);
            return stamp ? row + ',' + std::to_string(stamp->pass) + ',' + stamp->time : row;
        }
        case Format::Text: break;
    }
    return ProbeLine(device, tag, reading);
}

std::string TimeOfDay(std::time_t now) {
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));  // one thread: localtime's buffer is safe
    return text;
}

/// Prints what each pass of a read finds, device by device in file order
/// whatever order they end in, and ends the read at Ctrl+C or when standard
/// output takes no more.
class ProbePrinter final : public ReadObserver {
public:
    ProbePrinter(const std::vector<ScadaDevice>& devices, Format format, const ProbeOptions& options,
                 const ReadSettings& settings)
        : devices_(devices),
          format_(format),
          options_(options),
          settings_(settings),
          previous_(devices.size()),
          ended_(devices.size()),
          current_(devices.size()),
          before_(devices.size()),
          lastGoodAt_(devices.size()) {
        for (std::size_t d = 0; d < devices.size(); ++d) {
            current_[d].resize(devices[d].tags.size());
            before_[d].resize(devices[d].tags.size());
            lastGoodAt_[d].resize(devices[d].tags.size());
        }
    }

    /// Whether writing the record failed, which ends the read.
    bool RecordFailed() const { return recordFailed_; }

    void PassStarted(int pass) override {
        nextToPrint_ = 0;
        if (!options_.repeatSeconds) return;
        const std::time_t now = std::time(nullptr);
        stamp_ = PassStamp{pass, RecordTimeText(now)};
        // The header goes where it leaves JSON lines and CSV rows readable.
        PrintLine(format_ == Format::Text ? stdout : stderr,
                  "-- pass " + std::to_string(pass) + " at " + TimeOfDay(now));
    }

    void TagRead(std::size_t d, std::size_t t, const TagReading& reading) override {
        if (options_.recordPath && reading.status == ReadingStatus::Read) {
            lastGoodAt_[d][t] = RecordTimeText(std::time(nullptr));
        }
    }

    void DeviceDone(std::size_t d, const std::vector<TagReading>& readings) override {
        for (std::size_t t = 0; t < readings.size(); ++t) {
            before_[d][t] = std::exchange(current_[d][t], readings[t]);
        }
        ended_[d] = readings;
        for (; nextToPrint_ < devices_.size() && ended_[nextToPrint_]; ++nextToPrint_) {
            Print(nextToPrint_, *ended_[nextToPrint_]);
            previous_[nextToPrint_] = std::move(*ended_[nextToPrint_]);
            ended_[nextToPrint_].reset();
        }
        std::fflush(stdout);
    }

    void PassFinished(int /*pass*/, const ReadCounts& /*counts*/) override {
        if (!options_.recordPath || recordFailed_) return;
        std::vector<RecordRow> rows;
        for (std::size_t d = 0; d < devices_.size(); ++d) {
            for (std::size_t t = 0; t < devices_[d].tags.size(); ++t) {
                const auto& current = current_[d][t];
                const auto& before = before_[d][t];
                rows.push_back(
                    RecordRowOf(devices_[d], devices_[d].tags[t], settings_,
                                {current ? &*current : nullptr, before ? &*before : nullptr, lastGoodAt_[d][t]}));
            }
        }
        try {
            WriteRecordFile(*options_.recordPath, RecordCsv(rows));
        } catch (const std::system_error& failure) {
            if (failure.code().category() == FolderFlushCategory()) return;  // the record is in place
            PrintLine(stderr, "--record: cannot write " + *options_.recordPath + ": " + failure.code().message());
            recordFailed_ = true;
        }
    }

    bool ShouldStop() override { return gInterrupted != 0 || StandardOutputFailed() || recordFailed_; }

private:
    void Print(std::size_t d, const std::vector<TagReading>& readings) {
        const ScadaDevice& device = devices_[d];
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (readings[i].status == ReadingStatus::Stopped) continue;  // not read because of Ctrl+C
            const bool changed = previous_[d].empty() || previous_[d][i].value != readings[i].value ||
                                 previous_[d][i].error != readings[i].error;
            if (!options_.changes || changed) {
                PrintLine(stdout, TagLine(format_, device, device.tags[i], readings[i], stamp_));
            }
        }
    }

    const std::vector<ScadaDevice>& devices_;
    Format format_;
    const ProbeOptions& options_;
    const ReadSettings& settings_;
    std::optional<PassStamp> stamp_;  ///< with --repeat, this pass's
    std::vector<std::vector<TagReading>> previous_;
    std::vector<std::optional<std::vector<TagReading>>> ended_;    ///< this pass's, not printed yet
    std::size_t nextToPrint_ = 0;                                  ///< the first device of this pass not printed
    std::vector<std::vector<std::optional<TagReading>>> current_;  ///< each tag's reading of this pass, for the record
    std::vector<std::vector<std::optional<TagReading>>> before_;   ///< and of the pass before
    std::vector<std::vector<std::string>> lastGoodAt_;             ///< each tag's last good read, RecordTimeText
    bool recordFailed_ = false;
};

/// Refuses "nan", which every range check lets through, and the infinities.
const CLI::Validator FiniteNumber(
    [](std::string& text) -> std::string {
        double number = 0;
        const bool finite = CLI::detail::lexical_cast(text, number) && std::isfinite(number);
        return finite ? std::string() : text + " is not a number of seconds";
    },
    "NUMBER");

/// Refuses an --ip whose host no name can be: one message, before anything is read.
bool IpHostFits(const std::optional<std::string>& ipAddress) {
    if (!ipAddress) return true;
    const auto address = ParseDeviceAddress(*ipAddress);
    if (!address || !HostNameTooLong(address->host)) return true;
    PrintLine(stderr, "--ip: the host name has " + std::to_string(address->host.size()) +
                          " characters; a host name has at most " + std::to_string(kMaxHostNameLength));
    return false;
}

}  // namespace

void DefineProbeOptions(CLI::App& app, ProbeOptions& options, CommandHelp& help) {
    const std::string probeHelp =
        "Read every tag of EXPORT (an export, or a device-import file of one or more devices), or of every export of "
        "--devices LIST, from the live devices over Modbus TCP at --ip HOST[:PORT], or at each device's \"address\" "
        "(port 502 when it names none, as the SCADA does; \"port\" is ignored), and print what the SCADA would "
        "show. Several devices are read side by side, up to " +
        std::to_string(kDevicesReadAtOnce) +
        " at a time, each on a connection of its own, and printed in file order. A probe only reads (function codes "
        "01-04), never writes, and is safe on a running plant; no file is written but the --record one";
    options.flag = app.add_flag("--probe", options.probe, probeHelp);
    options.flag->group(kGroup);
    app.add_option("--timeout", options.timeoutMs,
                   "With --probe: milliseconds to wait for the connection and for each answer (default: 1000)")
        ->option_text("MS")
        ->check(CLI::Range(1u, 3600000u))
        ->needs(options.flag)
        ->group(kGroup);
    app.add_option("--repeat", options.repeatSeconds,
                   "With --probe: read again every SECONDS until interrupted (Ctrl+C), with a header line before "
                   "each pass; the counts line covers every pass; with --csv and --json, each row ends with the "
                   "pass's number and start time")
        ->option_text("SECONDS")
        ->check(FiniteNumber)
        ->check(CLI::Range(0.0, 86400.0))
        ->needs(options.flag)
        ->group(kGroup);
    app.add_flag("--changes", options.changes,
                 "With --repeat: after the first pass, print only the tags whose value or reason changed since the "
                 "pass before")
        ->needs("--repeat")
        ->group(kGroup);
    app.add_option("--unit", options.unitId,
                   "With --probe: use unit id N (0-255) instead of the file's slave id, to find a device whose "
                   "slave number was mistyped")
        ->option_text("N")
        ->check(CLI::Range(0u, 255u))
        ->needs(options.flag)
        ->group(kGroup);
    app.add_option("--tags", options.tagPatterns,
                   "With --probe: only the tags whose name matches PATTERN (shell-style: * ? [a-z]; case-sensitive); "
                   "may be given several times")
        ->option_text("PATTERN")
        ->allow_extra_args(false)
        ->needs(options.flag)
        ->group(kGroup);
    app.add_flag("--csv", options.csv,
                 "With --probe: print a CSV header row and one row per tag (device,name,type,register,words,value,"
                 "status,note), for a spreadsheet")
        ->needs(options.flag)
        ->group(kGroup);
    app.add_flag("--verbose", options.verbose,
                 "With --probe: print every request and answer as hex frames on standard error")
        ->needs(options.flag)
        ->group(kGroup);
    app.add_option("--record", options.recordPath,
                   "With --probe: also write the commissioning record of what was read to FILE as CSV (" +
                       RecordCsvHeader() +
                       "), in one step; with --repeat, again after each pass. FILE must not be the export, the "
                       "device list or an export of the list")
        ->option_text("FILE")
        ->needs(options.flag)
        ->group(kGroup);
    help.SetExample(kGroup, "zorvan-convert --probe rio8-export.json --ip 192.168.1.50 --repeat 5 --changes");
}

void CheckProbeOptions(const CLI::App& app, const ProbeOptions& options) {
    if (app.get_option("--json")->count() > 0 && !options.probe && app.get_option("--check")->count() == 0) {
        throw CLI::RequiresError("--json", "--check or --probe");
    }
    if (!options.probe) return;
    for (const char* excluded : {"--check", "--output", "--name", "--reuse-ids"}) {
        if (app.get_option(excluded)->count() > 0) throw CLI::ExcludesError("--probe", excluded);
    }
    if (options.csv && app.get_option("--json")->count() > 0) throw CLI::ExcludesError("--csv", "--json");
}

namespace {

/// Says so when the --record file `recordPath` is one of `inputs`, which it must not replace.
bool RecordNamesAnInput(const std::string& recordPath, const std::vector<RecordInput>& inputs) {
    const auto why = RecordReplacesInput(recordPath, inputs);
    if (why) PrintLine(stderr, "--record: not writing " + recordPath + ": " + *why);
    return why.has_value();
}

/// Reads `devices` (loaded from `source`, with `ipAddress` standing for the
/// one device's address when given) and prints what they hold; `someFailed`
/// when loading them failed in part.
int ReadAndPrint(std::vector<ScadaDevice> devices, const std::string& source,
                 const std::optional<std::string>& ipAddress, bool json, const ProbeOptions& options, bool someFailed) {
    if (devices.empty()) {
        PrintLine(stderr, "no ModbusTCP device to probe in " + source);
        return kNotConverted;
    }
    KeepMatchingTags(devices, options.tagPatterns);
    if (std::all_of(devices.begin(), devices.end(), [](const ScadaDevice& device) { return device.tags.empty(); }) &&
        !options.tagPatterns.empty()) {
        PrintLine(stderr, "--tags: no tag of " + source + " matches");
        return kNotConverted;
    }

    const Format format = json ? Format::Json : options.csv ? Format::Csv : Format::Text;
    if (format == Format::Csv) PrintLine(stdout, ProbeCsvHeader() + (options.repeatSeconds ? ",pass,time" : ""));
    if (options.repeatSeconds) std::signal(SIGINT, OnInterrupt);
    ReadSettings settings;
    const auto timeout = std::chrono::milliseconds(options.timeoutMs);
    const bool verbose = options.verbose;
    // Devices read side by side log from threads of their own: one line at a time.
    const auto logMutex = std::make_shared<std::mutex>();
    settings.readers = [timeout, verbose, logMutex](const ScadaDevice& device) {
        FrameLog log;
        if (verbose) {
            const std::string label = JsonString(device.name.value_or("")) + " ";
            log = [label, logMutex](std::string_view line) {
                const std::lock_guard lock(*logMutex);
                PrintLine(stderr, label + std::string(line));
            };
        }
        return ModbusTcpReaders(timeout, log);
    };
    settings.address = ipAddress;
    if (options.unitId) settings.unitId = static_cast<std::uint8_t>(*options.unitId);
    if (options.repeatSeconds) {
        settings.repeatEvery = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(*options.repeatSeconds));
    }
    ProbePrinter printer(devices, format, options, settings);
    const ReadCounts counts = RunRead(devices, settings, printer);
    PrintLine(stderr, ReadCountsLine(counts));
    return counts.failed > 0 || someFailed || printer.RecordFailed() ? kNotConverted : kConverted;
}

}  // namespace

int RunProbe(const std::string& exportPath, const std::optional<std::string>& ipAddress, bool json,
             const ProbeOptions& options, const Separators& separators) {
    if (!IpHostFits(ipAddress)) return kUsageError;
    if (options.recordPath && RecordNamesAnInput(*options.recordPath, {{exportPath, "the export"}})) {
        return kNotConverted;
    }
    ConsoleReport console(false);
    const ConversionMessages messages{[&](std::string_view text) { console.ShowMessage(text); },
                                      [&](std::string_view detail) { console.FailureDetail(detail); }};
    std::vector<ScadaDevice> devices;
    bool someUnconverted = false;
    try {
        ProbeSource source = LoadProbeSource(exportPath, ipAddress.value_or(""), "", separators, messages);
        for (const auto& unconverted : source.unconvertedVariables) PrintLine(stderr, unconverted);
        someUnconverted = !source.unconvertedVariables.empty();
        ReadTargets targets = ModbusTcpTargets(std::move(source.devices), ipAddress.has_value());
        for (const auto& note : targets.notes) PrintLine(stderr, note);
        devices = std::move(targets.devices);
    } catch (const ProbeSourceError& failure) {
        if (!failure.ConversionSaidWhy()) PrintLine(stderr, failure.what());
        return kNotConverted;
    }
    if (ipAddress && devices.size() > 1) {
        PrintLine(stderr, "--ip: " + exportPath + " holds " + std::to_string(devices.size()) +
                              " ModbusTCP devices; --ip stands for the address of a file of one device");
        return kUsageError;
    }
    return ReadAndPrint(std::move(devices), exportPath, ipAddress, json, options, someUnconverted);
}

int RunDevicesProbe(const std::string& listPath, bool json, const ProbeOptions& options, const Separators& separators) {
    const auto rows = ReadListOrSayWhy(listPath);
    if (!rows) return kNotConverted;
    std::vector<RecordInput> inputs{{listPath, "the device list"}};
    for (const DeviceRow& row : *rows) inputs.push_back({row.exportPath, "an export of the list"});
    if (options.recordPath && RecordNamesAnInput(*options.recordPath, inputs)) return kNotConverted;
    PlantSource plant = LoadPlantSource(*rows, listPath, separators);
    for (const auto& line : plant.lines) PrintLine(stderr, line);
    return ReadAndPrint(std::move(plant.devices), listPath, std::nullopt, json, options, plant.someFailed);
}

}  // namespace zorvan::cli
