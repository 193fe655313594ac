// The --probe command: every tag of a file or a device list read from the live devices.
#include "probe_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "console_report.h"
#include "devices_command.h"
#include "exit_codes.h"
#include "expect_search.h"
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
#include "scada/scada_poll.h"

namespace zorvan::cli {
namespace {

/// Set by Ctrl+C while a read runs.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int /*signal*/) {
    gInterrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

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

/// Prints what each pass of a read finds as it comes, device by device in
/// file order whatever order they end in: each tag's line as soon as it and
/// the tags before it in its device are read, for the first device of the
/// pass not yet done; the later devices' lines wait until it is. Writes the
/// record after each pass, the one that Ctrl+C cuts short included, and ends
/// the read at Ctrl+C or when standard output takes no more.
class ProbePrinter final : public ReadObserver {
public:
    ProbePrinter(const std::vector<ScadaDevice>& devices, Format format, const ProbeOptions& options,
                 const ReadSettings& settings, ExpectSearch* expect)
        : devices_(devices),
          expect_(expect),
          format_(format),
          options_(options),
          settings_(settings),
          previous_(devices.size()),
          current_(devices.size()),
          printed_(devices.size()),
          done_(devices.size()),
          notes_(devices.size()),
          passNotes_(devices.size()),
          previousNotes_(devices.size()),
          before_(devices.size()),
          lastGoodAt_(devices.size()),
          counted_(devices.size()) {
        for (std::size_t d = 0; d < devices.size(); ++d) {
            current_[d].resize(devices[d].tags.size());
            before_[d].resize(devices[d].tags.size());
            lastGoodAt_[d].resize(devices[d].tags.size());
        }
    }

    /// Whether writing the record failed, which ends the read.
    bool RecordFailed() const { return recordFailed_; }

    /// Writes the record as it stands (every tag not read yet, before the
    /// first request), so that a path it cannot be written to is told
    /// before the read; false when it cannot be.
    bool WriteRecord() {
        if (!options_.recordPath || recordFailed_) return !recordFailed_;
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
            if (failure.code().category() == FolderFlushCategory()) return true;  // the record is in place
            PrintLine(stderr, "--record: cannot write " + *options_.recordPath + ": " + failure.code().message());
            recordFailed_ = true;
        }
        return !recordFailed_;
    }

    void PassStarted(int pass) override {
        nextToPrint_ = 0;
        pass_ = pass;
        for (std::size_t d = 0; d < devices_.size(); ++d) {
            // A reading that Ctrl+C cut short does not replace the one before it.
            for (std::size_t t = 0; t < current_[d].size(); ++t) {
                const auto& reading = current_[d][t];
                if (reading && (reading->status != ReadingStatus::Stopped || !before_[d][t])) before_[d][t] = reading;
            }
            current_[d].assign(devices_[d].tags.size(), std::nullopt);
            printed_[d] = 0;
            done_[d] = false;
        }
        if (!options_.repeatSeconds) return;
        const std::time_t now = std::time(nullptr);
        stamp_ = PassStamp{pass, RecordTimeText(now)};
        // The header goes where it leaves JSON lines and CSV rows readable.
        PrintLine(format_ == Format::Text ? stdout : stderr,
                  "-- pass " + std::to_string(pass) + " at " + TimeOfDay(now));
    }

    void TagRead(std::size_t d, std::size_t t, TagReading reading) override {
        if (options_.recordPath && reading.status == ReadingStatus::Read) {
            lastGoodAt_[d][t] = RecordTimeText(std::time(nullptr));
        }
        current_[d][t] = std::move(reading);
        if (d == nextToPrint_) PrintReady();
    }

    void DeviceCounted(std::size_t d, const DeviceStats& stats) override { counted_[d] = stats; }

    void DeviceNote(std::size_t d, const std::string& line) override {
        notes_[d].push_back(line);
        passNotes_[d].push_back(line);
        if (d == nextToPrint_) PrintReady();
    }

