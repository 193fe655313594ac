#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/reuse_report.h"
#include "conversion/separators.h"

namespace zorvan::cli {

/// The options of checking, reusing identifiers and converting several devices.
struct PowerOptions {
    bool check = false;
    bool json = false;
    bool strict = false;
    std::optional<std::string> reuseIds;
    std::optional<std::string> devices;
};

/// The options that the power options are checked against.
struct BaseOptions {
    CLI::Option* exportPath;
    CLI::Option* ipAddress;
    CLI::Option* deviceName;
};

/// Adds --check, --json, --strict, --reuse-ids and --devices.
void DefinePowerOptions(CLI::App& app, PowerOptions& options);

/// After parsing: throws CLI::RequiredError when neither EXPORT nor --devices
/// is given, and CLI::ExcludesError when --devices comes with EXPORT, --ip,
/// --name or --check.
void CheckPowerOptions(const PowerOptions& options, const BaseOptions& base);

/// --check: prints one line per finding and the counts line (or, with
/// --json, a JSON array) on standard output and writes nothing. Returns 0
/// without errors, 1 with; with `strict`, warnings count as errors too.
int RunCheck(const std::string& exportPath, bool json, bool strict, const Separators& separators);

/// The identifier reuse of --reuse-ids PREVIOUS for a run of `devicesInRun`
/// devices; prints why and returns null when PREVIOUS cannot be used.
std::unique_ptr<IdReuse> LoadIdReuse(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh);

/// Prints on standard error how each device came by its identifiers.
void PrintReuseCounts(const IdReuse& reuse);

/// --devices LIST: converts every listed export into one import file at
/// `outputPath` (DefaultOutputPath of LIST when empty, - for standard output).
int RunDevices(const std::string& listPath, const std::string& outputPath, const std::optional<std::string>& reuseIds,
               const Separators& separators);

}  // namespace zorvan::cli
