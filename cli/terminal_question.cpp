// Asking a question on the terminal and reading its answer.
#include "terminal_question.h"

#include <cstdio>

#include "console_stream.h"

namespace zorvan::cli {

std::optional<std::string> AskOnTerminal(std::string_view question) {
    if (!StandardInputIsTerminal()) return std::nullopt;
    WriteText(stderr, question);
    char line[256] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr) return std::nullopt;
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

}  // namespace zorvan::cli
