#pragma once

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/wav_io.h"
#include "support/child_process.h"

namespace vozelim::test {

// A WAV file as the command line wrote it.
struct WrittenWav {
    WavFormat format;
    std::vector<std::int16_t> samples;  // 16-bit files only
    std::string bytes;                  // the whole file

    int peak() const;
};

// Reads `path`; an empty record (rate 0) when it is missing or no WAV.
WrittenWav read_written_wav(const std::string& path);

// Runs the real vozelim-cli as a process: in a folder of its own, with a temporary folder
// of its own (which must be empty again after every test), no display and none of the
// program's variables but those a test sets.
class CliFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    ProcessLaunch launch(std::vector<std::string> args, std::string input = {}) const;
    ProcessResult cli(std::vector<std::string> args, std::string input = {},
                      const std::function<void()>& idle = {}) const;

    // A path inside the program's working folder.
    std::string at(const std::string& relative) const;
    // Every file below the working folder, relative to it and sorted.
    std::vector<std::string> files() const;
    void write_text(const std::string& relative, const std::string& content) const;

    QTemporaryDir work;
    QTemporaryDir temp;
    std::vector<std::string> environment;
};

// Lets the test's own Qt servers answer while a program runs.
void spin_qt();

}  // namespace vozelim::test
