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

    std::FILE* file() { return _file; }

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

// A failure over many lines, as a batch line tells it: each line break and the indentation
// after it one space; a service's error answer by its message where the provider's row reads
// one.
TEST(FailureLineTest, AServiceAnswerOverManyLinesBecomesOneLine) {
    const std::string google_answer =
        "HTTP 500 Internal Server Error - {\n  \"error\": {\n    \"code\": 500,\n    "
        "\"message\": \"Internal error.\"\n  }\n}\n";
    const struct Case {
        Provider provider;
        std::string text;
        const char* line;
    } cases[] = {
        {Provider::Google, google_answer, "HTTP 500 Internal Server Error: Internal error."},
        {Provider::Edge, google_answer,
         "HTTP 500 Internal Server Error - { \"error\": { \"code\": 500, \"message\": "
         "\"Internal error.\" } }"},
        {Provider::Google, "HTTP 400 Bad Request - {\"error\": {\"message\": \"a\\n  b\"}}",
         "HTTP 400 Bad Request: a b"},
        {Provider::Google, "HTTP 502 Bad Gateway - <html>\n  <b>down</b>\r\n</html>\n",
         "HTTP 502 Bad Gateway - <html> <b>down</b> </html>"},
        {Provider::Google, "HTTP 429 Too Many Requests - {}", "HTTP 429 Too Many Requests - {}"},
        {Provider::Edge, "Serviço Edge inacessível: conexão recusada",
         "Serviço Edge inacessível: conexão recusada"},
        {Provider::Local, "falhou\r\n\t de novo \n", "falhou de novo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(provider_failure_line(c.provider, c.text), c.line) << c.text;
    EXPECT_EQ(failure_line(google_answer), provider_failure_line(Provider::Edge, google_answer));
    EXPECT_EQ(batch_refusal_text(4, "x.wav", "um\n  dois"), "Linha 4: x.wav: um dois");
}

// A batch's failed items and its waits, named by line or by name, tell the provider's
// failures as its row does.
TEST_F(ProgressTest, ABatchTellsItsFailuresAsTheProviderDoes) {
    const std::string answer =
        "HTTP 503 Service Unavailable - {\n  \"error\": {\"message\": \"Try later.\"}\n}";
    BatchItem item;
    item.number = 4;
    item.name = "Core/x.wav";
    BatchResult failed;
    failed.failed = true;
    failed.reason = answer;
    {
        BatchReport report(file(), false, 2, Provider::Google);
        report.waiting(item, 1, 3, 2000ms, answer);
        report.item_done(1, item, failed);
        EXPECT_EQ(written(),
                  "Linha 4: Core/x.wav: HTTP 503 Service Unavailable: Try later.; aguardando 2 s "
                  "para tentar de novo (1ª de 3 tentativas)\n"
                  "[1/2] Core/x.wav\n"
                  "Linha 4: Core/x.wav: HTTP 503 Service Unavailable: Try later.\n");
    }
    {
        BatchReport report(file(), false, 1, Provider::Edge, ItemNaming::ByName);
        report.item_done(1, item, failed);
        EXPECT_EQ(written(),
                  "[1/1] Core/x.wav\n"
                  "Core/x.wav: HTTP 503 Service Unavailable - { \"error\": {\"message\": \"Try "
                  "later.\"} }\n");
    }
}

}  // namespace
}  // namespace vozelim::cli
