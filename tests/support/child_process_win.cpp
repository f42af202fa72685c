// windows.h first: the other Windows headers depend on it.
#include <windows.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace vozelim::test {
namespace {

// Two calls: the first, with no buffer, returns the UTF-16 length needed for the second.
std::wstring wide(const std::string& text) {
    // Empty text returns early because a length of 0 makes the conversion call fail.
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The reverse direction, used for environment entries.
std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// One argument as the C runtime's parser reads it back: quoted, with backslashes doubled
// only where they precede a quote.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        // Backslashes are only counted until the next character shows whether a quote follows
        // them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1: the pairs read back as n and the last escapes
        // the quote, so a\"b becomes "a\\\"b".
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

void make_pipe(HANDLE& parent_end, HANDLE& child_end, bool child_reads) {
    // Both ends start inheritable; the parent's end is then made non-inheritable, so only the
    // program's end passes through CreateProcessW's handle inheritance.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // child_reads gives the program the read end, as for standard input; otherwise the write end,
    // as for its outputs.
    parent_end = child_reads ? write_end : read_end;
    child_end = child_reads ? read_end : write_end;
    SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

// Blocking pipe reads and the input write each run on a thread, so the waiting thread only polls
// the process handle; mutex guards both output strings against the readers.
struct ChildProcess::Impl {
    PROCESS_INFORMATION process{};
    std::thread reader_out;
    std::thread reader_err;
    std::thread writer;
    std::mutex mutex;
    ProcessResult result;
    // Set by finish once the program has ended, so the destructor does not end it again.
    bool finished = false;

    static void read_all(HANDLE pipe, std::mutex& mutex, std::string& sink) {
        char buffer[65536];
        DWORD n = 0;
        // ReadFile fails once every write end is closed, which ends the loop after the program
        // exits.
        while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            sink.append(buffer, n);
            // The program's text streams end lines as Windows does; the tests compare "\n".
            for (std::size_t at = 0; (at = sink.find("\r\n", at)) != std::string::npos;)
                sink.erase(at, 1);
        }
        // Each reader owns its handle and closes it.
        CloseHandle(pipe);
    }

    void join() {
        // Joining waits for the readers to see end of output, so the program must have ended
        // first.
        for (std::thread* t : {&reader_out, &reader_err, &writer}) {
            if (t->joinable())
                t->join();
        }
    }
};

std::vector<std::string> current_environment() {
    std::vector<std::string> environment;
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings closed by an empty one.
    for (const wchar_t* entry = block; entry != nullptr && *entry != 0;) {
        const std::wstring text(entry);
        // Entries such as "=C:=C:\path" are the shell's own bookkeeping.
        if (text[0] != L'=')
            environment.push_back(narrow(text));
        // Steps past the string and its terminator.
        entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return environment;
}

ChildProcess::ChildProcess(const ProcessLaunch& launch) : _impl(std::make_unique<Impl>()) {
    HANDLE in_parent, in_child, out_parent, out_child, err_parent, err_child;
    make_pipe(in_parent, in_child, true);
    make_pipe(out_parent, out_child, false);
    make_pipe(err_parent, err_child, false);

    // Every argument, argv[0] included, is quoted, since the program reparses the single command
    // line.
    std::wstring command_line;
    for (const auto& arg : launch.argv)
        command_line += (command_line.empty() ? L"" : L" ") + quoted(wide(arg));
    std::wstring environment;
    // Each entry ends in a null and one more closes the block; CREATE_UNICODE_ENVIRONMENT marks it
    // as UTF-16.
    for (const auto& entry : launch.environment)
        environment += wide(entry) + L'\0';
    environment += L'\0';
    // An empty folder becomes nullptr below, which keeps the test's directory.
    const std::wstring folder = wide(launch.working_directory);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_child;
    startup.hStdOutput = out_child;
    startup.hStdError = err_child;
    // A group of its own, so that a Ctrl-Break reaches the program and not the test.
    const BOOL started =
        CreateProcessW(wide(launch.argv[0]).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, environment.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &_impl->process);
    // The program's ends are closed in the test at once, so the readers see end of file when the
    // program exits.
    CloseHandle(in_child);
    CloseHandle(out_child);
    CloseHandle(err_child);
    // A throwing constructor skips the destructor, so the parent ends are closed here.
    if (!started) {
        CloseHandle(in_parent);
        CloseHandle(out_parent);
        CloseHandle(err_parent);
        throw std::runtime_error("CreateProcessW " + launch.argv[0] + " failed");
    }
    Impl* impl = _impl.get();
    // The threads hold references into Impl, which stays at one address because unique_ptr owns
    // it.
    impl->reader_out =
        std::thread(Impl::read_all, out_parent, std::ref(impl->mutex), std::ref(impl->result.out));
    impl->reader_err =
        std::thread(Impl::read_all, err_parent, std::ref(impl->mutex), std::ref(impl->result.err));
    // The writer owns a copy of the input and its handle; closing the handle after the write gives
    // the program end of file.
    impl->writer = std::thread([in_parent, input = launch.input] {
        DWORD written = 0;
        if (!input.empty())
            WriteFile(in_parent, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        CloseHandle(in_parent);
    });
}

ChildProcess::~ChildProcess() {
    // An unfinished program is ended with code 1 and waited for, so its pipes close and join can
    // return.
    if (!_impl->finished) {
        TerminateProcess(_impl->process.hProcess, 1);
        WaitForSingleObject(_impl->process.hProcess, INFINITE);
    }
    _impl->join();
    CloseHandle(_impl->process.hProcess);
    CloseHandle(_impl->process.hThread);
}

bool ChildProcess::wait_for_error_output(const std::string& text, int timeout_ms,
                                         const std::function<void()>& idle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_impl->mutex);
            // Checked under the mutex because the reader thread appends to err meanwhile.
            if (_impl->result.err.find(text) != std::string::npos)
                return true;
        }
        // The 5 ms wait on the process handle is also the loop's pause; an exited program ends the
        // wait with false.
        if (std::chrono::steady_clock::now() > deadline ||
            WaitForSingleObject(_impl->process.hProcess, 5) == WAIT_OBJECT_0)
            return false;
        if (idle)
            idle();
    }
}

void ChildProcess::interrupt() {
    // With CREATE_NEW_PROCESS_GROUP the program's id is also its group's id, which is what this
    // call takes.
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, _impl->process.dwProcessId);
}

void ChildProcess::terminate() {
    interrupt();
}

ProcessResult ChildProcess::finish(int timeout_ms, const std::function<void()>& idle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool timed_out = false;
    // Each round waits up to 5 ms for the exit, then runs idle.
    while (WaitForSingleObject(_impl->process.hProcess, 5) != WAIT_OBJECT_0) {
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(_impl->process.hProcess, 1);
            WaitForSingleObject(_impl->process.hProcess, INFINITE);
            timed_out = true;
            break;
        }
        if (idle)
            idle();
    }
    _impl->finished = true;
    // Joining after the exit lets the readers drain the last output before the result is copied.
    _impl->join();
    DWORD code = 0;
    GetExitCodeProcess(_impl->process.hProcess, &code);
    // On timeout the code 1 from TerminateProcess is replaced by kTimedOut.
    _impl->result.exit_status = timed_out ? kTimedOut : static_cast<int>(code);
    return _impl->result;
}

}  // namespace vozelim::test