    void DeviceDone(std::size_t d, const ReadCounts& /*counts*/) override {
        // Every tag of the device has its reading by now (TagRead).
        done_[d] = true;
        PrintReady();
    }

    void PassFinished(int /*pass*/, const ReadCounts& /*counts*/) override {
        PrintDeviceCounts();
        WriteRecord();
    }

    bool ShouldStop() override { return gInterrupted != 0 || StandardOutputFailed() || recordFailed_; }

private:
    /// Each device's counts since the read began: a JSON object each after
    /// the pass's tags with --json, a line each on standard error with --verbose.
    void PrintDeviceCounts() {
        for (std::size_t d = 0; d < devices_.size(); ++d) {
            const ScadaDevice& device = devices_[d];
            const std::string address = AddressAsked(device, settings_);
            if (format_ == Format::Json) PrintLine(stdout, ProbeDeviceJsonLine(device, address, counted_[d]));
            if (options_.verbose) {
                PrintLine(stderr,
                          JsonString(device.name.value_or("")) + " " + address + ": " + DeviceStatsLine(counted_[d]));
            }
        }
        std::fflush(stdout);
    }

    /// Prints what can be printed in order: the first unfinished device's
    /// tags up to its first one not read yet, and every device before it.
    void PrintReady() {
        while (nextToPrint_ < devices_.size()) {
            const std::size_t d = nextToPrint_;
            PrintNotes(d);
            auto& printed = printed_[d];
            while (printed < current_[d].size() && current_[d][printed]) Print(d, printed++);
            if (!done_[d]) break;
            previousNotes_[d] = std::move(passNotes_[d]);
            passNotes_[d].clear();
            previous_[d].resize(current_[d].size());
            for (std::size_t t = 0; t < current_[d].size(); ++t) previous_[d][t] = *current_[d][t];
            // The candidates go to standard output beside text lines, apart from JSON lines and CSV rows.
            if (expect_ != nullptr && !ShouldStop()) {
                expect_->DeviceDone(d, pass_, settings_, format_ == Format::Text ? stdout : stderr);
            }
            ++nextToPrint_;
        }
        std::fflush(stdout);
    }

    /// The device's lines not printed yet; with --changes, only those the
    /// pass before did not say. They go where they leave JSON lines and CSV
    /// rows readable.
    void PrintNotes(std::size_t d) {
        for (const auto& note : notes_[d]) {
            const auto& before = previousNotes_[d];
            if (options_.changes && std::find(before.begin(), before.end(), note) != before.end()) continue;
            PrintLine(format_ == Format::Text ? stdout : stderr,
                      "device " + JsonString(devices_[d].name.value_or("")) + ": " + note);
        }
        notes_[d].clear();
    }

    void Print(std::size_t d, std::size_t t) {
        const TagReading& reading = *current_[d][t];
        if (reading.status == ReadingStatus::Stopped) return;  // not read because of Ctrl+C
        const bool changed =
            previous_[d].empty() || previous_[d][t].value != reading.value || previous_[d][t].error != reading.error;
        if (!options_.changes || changed) {
            PrintLine(stdout, TagLine(format_, devices_[d], devices_[d].tags[t], reading, stamp_));
        }
    }

