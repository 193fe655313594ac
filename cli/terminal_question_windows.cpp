// Whether standard input is a terminal, on Windows.
#include <io.h>

#include <cstdio>

#include "terminal_question.h"

namespace zorvan::cli {

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace zorvan::cli
