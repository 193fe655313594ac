#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "conversion/separators.h"

namespace zorvan::cli {

/// The options of reading every tag from the live device.
struct ProbeOptions {
    bool probe = false;
    unsigned timeoutMs = 1000;
    CLI::Option* flag = nullptr;
    CLI::Option* timeout = nullptr;
};

/// Adds --probe and --timeout.
void DefineProbeOptions(CLI::App& app, ProbeOptions& options);

/// After parsing: throws CLI::RequiresError when --json comes without
/// --check or --probe, and CLI::ExcludesError when --probe comes with
/// --check, --devices, --output, --name or --reuse-ids.
void CheckProbeOptions(const CLI::App& app, const ProbeOptions& options);

/// --probe: reads every tag of EXPORT (an export, converted in memory, or a
/// device-import file) from its device and prints one line per tag (or one
/// JSON object per line) on standard output and the counts on standard
/// error. Writes no file and sends only read requests. `ipAddress` is the
/// --ip text, when given. Returns 0 when every tag was read, 1 when any
/// failed or there was nothing to probe, 2 when --ip is given for a file of
/// several devices.
int RunProbe(const std::string& exportPath, const std::optional<std::string>& ipAddress, bool json,
             const ProbeOptions& options, const Separators& separators);

}  // namespace zorvan::cli