    const std::vector<ScadaDevice>& devices_;
    ExpectSearch* expect_;
    int pass_ = 1;
    Format format_;
    const ProbeOptions& options_;
    const ReadSettings& settings_;
    std::optional<PassStamp> stamp_;                               ///< with --repeat, this pass's
    std::vector<std::vector<TagReading>> previous_;                ///< each device's readings of the pass before
    std::vector<std::vector<std::optional<TagReading>>> current_;  ///< this pass's, as they come
    std::vector<std::size_t> printed_;                             ///< each device's tags printed this pass
    std::vector<bool> done_;                                       ///< each device's end of this pass
    std::vector<std::vector<std::string>> notes_;                  ///< each device's lines not printed yet
    std::vector<std::vector<std::string>> passNotes_;              ///< each device's lines of this pass
    std::vector<std::vector<std::string>> previousNotes_;          ///< each device's lines of the pass before
    std::size_t nextToPrint_ = 0;                                  ///< the first device of this pass not done printing
    std::vector<std::vector<std::optional<TagReading>>>
        before_;                                        ///< each tag's last reading not cut short before this pass
    std::vector<std::vector<std::string>> lastGoodAt_;  ///< each tag's last good read, RecordTimeText
    std::vector<DeviceStats> counted_;                  ///< each device's counts since the read began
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

void ProbeCommand::Define(CLI::App& app, CommandHelp& help) {
    ProbeOptions& options = options_;
    const std::string probeHelp =
        "Read every tag of EXPORT (an export, or a device-import file of one or more devices), or of every export of "
        "--devices LIST, from the live devices over Modbus TCP at --ip HOST[:PORT], or at each device's \"address\" "
        "(port 502 when it names none, as the SCADA does; \"port\" is ignored), and print what the SCADA would "
        "show. Several devices are read side by side, up to " +
        std::to_string(kDevicesReadAtOnce) +
        " at a time, each on a connection of its own, and printed in file order. A probe only reads (function codes "
        "01-04) and is safe on a running plant, unless --write asks for a write; no file is written but the "
        "--record one";
    flag_ = app.add_flag("--probe", options.probe, probeHelp);
    flag_->group(kGroup);
    app.add_option("--timeout", options.timeoutMs,
                   "With --probe: milliseconds to wait for the connection and for each answer (default: 1000)")
        ->option_text("MS")
        ->check(CLI::Range(1u, 3600000u))
        ->needs(flag_)
        ->group(kGroup);
    CLI::Option* repeat =
        app.add_option("--repeat", options.repeatSeconds,
                       "With --probe: read again every SECONDS (at least 0.2) until interrupted (Ctrl+C), on the same "
                       "connection, with a header line before each pass; the counts line covers every pass; with --csv "
                       "and --json, each row ends with the pass's number and start time")
            ->option_text("SECONDS")
            ->check(FiniteNumber)
            ->check(CLI::Range(0.0, 86400.0))
            ->needs(flag_)
            ->group(kGroup);
    app.add_flag("--changes", options.changes,
                 "With --repeat: after the first pass, print only the tags whose value or reason changed since the "
                 "pass before")
        ->needs(repeat)
        ->group(kGroup);
    app.add_option("--unit", options.unitId,
                   "With --probe: use unit id N (0-255) instead of the file's slave id, to find a device whose "
                   "slave number was mistyped")
        ->option_text("N")
        ->check(CLI::Range(0u, 255u))
        ->needs(flag_)
        ->group(kGroup);
    app.add_option("--tags", options.tagPatterns,
                   "With --probe: only the tags whose name matches PATTERN (shell-style: * ? [a-z]; case-sensitive); "
                   "may be given several times")
        ->option_text("PATTERN")
        ->allow_extra_args(false)
        ->needs(flag_)
        ->group(kGroup);
    app.add_flag("--csv", options.csv,
                 "With --probe: print a CSV header row and one row per tag (device,name,type,register,words,value,"
                 "status,note), for a spreadsheet")
        ->needs(flag_)
        ->group(kGroup);
    app.add_flag("--verbose", options.verbose,
                 "With --probe: print each request as the SCADA sends it (and each request that looks for the "
                 "registers a device lacks), then every request and answer as hex frames, on standard error, and "
                 "what was discarded (the first few frames of a request, then their count)")
        ->needs(flag_)
        ->group(kGroup);
    app.add_option("--record", options.recordPath,
                   "With --probe: also write the commissioning record of what was read to FILE as CSV (" +
                       RecordCsvHeader() +
                       "), in one step; with --repeat, again after each pass. FILE must not be the export, the "
                       "device list or an export of the list")
        ->option_text("FILE")
        ->needs(flag_)
        ->group(kGroup);
    app.add_option("--expect", options.expectations,
                   "With --probe: the tag TAG should read VALUE (as the field shows it: a number with a point or the "
                   "regional decimal separator, or on/off): read its register and two either side in one more "
                   "request, and list the types, word orders, registers and divisors that give VALUE, best first; "
                   "with --repeat, pass after pass, marking one that stops giving it; may be given several times")
        ->option_text("TAG=VALUE")
        ->allow_extra_args(false)
        ->needs(flag_)
        ->group(kGroup);
    help.SetExample(kGroup, "zorvan-convert --probe rio8-export.json --ip 192.168.1.50 --repeat 5 --changes");
}

void ProbeCommand::Check() const {
    const bool json = check_.JsonOption().count() > 0;
    if (json && !options_.probe && !check_.Asked()) {
        throw CLI::RequiresError(check_.JsonOption().get_name(),
                                 check_.CheckOption().get_name() + " or " + flag_->get_name());
    }
    if (!options_.probe) return;
    const ConvertOptions& convert = convert_.Options();
    for (const CLI::Option* excluded : {&check_.CheckOption(), &convert_.OutputOption(),
                                        static_cast<const CLI::Option*>(convert.deviceName), &convert_.ReuseOption()}) {
        if (excluded->count() > 0) throw CLI::ExcludesError(flag_->get_name(), excluded->get_name());
    }
    if (convert.correctionsPath) throw CLI::ExcludesError(flag_->get_name(), "--corrections");
    if (options_.csv && json) throw CLI::ExcludesError("--csv", check_.JsonOption().get_name());
}

bool RecordNamesAnInput(const std::string& recordPath, const std::vector<RecordInput>& inputs) {
    const auto why = RecordReplacesInput(recordPath, inputs);
    if (why) PrintLine(stderr, "--record: not writing " + recordPath + ": " + *why);
    return why.has_value();
}

std::optional<LoadedDevices> LoadDevicesOrSayWhy(const std::string& path, const std::optional<std::string>& ipAddress,
                                                 const Separators& separators) {
    ConsoleReport console(false);
    const ConversionMessages messages{[&](std::string_view text) { console.ShowMessage(text); },
                                      [&](std::string_view detail) { console.FailureDetail(detail); }};
    try {
        ProbeSource source = LoadProbeSource(path, ipAddress.value_or(""), "", separators, messages);
        ReadTargets targets = ModbusTcpTargets(std::move(source.devices), ipAddress.has_value());
        return LoadedDevices{std::move(targets.devices), std::move(source.unconvertedVariables),
                             std::move(targets.notes)};
    } catch (const ProbeSourceError& failure) {
        if (!failure.ConversionSaidWhy()) PrintLine(stderr, failure.what());
        return std::nullopt;
    }
}

namespace {

/// Reads `devices` (loaded from `source`, with `ipAddress` standing for the
/// one device's address when given) and prints what they hold; `someFailed`
/// when loading them failed in part.
int ReadAndPrint(std::vector<ScadaDevice> devices, const std::string& source,
                 const std::optional<std::string>& ipAddress, bool json, const ProbeOptions& options, bool someFailed,
                 const Separators& separators) {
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

    std::optional<ExpectSearch> expect;
    if (!options.expectations.empty()) {
        const auto expected = ReadExpectedTags(options.expectations, separators.decimal);
        if (expected) expect = ExpectSearch::Make(devices, *expected);
        if (!expect) return kUsageError;
    }

    const Format format = json ? Format::Json : options.csv ? Format::Csv : Format::Text;
    if (format == Format::Csv) PrintLine(stdout, ProbeCsvHeader() + (options.repeatSeconds ? ",pass,time" : ""));
    // Ctrl+C ends the read at once, and what was read is printed and
    // recorded; a second one ends the program.
    gInterrupted = 0;
    std::signal(SIGINT, OnInterrupt);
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
    if (verbose) {
        settings.requesting = [logMutex](const ScadaDevice& device, const RegisterSpan& span, bool scada) {
            const std::lock_guard lock(*logMutex);
            PrintLine(stderr, JsonString(device.name.value_or("")) +
                                  (scada ? " the SCADA's request " : " search request ") + RequestLabel(span) + " (" +
                                  std::to_string(span.count) + " " + std::string(KindName(span.kind)) +
                                  (span.count == 1 ? "" : "s") + ")");
        };
    }
    settings.address = ipAddress;
    if (options.unitId) settings.unitId = static_cast<std::uint8_t>(*options.unitId);
    if (options.repeatSeconds) {
        settings.repeatEvery = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(*options.repeatSeconds));
    }
    ProbePrinter printer(devices, format, options, settings, expect ? &*expect : nullptr);
    if (!printer.WriteRecord()) return kNotConverted;
    ReadCounts counts;
    try {
        counts = RunRead(devices, settings, printer);
    } catch (const std::exception& failure) {
        // The read itself failed (a failure inside one device's read is that device's tags').
        std::signal(SIGINT, SIG_DFL);
        PrintLine(stderr, std::string("the read failed: ") + failure.what());
        return kNotConverted;
    }
    std::signal(SIGINT, SIG_DFL);
    PrintLine(stderr, ReadCountsLine(counts));
    // Without --repeat, a read that Ctrl+C cut short did not read every tag.
    const bool cutShort = !options.repeatSeconds && counts.stopped > 0;
    const bool expectedFound = !expect || expect->AllFound();
    return counts.failed > 0 || cutShort || someFailed || printer.RecordFailed() || !expectedFound ? kNotConverted
                                                                                                   : kConverted;
}

/// --probe EXPORT: reads the devices of EXPORT (`ipAddress` standing for
/// the one device's address when given).
int ProbeExport(const std::string& exportPath, const std::optional<std::string>& ipAddress, bool json,
                const ProbeOptions& options, const Separators& separators) {
    if (!IpHostFits(ipAddress)) return kUsageError;
    if (options.recordPath && RecordNamesAnInput(*options.recordPath, {{exportPath, "the export"}})) {
        return kNotConverted;
    }
    auto loaded = LoadDevicesOrSayWhy(exportPath, ipAddress, separators);
    if (!loaded) return kNotConverted;
    for (const auto& unconverted : loaded->unconverted) PrintLine(stderr, unconverted);
    for (const auto& note : loaded->notes) PrintLine(stderr, note);
    const bool someUnconverted = !loaded->unconverted.empty();
    std::vector<ScadaDevice>& devices = loaded->devices;
    if (ipAddress && devices.size() > 1) {
        PrintLine(stderr, "--ip: " + exportPath + " holds " + std::to_string(devices.size()) +
                              " ModbusTCP devices; --ip stands for the address of a file of one device");
        return kUsageError;
    }
    return ReadAndPrint(std::move(devices), exportPath, ipAddress, json, options, someUnconverted, separators);
}

/// --devices LIST --probe: every device of the list, each row's export
/// converted in memory with the row's ip and name.
int ProbeDeviceList(const std::string& listPath, bool json, const ProbeOptions& options, const Separators& separators) {
    const auto rows = ReadListOrSayWhy(listPath);
    if (!rows) return kNotConverted;
    std::vector<RecordInput> inputs{{listPath, "the device list"}};
    for (const DeviceRow& row : *rows) inputs.push_back({row.exportPath, "an export of the list"});
    if (options.recordPath && RecordNamesAnInput(*options.recordPath, inputs)) return kNotConverted;
    PlantSource plant = LoadPlantSource(*rows, listPath, separators);
    for (const auto& line : plant.lines) PrintLine(stderr, line);
    return ReadAndPrint(std::move(plant.devices), listPath, std::nullopt, json, options, plant.someFailed, separators);
}

}  // namespace

int ProbeCommand::Run() {
    if (devices_.ListPath()) {
        return ProbeDeviceList(*devices_.ListPath(), check_.Json(), options_, convert_.ChosenSeparators());
    }
    return ProbeExport(convert_.Options().inputs.exportPath, convert_.GivenIpAddress(), check_.Json(), options_,
                       convert_.ChosenSeparators());
}

}  // namespace zorvan::cli
