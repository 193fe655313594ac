// zorvan-convert's help text, each group of options ended by an example command line.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

namespace zorvan::cli {

/// The help group of the options that go with every command: CLI11's own
/// group, where --help and --version are, which help2man makes the man
/// page's OPTIONS section.
inline constexpr const char* kCommonGroup = "Options";

/// CLI11's help text with each group of options ended by an example command
/// line, so that the help says by command what goes together.
class CommandHelp final : public CLI::Formatter {
public:
    /// Ends the help's group `group` with the line "Example: `commandLine`";
    /// a later example for the same group replaces the earlier one.
    void SetExample(const std::string& group, const std::string& commandLine);

    /// CLI11's text of a group of options, then the group's example when it
    /// has one.
    std::string make_group(std::string group, bool isPositional,
                           std::vector<const CLI::Option*> options) const override;

    /// CLI11's help text, its groups one blank line apart.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

private:
    std::map<std::string, std::string> examples_;
};

}  // namespace zorvan::cli
