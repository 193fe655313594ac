// Starting a program with its three pipes on Windows, for the tests that run programs.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <thread>

#include "run_program.h"

namespace zorvan::testing {

/// Closes a handle when it goes out of scope.
class OwnedHandle {
public:
    // An empty holder (null) owns nothing and closes nothing.
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }
    // Only for an empty holder: any handle already held is overwritten, not closed.
    HANDLE* out() { return &handle_; }
    void Close() {
        // Both null and INVALID_HANDLE_VALUE mean nothing to close; resetting to null makes a
        // second Close and the destructor do nothing.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

struct ChildProcess {
    OwnedHandle process;
    OwnedHandle in, out, err;  ///< this side of the three pipes
};

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    // The first call, with no output buffer, measures the UTF-16 length; the second fills the
    // string. The early return for empty text keeps a zero length out of both calls.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

/// `argument` as the C run-time's command-line parser (CommandLineToArgvW)
/// reads it back: in double quotes when it holds blanks or quotes, with the
/// backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
    // E.g. `abc` comes back unchanged, an empty argument becomes `""`, and `C:\my dir\` becomes
    // `"C:\my dir\\"`.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes not followed by a quote is copied as it is; before a quote it is
        // doubled and one more escapes the quote, so `a\"b` becomes `a\\\"b`.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled because the closing quote follows them.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    // The program goes first, always quoted, as the child's argv[0].
    std::wstring line = L"\"" + Wide(program) + L"\"";
    for (const auto& argument : arguments) line += L" " + QuotedArgument(Wide(argument));
    return line;
}

/// Orders variable names as Windows wants them in an environment block.
struct CaseInsensitiveLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            // "PATH" and "Path" compare equal, so an override spelled "Path" replaces the
            // inherited value and keeps the spelling "PATH" already in the map.
            const auto x = std::towupper(a[i]), y = std::towupper(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

/// This process's environment with `overrides` applied, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& overrides) {
    std::map<std::wstring, std::wstring, CaseInsensitiveLess> merged;
    wchar_t* strings = GetEnvironmentStringsW();
    // The system block is NUL-terminated strings one after another, ended by an empty one.
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // Searching from index 1 keeps the leading '=' in names such as "=C:", so "=C:=C:\x" gives
        // the name "=C:".
        const auto equals = text.find(L'=', 1);  // names such as "=C:" begin with "="
        if (equals != std::wstring::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : overrides) merged[Wide(name)] = Wide(value);
    std::wstring block;
    for (const auto& [name, value] : merged) block += name + L"=" + value + L'\0';
    // The extra NUL ends the block after the last entry's own NUL.
    block += L'\0';
    return block;
}

/// A pipe whose `childEnd` is inherited by the child and whose other end is not.
void MakePipe(OwnedHandle& readEnd, OwnedHandle& writeEnd, bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    // Without this the child would inherit this process's write end of its input pipe and would
    // never see the end of input after WriteAll closes it.
    SetHandleInformation(childReads ? writeEnd.get() : readEnd.get(), HANDLE_FLAG_INHERIT, 0);
}

void ReadAll(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

void WriteAll(OwnedHandle& pipe, const std::string& input) {
    std::size_t written = 0;
    while (written < input.size()) {
        DWORD n = 0;
        // Chunks of at most 1 MiB keep each count within a DWORD.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 1 << 20));
        if (!WriteFile(pipe.get(), input.data() + written, chunk, &n, nullptr)) break;  // the child stopped reading
        written += n;
    }
    // Closing, also for empty input, gives the child end of input.
    pipe.Close();
}

}  // namespace

void ChildProcessDeleter::operator()(ChildProcess* child) const { delete child; }

bool RunningProgram::Running() const {
    // A zero timeout returns WAIT_TIMEOUT only while the process has not ended.
    return !waited_ && WaitForSingleObject(child_->process.get(), 0) == WAIT_TIMEOUT;
}

void RunningProgram::Signal(int signal) const {
    // The exit code 128 + signal matches what ProgramResult reports for a signalled POSIX program.
    if (!waited_) TerminateProcess(child_->process.get(), static_cast<UINT>(128 + signal));
}

ProgramResult RunningProgram::Wait() {
    waited_ = true;
    ProgramResult result;
    // Feeding and both reads run at once, so a child blocked on a full output pipe and a blocked
    // input write cannot wait on each other.
    std::thread feeder([&] { WriteAll(child_->in, input_); });
    std::thread errors([&] { ReadAll(child_->err.get(), result.standardError); });
    ReadAll(child_->out.get(), result.standardOutput);
    errors.join();
    feeder.join();
    // The pipes can close before the process ends; waiting keeps GetExitCodeProcess from reporting
    // a still-running process.
    WaitForSingleObject(child_->process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child_->process.get(), &code);
    result.exitCode = static_cast<int>(code);
    return result;
}

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options) {
    // This path has no way to set the limit, so asking for one is refused.
    if (options.fileSizeLimit >= 0) throw std::logic_error("a file size limit exists on POSIX systems only");
    ChildProcessPointer child(new ChildProcess);
    // The child's ends live only in these locals and close when StartProgram returns, leaving the
    // child as their only holder so that ReadAll sees end of file.
    OwnedHandle childIn, childOut, childErr;
    // childReads is true here, so child->in, the write end this process keeps, is made
    // non-inheritable.
    MakePipe(childIn, child->in, true);
    MakePipe(child->out, childOut, false);
    MakePipe(child->err, childErr, false);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn.get();
    startup.hStdOutput = childOut.get();
    startup.hStdError = childErr.get();
    std::wstring commandLine = CommandLine(program, arguments);
    std::wstring environment = EnvironmentBlock(options.environment);
    const std::wstring folder = Wide(options.workingDirectory);
    PROCESS_INFORMATION started{};
    // The command line is passed as a mutable buffer for CreateProcessW. Handle inheritance is on
    // so the three standard handles reach the child, and CREATE_UNICODE_ENVIRONMENT matches the
    // wchar_t block.
    if (!CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        // On this throw the pipes close as the ChildProcessPointer and the locals are destroyed.
        throw std::runtime_error("CreateProcessW failed for " + program + " (error " + std::to_string(GetLastError()) +
                                 ")");
    }
    // The thread handle is not needed; only the process handle is kept.
    CloseHandle(started.hThread);
    *child->process.out() = started.hProcess;
    return RunningProgram(std::move(child), options.standardInput);
}

}  // namespace zorvan::testing
