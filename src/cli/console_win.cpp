// windows.h first: the other Windows headers depend on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "cli/console.h"
#include "common/wide_text_win.h"

namespace vozelim::cli {
namespace {

std::function<void(int)>& interrupt_callback() {
    // Never destroyed: the console's handler thread may run while the process exits.
    static auto* callback = new std::function<void(int)>;
    return *callback;
}

std::once_flag& interrupt_once() {
    static auto* once = new std::once_flag;
    return *once;
}

BOOL WINAPI on_console_event(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    std::call_once(interrupt_once(), [] { interrupt_callback()(130); });
    // The main thread cleans up and ends the process; returning would let the system end it
    // first.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void set_binary_mode(std::FILE* file) {
    _setmode(_fileno(file), _O_BINARY);
}

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::vector<std::string> command_line_arguments(int /*argc*/, char** /*argv*/) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    for (int i = 1; i < count; ++i) {
        args.push_back(to_utf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

void watch_interrupts(std::function<void(int exit_status)> on_interrupt) {
    interrupt_callback() = std::move(on_interrupt);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace vozelim::cli
