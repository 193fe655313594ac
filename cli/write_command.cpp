// Writing the tags --write names, after a yes, and reading each back.
#include "write_command.h"

#include <chrono>
#include <ctime>
#include <map>

#include "console_report.h"
#include "exit_codes.h"
#include "json/json_text.h"
#include "platform/file_system.h"
#include "probe/commissioning_record.h"
#include "probe/device_probe.h"
#include "probe/modbus_tcp_reader.h"
#include "probe/probe_source.h"
#include "probe/read_engine.h"
#include "probe/tag_write.h"
#include "terminal_question.h"

namespace zorvan::cli {
namespace {

// The help group that WriteCommand's options appear under, shared with the --probe options.
constexpr const char* kGroup = "Probe";

/// One --write: the tag's position and the value as typed.
struct PlannedWrite {
    // The index into the device's tags vector, not a tag id.
    std::size_t tag = 0;
    std::string value;
};

/// The device to write to, or the exit status when there is none.
std::variant<ScadaDevice, int> DeviceToWrite(const std::string& exportPath, const std::optional<std::string>& ipAddress,
                                             const Separators& separators) {
    // Load messages and failure details go through this report, so the catch below prints only
    // what the conversion has not already printed.
    ConsoleReport console(false);
    const ConversionMessages messages{[&](std::string_view text) { console.ShowMessage(text); },
                                      [&](std::string_view detail) { console.FailureDetail(detail); }};
    std::vector<ScadaDevice> devices;
    try {
        // Without --ip an empty address is passed, and the file's own addresses are used.
        ProbeSource source = LoadProbeSource(exportPath, ipAddress.value_or(""), "", separators, messages);
        ReadTargets targets = ModbusTcpTargets(std::move(source.devices), ipAddress.has_value());
        // Notes about the devices are printed on standard error and do not stop the write.
        for (const auto& note : targets.notes) PrintLine(stderr, note);
        devices = std::move(targets.devices);
    } catch (const ProbeSourceError& failure) {
        // This avoids printing the reason twice when the conversion already gave it.
        if (!failure.ConversionSaidWhy()) PrintLine(stderr, failure.what());
        return kNotConverted;
    }
    // Both zero and several devices end here, e.g. "holds 3 ModbusTCP devices", with a usage
    // error.
    if (devices.size() != 1) {
        PrintLine(stderr, "--write: " + exportPath + " holds " + std::to_string(devices.size()) +
                              " ModbusTCP devices; --write writes to a file of one device");
        return kUsageError;
    }
    return std::move(devices.front());
}

/// Each --write matched to the one tag of its name, or why not.
std::optional<std::vector<PlannedWrite>> MatchTags(const ScadaDevice& device, const std::vector<std::string>& writes) {
    std::vector<PlannedWrite> planned;
    for (const auto& write : writes) {
        // The split is at the first '=', so "Mode=a=b" gives the tag "Mode" and the value "a=b"; a
        // leading '=' gives an empty name.
        const std::size_t equals = write.find('=');
        if (equals == std::string::npos) {
            PrintLine(stderr, "--write: " + JsonString(write) + " is not TAG=VALUE");
            return std::nullopt;
        }
        const std::string name = write.substr(0, equals);
        std::vector<std::size_t> found;
        // The match is exact and case-sensitive, and a tag without a name never matches.
        for (std::size_t t = 0; t < device.tags.size(); ++t) {
            if (device.tags[t].identity.name == name) found.push_back(t);
        }
        // A missing name and a duplicated one are both refused, and the first bad --write abandons
        // the whole plan.
        if (found.size() != 1) {
            PrintLine(stderr, "--write: " + std::to_string(found.size()) + " tags of " +
                                  JsonString(device.name.value_or("")) + " are named " + JsonString(name) +
                                  "; a write needs exactly one");
            return std::nullopt;
        }
        planned.push_back({found.front(), write.substr(equals + 1)});
    }
    return planned;
}

}  // namespace

// This must run after ProbeCommand::Define, because needs() takes the --probe flag that that call
// creates.
void WriteCommand::Define(CLI::App& app, CommandHelp& /*help*/) {
    app_ = &app;
    app.add_option("--write", options_.writes,
                   "With --probe: write VALUE to the tag named TAG of the file's one device, exactly as the SCADA "
                   "writes it (FC5 a coil, FC6 or FC16 a holding register), then read the tag back; refused, with "
                   "the reason, where the SCADA would send nothing or spoil the value; may be given several times. "
                   "The device acts on what is written: asks first on a terminal, and writes nothing without --yes "
                   "when there is none")
        ->option_text("TAG=VALUE")
        ->allow_extra_args(false)
        ->needs(probe_.Flag())
        ->group(kGroup);
    app.add_flag("--yes", options_.yes, "With --write: write without asking")->group(kGroup);
    app.add_option("--checked-by", options_.checkedBy,
                   "With --write: the initials of whoever writes, kept in the forced by column of --record")
        ->option_text("INITIALS")
        ->needs("--write")
        ->group(kGroup);
}

void WriteCommand::Check() const {
    // --yes given alone is a usage error rather than being silently ignored.
    if (options_.yes && options_.writes.empty()) throw CLI::RequiresError("--yes", "--write");
    if (options_.writes.empty()) return;
    // get_option looks these options up by name, so the commands that define them must already
    // have run Define on app_.
    for (const char* excluded : {"--repeat", "--changes", "--devices", "--tags", "--csv", "--json"}) {
        if (app_->get_option(excluded)->count() > 0) throw CLI::ExcludesError("--write", excluded);
    }
}

int WriteCommand::Run() {
    const std::optional<std::string> ipAddress = convert_.GivenIpAddress();
    const WriteOptions& options = options_;
    const ProbeOptions& probe = probe_.Options();
    const std::string& exportPath = convert_.Options().inputs.exportPath;
    // The --record path is checked against the export before anything is loaded, so the record can
    // never replace its own input.
    if (probe.recordPath && RecordNamesAnInput(*probe.recordPath, {{exportPath, "the export"}})) return kNotConverted;
    auto loaded = DeviceToWrite(exportPath, ipAddress, convert_.ChosenSeparators());
    if (const int* status = std::get_if<int>(&loaded)) return *status;
    const ScadaDevice& device = std::get<ScadaDevice>(loaded);
    const std::string deviceName = device.name.value_or("");
    // --ip takes precedence over the device's address, and --unit over the file's unit id.
    const auto endpoint = DeviceEndpointOf(
        device, ipAddress.value_or(device.address.value_or("")),
        probe.unitId ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*probe.unitId)) : std::nullopt);
    if (const auto* why = std::get_if<std::string>(&endpoint)) {
        PrintLine(stderr, "--write: " + JsonString(deviceName) + ": " + *why + ": nothing written");
        return kNotConverted;
    }
    const auto& [address, unitId] = std::get<DeviceEndpoint>(endpoint);
    const auto planned = MatchTags(device, options.writes);
    // MatchTags has already said why, so nothing more is printed here.
    if (!planned) return kUsageError;

    // Every value is judged before anything is sent.
    bool refused = false;
    // The loop does not stop at a refusal, so every refused tag's reason is shown; a single
    // refusal still cancels all writes.
    for (const auto& write : *planned) {
        const ScadaTag& tag = device.tags[write.tag];
        const std::string label = JsonString(deviceName) + " " + JsonString(tag.identity.name.value_or("")) + ": ";
        const auto plan = PlanBenchWrite(tag, device.forceFC16, write.value);
        if (const auto* why = std::get_if<WriteRefused>(&plan)) {
            PrintLine(stderr, label + "not written: " + why->reason);
            refused = true;
            continue;
        }
        const BenchWrite& bench = std::get<BenchWrite>(plan);
        PrintLine(stdout, label + WriteRequestLabel(bench.request) + "; the SCADA will show " + bench.shows +
                              (bench.note ? " (" + *bench.note + ")" : ""));
    }
    if (refused) {
        PrintLine(stderr, "nothing written");
        return kNotConverted;
    }
    const std::string where = address.host + ":" + std::to_string(address.port);
    // Only "y", "Y" and "yes" go ahead. An empty line or "YES" declines with status kNotConverted.
    // A missing terminal is a usage error, because only --yes can authorise the write.
    if (!options.yes) {
        const auto answer =
            AskOnTerminal("Write " + std::to_string(planned->size()) + " value" + (planned->size() == 1 ? "" : "s") +
                          " to " + deviceName + " (" + where + ")? The device will act on what is written. [y/N] ");
        if (!answer) {
            PrintLine(stderr, "--write: nothing written: no terminal to ask; give --yes to write");
            return kUsageError;
        }
        if (*answer != "y" && *answer != "Y" && *answer != "yes") {
            PrintLine(stderr, "nothing written");
            return kNotConverted;
        }
    }

    FrameLog log;
    // The log stays empty without --verbose, so no frames are printed.
    if (probe.verbose) log = [](std::string_view line) { PrintLine(stderr, std::string(line)); };
    ModbusTcpReader reader(address.host, address.port, unitId, std::chrono::milliseconds(probe.timeoutMs), log);
    TagWrites writes(device, reader, reader);
    bool allTaken = true;
    // Keying by tag index gives a tag written twice one shared row, and it puts the rows in tag
    // order instead of --write order.
    std::map<std::size_t, RecordRow> record;
    ReadSettings settings;
    settings.address = where;
    settings.unitId = unitId;
    for (const auto& write : *planned) {
        const ScadaTag& tag = device.tags[write.tag];
        const TagWriteOutcome outcome = writes.Write(write.tag, write.value);
        PrintLine(stdout,
                  JsonString(deviceName) + " " + JsonString(tag.identity.name.value_or("")) + ": " + outcome.line);
        allTaken = allTaken && outcome.status == TagWriteOutcome::Status::Taken;
        auto [row, added] = record.try_emplace(write.tag);
        // The reading before the writes is taken only when the row is first made, so it shows the
        // value before any write to that tag.
        if (added) {
            const std::optional<TagReading> before = writes.Before(write.tag);
            row->second = RecordRowOf(device, tag, settings, {before ? &*before : nullptr, nullptr, std::string()});
        }
        // Every outcome is added to the row, including refused or failed ones, with the current
        // time and the --checked-by initials.
        RecordWrite(row->second, outcome, false, std::time(nullptr), options.checkedBy);
    }
    if (probe.recordPath) {
        std::vector<RecordRow> rows;
        for (auto& [index, row] : record) rows.push_back(std::move(row));
        try {
            // The record is written once, after all writes, and it holds only the written tags.
            WriteRecordFile(*probe.recordPath, RecordCsv(rows));
        } catch (const std::system_error& failure) {
            // A failure in the folder-flush category does not count as a failed record, and the
            // status is then decided by the writes alone.
            if (failure.code().category() != FolderFlushCategory()) {
                PrintLine(stderr, "--record: cannot write " + *probe.recordPath + ": " + failure.code().message());
                return kNotConverted;
            }
        }
    }
    // Any write whose outcome is not Taken makes the status kNotConverted.
    return allTaken ? kConverted : kNotConverted;
}

}  // namespace zorvan::cli
