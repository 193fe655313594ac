// The plain conversion of one export, and the options the other commands share with it.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "command_help.h"
#include "conversion/convert_export.h"
#include "conversion/separators.h"
#include "id_reuse_options.h"

namespace zorvan::cli {

/// The options of the plain conversion of one export: EXPORT, --ip, --name
/// and -o, which the other commands use in part, and the separators, which
/// every command reads addresses with.
struct ConvertOptions {
    ConversionInputs inputs;
    std::optional<std::string> decimalSeparator;
    std::optional<std::string> thousandsSeparator;
    CLI::Option* exportPath = nullptr;  ///< EXPORT, for the checks of other commands
    CLI::Option* ipAddress = nullptr;   ///< --ip, likewise
    CLI::Option* deviceName = nullptr;  ///< --name, likewise
};

/// The -o value that sends the import file to standard output.
inline constexpr std::string_view kStandardOutput = "-";

/// The help group of the plain conversion's options.
inline constexpr const char* kConvertGroup = "Convert";

/// Adds EXPORT, --ip, --name and -o to the help group kConvertGroup, with its
/// example, and --decimal-separator and --thousands-separator to the common
/// group. EXPORT is optional to CLI11: whether a command needs it is checked
/// after parsing (CheckDevicesOptions).
void DefineConvertOptions(CLI::App& app, ConvertOptions& options, CommandHelp& help);

/// The separators to read addresses with: the user's regional ones
/// (SystemSeparators), each replaced by its option when that is given.
Separators ChosenSeparators(const ConvertOptions& options);

/// The --ip text when --ip is given, even empty; nullopt when it is not.
std::optional<std::string> GivenIpAddress(const ConvertOptions& options);

/// The plain conversion: writes the import file of EXPORT to -o (beside the
/// export by default, - for standard output), its identifiers taken from
/// --reuse-ids PREVIOUS when given, and prints the written path on standard
/// output (nothing there but the file with -o -) and every message on
/// standard error. Returns 0 when the file was written, 1 when not.
int RunConvert(const ConvertOptions& options, const IdReuseOptions& reuse);

}  // namespace zorvan::cli
