#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vozelim::cli {

// Where the command line writes: its results, and its messages.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool err_is_terminal = false;
};

// Whether standard error is a terminal (an updating progress line) rather than a file or a
// pipe (one line per file).
bool stderr_is_terminal();

// The program's arguments after its name, as UTF-8 (on Windows taken from the wide command
// line, which holds what the code page of `argv` cannot), with the console set up to show
// UTF-8.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Lets `file` carry bytes unchanged, as a WAV file needs (Windows would otherwise write each
// line feed as CR LF).
void set_binary_mode(std::FILE* file);

// Calls `on_interrupt` once, from a thread of its own, at the first Ctrl-C or termination
// request, with the exit status the run should end with (128 + the signal's number). Call it
// before any other thread starts, so that the signals reach no other thread.
void watch_interrupts(std::function<void(int exit_status)> on_interrupt);

}  // namespace vozelim::cli
