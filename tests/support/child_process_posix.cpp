/*
 * Starts a program with posix_spawn over three pipes, with standard error optionally a
 * pseudo-terminal, and drives it from the test thread without helper threads. Impl holds the
 * parent's ends, the input still to send and the result; pump moves one round of data with poll,
 * and reap collects the exit status with or without blocking. wait_for_error_output and finish
 * loop pump, reap and the caller's idle callback in 5 ms steps. A closed descriptor is set to -1,
 * which is how pump, done and the destructor know what is still open.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/child_process.h"

extern char** environ;

namespace vozelim::test {

struct ChildProcess::Impl {
    pid_t pid = -1;
    // Parent ends: in writes the program's standard input, out and err read its outputs; -1 once
    // closed.
    int in = -1;
    int out = -1;
    int err = -1;
    std::string input;
    // How much of input has reached the pipe; each round's write resumes from here.
    std::size_t input_sent = 0;
    ProcessResult result;
    bool exited = false;

    // One round: moves what is ready between the pipes, for at most `wait_ms`.
    void pump(int wait_ms) {
        pollfd fds[3];
        nfds_t count = 0;
        if (out >= 0)
            fds[count++] = {out, POLLIN, 0};
        if (err >= 0)
            fds[count++] = {err, POLLIN, 0};
        if (in >= 0)
            fds[count++] = {in, POLLOUT, 0};
        // With all three closed only the exit is left, so the round just sleeps its share instead
        // of polling nothing.
        if (count == 0) {
            usleep(static_cast<useconds_t>(wait_ms) * 1000);
            return;
        }
        // A timeout or a poll error ends the round; the callers loop anyway.
        if (poll(fds, count, wait_ms) <= 0)
            return;
        for (nfds_t i = 0; i < count; ++i) {
            // revents also carries POLLHUP, so a hang-up reaches read below, which returns 0 and
            // closes that stream.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in) {
                const ssize_t n = write(in, input.data() + input_sent, input.size() - input_sent);
                if (n > 0)
                    input_sent += static_cast<std::size_t>(n);
                // A failed write (EPIPE once the program closed its input, as SIGPIPE is ignored)
                // or the last byte closes standard input, so the program sees end of file.
                if (n < 0 || input_sent == input.size()) {
                    close(in);
                    in = -1;
                }
                continue;
            }
            // At most 64 KiB per read; the rest waits for the next round.
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& sink = fds[i].fd == out ? result.out : result.err;
            if (n > 0) {
                sink.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                (fds[i].fd == out ? out : err) = -1;
            }
        }
    }

    void reap(bool block) {
        if (exited)
            return;
        int status = 0;
        // Without WNOHANG this waits for the exit; any result but pid (0 while running, -1 on
        // error) leaves exited false.
        if (waitpid(pid, &status, block ? 0 : WNOHANG) != pid)
            return;
        exited = true;
        // exit(3) gives 3; a kill by SIGKILL (9) gives -9.
        result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    // Requiring both streams closed keeps output written just before the exit from being lost.
    bool done() const { return exited && out < 0 && err < 0; }
};

namespace {

void make_pipe(int fds[2]) {
    // O_CLOEXEC keeps these ends out of other programs; the dup2 in the spawn gives descriptors 0
    // to 2 without it.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

// A pseudo-terminal: [0] the side the runner reads, [1] the program's.
void open_terminal(int fds[2]) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    // The program's side is opened here so the spawn can dup it onto descriptor 2.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    fds[0] = master;
    fds[1] = slave;
}

}  // namespace

std::vector<std::string> current_environment() {
    std::vector<std::string> environment;
    // environ ends with a null pointer.
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

ChildProcess::ChildProcess(const ProcessLaunch& launch) : _impl(std::make_unique<Impl>()) {
    // For pipes [0] is the read end and [1] the write end; open_terminal fills err the same way,
    // master first.
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    if (launch.error_to_terminal)
        open_terminal(err);
    else
        make_pipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The directory change runs in the program after the dups and before exec; an empty string
    // keeps the test's directory.
    if (!launch.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.working_directory.c_str());
    // The program starts with every signal unblocked and at its default, whatever the test
    // runner has set up for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, and this file ignores SIGPIPE below, so these
    // three are reset explicitly.
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
#ifdef VOZELIM_TEST_EMULATOR
    // Cross-built tests run under an emulator, which the programs they start need as well.
    argv.push_back(const_cast<char*>(VOZELIM_TEST_EMULATOR));
#endif
    // With an emulator, argv[0] is the emulator and the program's path becomes its first argument.
    for (const auto& arg : launch.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // Both arrays must end with a null pointer; the pointers borrow launch's strings, which
    // outlive the call.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : launch.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // posix_spawn returns its error number instead of setting errno, hence strerror(failed).
    const int failed =
        posix_spawn(&_impl->pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The program's ends are closed here whatever the outcome; while the parent holds them, the
    // read ends never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    _impl->in = in[1];
    _impl->out = out[0];
    _impl->err = err[0];
    // A throwing constructor skips ~ChildProcess, so the parent ends are closed here.
    if (failed != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("posix_spawn " + launch.argv[0] + ": " + std::strerror(failed));
    }
    // A write to a program that has already ended must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    _impl->input = launch.input;
    // Empty input closes standard input at once, so a program reading it sees end of file instead
    // of waiting.
    if (_impl->input.empty()) {
        close(_impl->in);
        _impl->in = -1;
    }
}

ChildProcess::~ChildProcess() {
    // SIGKILL and a blocking wait leave no zombie; descriptors still open are closed after.
    if (!_impl->exited) {
        kill(_impl->pid, SIGKILL);
        _impl->reap(true);
    }
    for (int fd : {_impl->in, _impl->out, _impl->err}) {
        if (fd >= 0)
            close(fd);
    }
}

bool ChildProcess::wait_for_error_output(const std::string& text, int timeout_ms,
                                         const std::function<void()>& idle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // All error output so far is searched, so text split across two reads still matches.
    while (_impl->result.err.find(text) == std::string::npos) {
        // Once the program has ended and both streams are drained, the text can no longer arrive.
        if (_impl->done() || std::chrono::steady_clock::now() > deadline)
            return false;
        _impl->pump(5);
        _impl->reap(false);
        if (idle)
            idle();
    }
    return true;
}

void ChildProcess::interrupt() {
    // Only this pid is signalled, not any children it started.
    kill(_impl->pid, SIGINT);
}

void ChildProcess::terminate() {
    kill(_impl->pid, SIGTERM);
}

ProcessResult ChildProcess::finish(int timeout_ms, const std::function<void()>& idle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!_impl->done()) {
        // The status reap stores is replaced by kTimedOut; output collected so far stays in the
        // result.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(_impl->pid, SIGKILL);
            _impl->reap(true);
            _impl->result.exit_status = kTimedOut;
            break;
        }
        _impl->pump(5);
        _impl->reap(false);
        if (idle)
            idle();
    }
    // Returns a copy; Impl keeps its own result.
    return _impl->result;
}

}  // namespace vozelim::test
