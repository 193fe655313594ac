// zorvan-convert's help text, each group of options ended by an example command line.
#include "command_help.h"

#include <utility>

namespace zorvan::cli {

void CommandHelp::SetExample(const std::string& group, const std::string& commandLine) {
    examples_[group] = commandLine;
}

std::string CommandHelp::make_group(std::string group, bool isPositional,
                                    std::vector<const CLI::Option*> options) const {
    const auto example = examples_.find(group);
    std::string text = CLI::Formatter::make_group(std::move(group), isPositional, std::move(options));
    // Indented as the options are, so help2man keeps it a paragraph of the group.
    if (example != examples_.end()) text += "  Example: " + example->second + "\n";
    return text;
}

std::string CommandHelp::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
    // CLI11 ends each group but the last with a line break and starts each
    // with one more, which leaves two blank lines between groups.
    std::string text = CLI::Formatter::make_help(app, std::move(name), mode);
    for (auto at = text.find("\n\n\n"); at != std::string::npos; at = text.find("\n\n\n", at)) text.erase(at, 1);
    return text;
}

}  // namespace zorvan::cli
