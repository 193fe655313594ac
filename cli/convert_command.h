// The plain conversion of one export, and the options the other commands share with it.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "command.h"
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

/// The plain conversion, and the options every command reads in part.
class ConvertCommand final : public Command {
public:
    /// Adds EXPORT, --ip, --name, -o and --reuse-ids to the help group
    /// kConvertGroup, with its example, and --decimal-separator and
    /// --thousands-separator to the common group. EXPORT is optional to
    /// CLI11: whether a command needs it is checked after parsing
    /// (DevicesCommand::Check).
    void Define(CLI::App& app, CommandHelp& help) override;
    /// Always: the conversion is what runs when no other command is asked for.
    bool Asked() const override { return true; }
    /// Writes the import file of EXPORT to -o (beside the export by default,
    /// - for standard output), its identifiers taken from --reuse-ids
    /// PREVIOUS when given, and prints the written path on standard output
    /// (nothing there but the file with -o -) and every message on standard
    /// error. Returns 0 when the file was written, 1 when not.
    int Run() override;
    bool ChecksStandardOutput() const override { return options_.inputs.outputPath != kStandardOutput; }

    const ConvertOptions& Options() const { return options_; }
    /// --reuse-ids PREVIOUS, which --devices shares.
    const IdReuseOptions& Reuse() const { return reuse_; }
    /// The -o and --reuse-ids options, for the checks of other commands.
    const CLI::Option& OutputOption() const { return *output_; }
    const CLI::Option& ReuseOption() const { return *reuseOption_; }
    /// The separators to read addresses with: the user's regional ones
    /// (SystemSeparators), each replaced by its option when that is given.
    Separators ChosenSeparators() const;
    /// The --ip text when --ip is given, even empty; nullopt when it is not.
    std::optional<std::string> GivenIpAddress() const;

private:
    ConvertOptions options_;
    IdReuseOptions reuse_;
    CLI::Option* output_ = nullptr;
    CLI::Option* reuseOption_ = nullptr;
};

}  // namespace zorvan::cli
