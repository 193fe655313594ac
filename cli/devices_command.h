// The --devices command: every export of a device list converted into one import file.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "check_command.h"
#include "command_help.h"
#include "conversion/separators.h"
#include "convert_command.h"
#include "id_reuse_options.h"
#include "plant/device_list.h"

namespace zorvan::cli {

/// The option of converting several devices into one import file.
struct DevicesOptions {
    std::optional<std::string> listPath;  ///< --devices LIST
};

/// Adds --devices to the help group "Several devices", with its example.
void DefineDevicesOptions(CLI::App& app, DevicesOptions& options, CommandHelp& help);

/// After parsing: throws CLI::RequiredError when neither EXPORT nor --devices
/// is given, and CLI::ExcludesError when --devices comes with EXPORT, --ip,
/// --name or --check.
void CheckDevicesOptions(const DevicesOptions& options, const ConvertOptions& convert, const CheckOptions& check);

/// The rows of the device list at `listPath`; nullopt, with why said on
/// standard error, when it cannot be read or does not parse. Rows that give
/// their devices one name are warned of on standard error.
std::optional<std::vector<DeviceRow>> ReadListOrSayWhy(const std::string& listPath);

/// --devices LIST: converts every listed export into one import file at
/// `outputPath` (DefaultOutputPath of LIST when empty, - for standard
/// output), identifiers taken from `reuse` when it names PREVIOUS. Writes
/// nothing when any device fails, and says which on standard error. Returns
/// 0 when the file was written, 1 when not.
int RunDevices(const std::string& listPath, const std::string& outputPath, const IdReuseOptions& reuse,
               const Separators& separators);

}  // namespace zorvan::cli
