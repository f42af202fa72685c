/*
 * Reports a batch's progress on its stream in two ways. On a terminal, one line is rewritten in
 * place with counts, pace and time left; anywhere else, each finished file gets a line of its own.
 * Progress keeps the width of its last in-place line in _shown, so message() can blank that line
 * before printing and finish() can end it with a line feed. BatchReport drives Progress, counts
 * reports, failures and retries itself, and turns refusals into single lines through failure_line.
 */
#include "cli/progress.h"

#include <cmath>

#include "common/text.h"
#include "session/providers.h"

namespace vozelim::cli {
namespace {

// Screen columns, near enough: one per UTF-8 code point.
std::size_t columns(const std::string& text) {
    // Counting the bytes that are not UTF-8 continuation bytes counts code points: "ção" is 4
    // bytes but 3 columns.
    std::size_t count = 0;
    for (const char c : text)
        count += !is_utf8_continuation(c);
    return count;
}

// "3,2/s", with the decimal comma.
std::string pace_text(double per_second) {
    // The pace is rounded to tenths before it is split: 3.24 gives 32 tenths, "3,2/s", and 0.96
    // gives 10, "1,0/s".
    const long long tenths = std::llround(per_second * 10);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + "/s";
}

// "45 s", "2 min 1 s", "1 h 5 min".
std::string duration_text(long long seconds) {
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    // From an hour up, the seconds are dropped: 3900 s gives "1 h 5 min".
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

}  // namespace

Progress::Progress(std::FILE* out, bool terminal, int total, Clock clock)
    : _out(out), _terminal(terminal), _total(total), _clock(std::move(clock)), _start(_clock()) {}

void Progress::file_done(int index, const std::string& path) {
    const std::string counts = std::to_string(index) + "/" + std::to_string(_total);
    // Off a terminal, each file gets its own line, flushed at once so that a reader of a pipe sees
    // it as it happens.
    if (!_terminal) {
        std::fprintf(_out, "[%s] %s\n", counts.c_str(), path.c_str());
        std::fflush(_out);
        return;
    }
    // The pace from the start of the run, once it has gone on long enough to mean something.
    const double elapsed = std::chrono::duration<double>(_clock() - _start).count();
    std::string pace;
    if (elapsed >= 1 && index > 0) {
        // The time left is rounded up: 10 files left at 3 per second give ceil(3.33) = 4, "falta 4
        // s". It is left out once the last file is done.
        const double per_second = index / elapsed;
        pace = " · " + pace_text(per_second);
        if (index < _total)
            pace +=
                " · falta " + duration_text(std::llround(std::ceil((_total - index) / per_second)));
    }
    const std::string line = "[" + counts + pace + "] " + path;
    const std::size_t width = columns(line);
    // Spaces over what is left of a longer line before.
    const std::string padding(_shown > width ? _shown - width : 0, ' ');
    std::fprintf(_out, "\r%s%s", line.c_str(), padding.c_str());
    // The padding leaves the cursor past the blanks, so the line is written again to put the
    // cursor right after its text.
    if (!padding.empty())
        std::fprintf(_out, "\r%s", line.c_str());
    std::fflush(_out);
    _shown = width;
}

void Progress::message(const std::string& line) {
    // The in-place line is blanked first so that the message does not mix with its tail. The next
    // file_done then draws a fresh line below the message.
    _clear();
    std::fprintf(_out, "%s\n", line.c_str());
    std::fflush(_out);
}

void Progress::finish() {
    // Only an in-place line needs ending. Off a terminal, _shown stays zero and nothing is
    // written.
    if (_shown > 0) {
        std::fprintf(_out, "\n");
        std::fflush(_out);
        _shown = 0;
    }
}

void Progress::_clear() {
    if (_shown == 0)
        return;
    // Carriage return, spaces over the whole width, then carriage return: the cursor ends at the
    // start of a blank line.
    std::fprintf(_out, "\r%s\r", std::string(_shown, ' ').c_str());
    _shown = 0;
}

std::string failure_line(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\n' && line[i] != '\r') {
            out += line[i];
            continue;
        }
        // A line break, with the breaks, tabs and spaces after it, becomes one space: "a\n  b"
        // gives "a b". A break at the start adds nothing, because out is still empty.
        while (i + 1 < line.size() && (line[i + 1] == '\r' || line[i + 1] == '\n' ||
                                       line[i + 1] == '\t' || line[i + 1] == ' '))
            ++i;
        if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    // Trailing spaces, from a break at the end or from the text itself, are trimmed.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string provider_failure_line(Provider provider, const std::string& text) {
    return failure_line(provider_row(provider).failure_summary(text));
}

std::string batch_refusal_text(int number, const std::string& name, const std::string& reason) {
    return "Linha " + std::to_string(number) + ": " + name + ": " + failure_line(reason);
}

BatchReport::BatchReport(std::FILE* out, bool terminal, int total, Provider provider,
                         ItemNaming naming)
    : _progress(out, terminal, total), _total(total), _provider(provider), _naming(naming) {}

std::string BatchReport::_refusal(const BatchItem& item, const std::string& reason) const {
    const std::string line = provider_failure_line(_provider, reason);
    // ByLine names the input line by its number; otherwise only the item's name comes before the
    // reason.
    return _naming == ItemNaming::ByLine ? batch_refusal_text(item.number, item.name, line)
                                         : item.name + ": " + line;
}

void BatchReport::item_done(int index, const BatchItem& item, const BatchResult& result) {
    ++_reported;
    // Counted here as well, so that interrupted() can sum up without a BatchSummary.
    _failed += result.failed ? 1 : 0;
    _progress.file_done(index, item.name);
    if (result.failed)
        _progress.message(_refusal(item, result.reason));
}

void BatchReport::waiting(const BatchItem& item, int retry, int retries,
                          std::chrono::milliseconds delay, const std::string& refusal) {
    ++_retries;
    const long long ms = delay.count();
    // Whole seconds are shown as "2 s", anything else in milliseconds, as "1500 ms".
    const std::string pause =
        ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    _progress.message(_refusal(item, refusal) + "; aguardando " + pause + " para tentar de novo (" +
                      std::to_string(retry) + "ª de " + std::to_string(retries) + " tentativas)");
}

void BatchReport::finish(const BatchSummary& summary) {
    // The summary's total replaces the one given at construction before the line is built.
    _total = summary.total;
    _summary(summary.made(), summary.failed, summary.retries);
}

void BatchReport::end_line() {
    _progress.finish();
}

void BatchReport::interrupted() {
    // Made is what was reported minus what failed: 7 reported with 2 failed gives "5 de" the
    // total.
    _summary(_reported - _failed, _failed, _retries);
}

void BatchReport::_summary(int made, int failed, int retries) {
    _progress.finish();
    std::string line = "Lote: " + std::to_string(made) + " de " + std::to_string(_total) +
                       " linhas geradas, " + std::to_string(failed) + " com falha";
    // The retry count appears only when there were retries, in the singular for exactly one.
    if (retries > 0)
        line += ", " + std::to_string(retries) +
                (retries == 1 ? " nova tentativa" : " novas tentativas");
    _progress.message(line);
}

}  // namespace vozelim::cli
