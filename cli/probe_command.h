// The --probe command: every tag of a file or a device list read from the live devices.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "check_command.h"
#include "command.h"
#include "command_help.h"
#include "convert_command.h"
#include "devices_command.h"
#include "probe/commissioning_record.h"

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
    std::vector<std::string> expectations;  ///< --expect "TAG=VALUE": find the settings that give the field's value
};

/// --probe: reads every tag of EXPORT (an export, converted in memory, or a
/// device-import file), or of every export of --devices LIST, from the live
/// devices, several side by side (RunRead).
class ProbeCommand final : public Command {
public:
    ProbeCommand(const ConvertCommand& convert, const CheckCommand& check, const DevicesCommand& devices)
        : convert_(convert), check_(check), devices_(devices) {}
    /// Adds --probe and the options that go with it to the help group
    /// "Probe", with its example. --timeout, --repeat, --unit, --tags, --csv,
    /// --verbose and --record need --probe, --changes needs --repeat.
    void Define(CLI::App& app, CommandHelp& help) override;
    /// Throws CLI::RequiresError when --json comes without --check or
    /// --probe, and CLI::ExcludesError when --probe comes with --check,
    /// --output, --name or --reuse-ids, or --csv with --json.
    void Check() const override;
    bool Asked() const override { return options_.probe; }
    /// Prints one line per tag (or one JSON object per line, or a CSV row)
    /// on standard output, device by device in file order and each tag as
    /// soon as it and the tags before it are read, and the counts on
    /// standard error. Writes no file but the --record one (RecordCsv of
    /// what was read, atomically, before the first request and after each
    /// pass) and sends only read requests. With --repeat, CSV rows and JSON
    /// objects end with the pass and its start, and it reads again until
    /// interrupted (Ctrl+C); Ctrl+C ends any read at once, a request in
    /// flight included, and what was read is printed and recorded. A row of
    /// --devices LIST whose export gives nothing to probe is named as
    /// --devices names it ("LIST: line N (EXPORT): why") and the others are
    /// read. Returns 0 when every tag was read (and every row converted
    /// whole), 1 when any failed, a read without --repeat was interrupted,
    /// there was nothing to probe or the record could not be written, 2 when
    /// --ip is given for a file of several devices or names a host longer
    /// than a host name can be.
    int Run() override;

    /// The options given, after parsing.
    const ProbeOptions& Options() const { return options_; }
    /// The --probe flag, for the options that need it.
    CLI::Option* Flag() const { return flag_; }

private:
    const ConvertCommand& convert_;
    const CheckCommand& check_;
    const DevicesCommand& devices_;
    ProbeOptions options_;
    CLI::Option* flag_ = nullptr;
};

/// Says on standard error that the --record file `recordPath` is one of
/// `inputs`, which it must not replace, and gives true; false when it is none.
bool RecordNamesAnInput(const std::string& recordPath, const std::vector<RecordInput>& inputs);

}  // namespace zorvan::cli
