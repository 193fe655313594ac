// A yes asked of the person at the terminal, when there is one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::cli {

/// Whether standard input is a terminal that a person types into.
bool StandardInputIsTerminal();

/// Asks `question` on standard error and reads one line of answer from
/// standard input, when standard input is a terminal; nullopt when it is
/// not one (a pipe, a file, nothing), or no line came.
std::optional<std::string> AskOnTerminal(std::string_view question);

}  // namespace zorvan::cli
