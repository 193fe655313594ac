// The --devices command: every export of a device list converted into one import file.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "check_command.h"
#include "command.h"
#include "command_help.h"
#include "conversion/separators.h"
#include "convert_command.h"
#include "id_reuse_options.h"
#include "plant/device_list.h"

namespace zorvan::cli {

/// --devices LIST: converts several devices into one import file.
class DevicesCommand final : public Command {
public:
    DevicesCommand(const ConvertCommand& convert, const CheckCommand& check) : convert_(convert), check_(check) {}
    /// Adds --devices to the help group "Several devices", with its example.
    void Define(CLI::App& app, CommandHelp& help) override;
    /// Throws CLI::RequiredError when neither EXPORT nor --devices is given,
    /// and CLI::ExcludesError when --devices comes with EXPORT, --ip, --name
    /// or --check.
    void Check() const override;
    bool Asked() const override { return listPath_.has_value(); }
    /// Converts every listed export into one import file at -o
    /// (DefaultOutputPath of LIST when not given, - for standard output),
    /// identifiers taken from --reuse-ids PREVIOUS when given. Writes nothing
    /// when any device fails, and says which on standard error. Returns 0
    /// when the file was written, 1 when not.
    int Run() override;
    bool ChecksStandardOutput() const override { return convert_.ChecksStandardOutput(); }

    /// --devices LIST, which --probe reads too.
    const std::optional<std::string>& ListPath() const { return listPath_; }

private:
    const ConvertCommand& convert_;
    const CheckCommand& check_;
    std::optional<std::string> listPath_;
};

/// The rows of the device list at `listPath`; nullopt, with why said on
/// standard error, when it cannot be read or does not parse. Rows that give
/// their devices one name are warned of on standard error.
std::optional<std::vector<DeviceRow>> ReadListOrSayWhy(const std::string& listPath);

}  // namespace zorvan::cli
