#include "cli/progress.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace vozelim::cli {
namespace {

using namespace std::chrono_literals;

// Progress written into a file of a temporary folder, on a clock the test moves.
class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_folder.isValid());
        _file = std::fopen(_folder.filePath("progress").toLocal8Bit().constData(), "w+b");
        ASSERT_NE(_file, nullptr);
    }
    void TearDown() override {
        if (_file)
            std::fclose(_file);
    }

    Progress progress(bool terminal, int total) {
        return Progress(_file, terminal, total, [this] { return _start + now; });
    }

    // What has been written since the last call.
    std::string written() {
        std::fflush(_file);
        const long end = std::ftell(_file);
        std::string text(static_cast<std::size_t>(end - _read), '\0');
        std::fseek(_file, _read, SEEK_SET);
        const std::size_t got = std::fread(text.data(), 1, text.size(), _file);
        text.resize(got);
        std::fseek(_file, end, SEEK_SET);
        _read = end;
        return text;
    }

    std::chrono::steady_clock::duration now{};

  private:
    QTemporaryDir _folder;
    std::FILE* _file = nullptr;
    long _read = 0;
    const std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

// On a terminal: done and total at once, the pace and the time left once a second has gone,
// no time left on the last file, and a shorter line over a longer one blanked.
TEST_F(ProgressTest, OnATerminalTheLineShowsThePaceAndTheTimeLeft) {
    const struct Step {
        std::chrono::milliseconds at;
        int index;
        const char* path;
        const char* shown;
    } steps[] = {
        {500ms, 1, "a.wav", "\r[1/100] a.wav"},
        {2000ms, 4, "Core/b.wav", "\r[4/100 · 2,0/s · falta 48 s] Core/b.wav"},
        {4000ms, 10, "c.wav",
         "\r[10/100 · 2,5/s · falta 36 s] c.wav    \r[10/100 · 2,5/s · falta 36 s] c.wav"},
        {30000ms, 12, "d.wav", "\r[12/100 · 0,4/s · falta 3 min 40 s] d.wav"},
        {3600000ms, 13, "e.wav", "\r[13/100 · 0,0/s · falta 6 h 41 min] e.wav"},
        {3700000ms, 100, "f.wav",
         "\r[100/100 · 0,0/s] f.wav                  \r"
         "[100/100 · 0,0/s] f.wav"},
    };
    Progress line = progress(true, 100);
    for (const Step& step : steps) {
        now = step.at;
        line.file_done(step.index, step.path);
        EXPECT_EQ(written(), step.shown) << step.index;
    }
    line.message("Lote: 100 de 100 linhas geradas, 0 com falha");
    EXPECT_EQ(written(), std::string("\r") + std::string(23, ' ') +
                             "\rLote: 100 de 100 linhas geradas, 0 com falha\n");
    line.finish();
    EXPECT_EQ(written(), "");
}

// The time left is told in seconds below a minute, in minutes and seconds below an hour.
TEST_F(ProgressTest, TheTimeLeftChangesItsUnitsAtAMinuteAndAtAnHour) {
    const struct Case {
        int total;
        std::chrono::milliseconds at;  // when the tenth file is done
        const char* left;
    } cases[] = {
        {128, 5000ms, "59 s"},
        {130, 5000ms, "1 min 0 s"},
        {3609, 10000ms, "59 min 59 s"},
        {3610, 10000ms, "1 h 0 min"},
    };
    for (const Case& c : cases) {
        now = {};
        Progress line = progress(true, c.total);
        now = c.at;
        line.file_done(10, "x.wav");
        const std::string pace = c.at == 5000ms ? "2,0/s" : "1,0/s";
        EXPECT_EQ(written(), "\r[10/" + std::to_string(c.total) + " · " + pace + " · falta " +
                                 c.left + "] x.wav");
    }
}

// Elsewhere (a log, a pipe) each file is a line of its own, done and total alone.
TEST_F(ProgressTest, OffATerminalEachFileIsALine) {
    Progress lines = progress(false, 3);
    now = 5s;
    lines.file_done(1, "a.wav");
    lines.file_done(2, "Core/b.wav");
    lines.message("Linha 3: c.wav: recusado");
    lines.finish();
    EXPECT_EQ(written(), "[1/3] a.wav\n[2/3] Core/b.wav\nLinha 3: c.wav: recusado\n");
}

// The service's JSON error answer over many lines, as a batch line tells it.
TEST(FailureLineTest, AServiceAnswerOverManyLinesBecomesOneLine) {
    const struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"HTTP 500 Internal Server Error - {\n  \"error\": {\n    \"code\": 500,\n    "
         "\"message\": \"Internal error.\"\n  }\n}\n",
         "HTTP 500 Internal Server Error: Internal error."},
        {"HTTP 502 Bad Gateway - <html>\n  <b>down</b>\r\n</html>\n",
         "HTTP 502 Bad Gateway - <html> <b>down</b> </html>"},
        {"HTTP 429 Too Many Requests - {}", "HTTP 429 Too Many Requests - {}"},
        {"Serviço Edge inacessível: conexão recusada",
         "Serviço Edge inacessível: conexão recusada"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_line(c.text), c.line) << c.text;
    EXPECT_EQ(batch_refusal_text(4, "x.wav", cases[0].text),
              "Linha 4: x.wav: HTTP 500 Internal Server Error: Internal error.");
}

}  // namespace
}  // namespace vozelim::cli
