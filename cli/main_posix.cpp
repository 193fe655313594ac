// zorvan-convert's entry point on POSIX systems.
#include <csignal>

#include "main.h"

int main(int argc, char** argv) {
    // A closed pipe is a failed write that the run reports, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    return zorvan::cli::Run(argc, argv);
}
