// zorvan-convert's entry point on Windows, which takes the command line as UTF-16.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "main.h"

// Arguments come from the UTF-16 command line so that any file name works.
int wmain(int argc, wchar_t** wargv) {
    // The streams carry bytes, as on every platform: in text mode every LF of
    // an import file written with -o - would come out as CR LF (CR CR LF).
    // A stream that is a console gets its text as UTF-16 instead (WriteText),
    // so that it shows right in any console code page.
    for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, utf8.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(utf8));
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return zorvan::cli::Run(argc, argv.data());
}
