// The --probe command: every tag of a file or a device list read from the live devices.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "command_help.h"
#include "conversion/separators.h"

namespace zorvan::cli {

/// The options of reading every tag from the live device.
struct ProbeOptions {
    bool probe = false;
    unsigned timeoutMs = 1000;
    std::optional<double> repeatSeconds;    ///< --repeat: read again every so many seconds until interrupted
    bool changes = false;                   ///< --changes: after the first pass, only what changed
    std::optional<unsigned> unitId;         ///< --unit: this unit id instead of the file's
    std::vector<std::string> tagPatterns;   ///< --tags: only the tags whose name matches one
    bool csv = false;                       ///< --csv: one CSV row per tag, after a header row
    bool verbose = false;                   ///< --verbose: every frame in hex on standard error
    std::optional<std::string> recordPath;  ///< --record: the commissioning record's CSV, written after each pass
    CLI::Option* flag = nullptr;
};

/// Adds --probe and the options that go with it to the help group "Probe",
/// with its example. --timeout, --repeat, --unit, --tags, --csv, --verbose
/// and --record need --probe, --changes needs --repeat.
void DefineProbeOptions(CLI::App& app, ProbeOptions& options, CommandHelp& help);

/// After parsing: throws CLI::RequiresError when --json comes without
/// --check or --probe, and CLI::ExcludesError when --probe comes with
/// --check, --output, --name or --reuse-ids, or --csv with --json.
void CheckProbeOptions(const CLI::App& app, const ProbeOptions& options);

/// --probe: reads every tag of EXPORT (an export, converted in memory, or a
/// device-import file) from its devices, several side by side (RunRead), and
/// prints one line per tag (or one JSON object per line, or a CSV row) on
/// standard output, device by device in file order, and the counts on
/// standard error. Writes no file but the --record one (RecordCsv of what
/// was read, atomically, after each pass) and sends only read requests.
/// With --repeat, CSV rows and JSON objects end with the pass and its start. `ipAddress`
/// is the --ip text, when given. With --repeat it reads again until
/// interrupted (Ctrl+C), which ends it at once, a request in flight
/// included. Returns 0 when every tag was read, 1 when any failed, there
/// was nothing to probe or the record could not be written, 2 when --ip is given for a file of several devices
/// or names a host longer than a host name can be.
int RunProbe(const std::string& exportPath, const std::optional<std::string>& ipAddress, bool json,
             const ProbeOptions& options, const Separators& separators);

/// --devices LIST --probe: RunProbe of every device of the device list at
/// `listPath`, each row's export converted in memory with the row's ip and
/// name, read side by side and printed in row order. A row whose export
/// gives nothing to probe is named as --devices names it ("LIST: line N
/// (EXPORT): why") and the others are read. Returns 0 when every row
/// converted whole and every tag was read, 1 otherwise.
int RunDevicesProbe(const std::string& listPath, bool json, const ProbeOptions& options, const Separators& separators);

}  // namespace zorvan::cli
