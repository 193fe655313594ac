// Whether standard input is a terminal, on POSIX systems.
#include <unistd.h>

#include "terminal_question.h"

namespace zorvan::cli {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace zorvan::cli
