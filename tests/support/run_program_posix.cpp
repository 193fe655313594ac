// Starting a program with its three pipes on POSIX systems, for the tests that run programs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "run_program.h"

extern char** environ;

namespace zorvan::testing {

struct ChildProcess {
    pid_t pid;
    int in, out, err;
};

namespace {

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Feeds `input` to the child and collects both of its outputs until it closes them.
void Exchange(int in, int out, int err, std::string input, ProgramResult& result) {
    std::size_t written = 0;
    if (input.empty()) {
        ::close(in);
        in = -1;
    }
    char buffer[65536];
    while (out >= 0 || err >= 0) {
        pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) continue;
        if (in >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == input.size()) {
                ::close(in);
                in = -1;
            }
        }
        for (int i = 1; i < 3; ++i) {
            int& fd = i == 1 ? out : err;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 1 ? result.standardOutput : result.standardError).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    if (in >= 0) ::close(in);
}

/// Gives the child (between fork and execve) the signal settings of a freshly
/// started program, whatever this test process has set: every signal at its
/// default and none blocked; with a file size limit SIGXFSZ is ignored, so
/// that the write fails with EFBIG instead of killing the program.
void ResetSignals(bool ignoreFileSizeSignal) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
    }
    if (ignoreFileSizeSignal) ::signal(SIGXFSZ, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Writes into the pipe `fd` until it is full, then leaves it blocking.
void FillPipe(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) throw std::runtime_error("fcntl failed");
    const char filler[4096] = {};
    while (::write(fd, filler, sizeof filler) > 0) {
    }
    // Less than a block may still fit.
    while (::write(fd, filler, 1) > 0) {
    }
    if (errno != EAGAIN || ::fcntl(fd, F_SETFL, flags) != 0) throw std::runtime_error("cannot fill the pipe");
}

}  // namespace

void ChildProcessDeleter::operator()(ChildProcess* child) const { delete child; }

bool RunningProgram::Running() const {
    if (waited_) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child_->pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void RunningProgram::Signal(int signal) const {
    if (!waited_) ::kill(child_->pid, signal);
}

ProgramResult RunningProgram::Wait() {
    waited_ = true;
    ProgramResult result;
    Exchange(child_->in, child_->out, child_->err, std::move(input_), result);
    int status = 0;
    while (::waitpid(child_->pid, &status, 0) < 0) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.stallStandardOutput) FillPipe(out[1]);
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = MergedEnvironment(options.environment);
    auto argv = Pointers(argvTexts);
    auto envp = Pointers(envTexts);

    // A child that stops reading its input must not kill this process.
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(127);
        ResetSignals(options.fileSizeLimit >= 0);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    return RunningProgram(ChildProcessPointer(new ChildProcess{child, in[1], out[0], err[0]}), options.standardInput);
}

}  // namespace zorvan::testing
