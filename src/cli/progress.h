#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/batch_pipeline.h"
#include "session/provider.h"

namespace vozelim::cli {

// The batch's progress on standard error. On a terminal one line is rewritten in place, with
// the pace and the time left once there is a pace to tell: "[12/400 · 3,2/s · falta 2 min 1 s]
// Core/hello.wav"; elsewhere (a log, a pipe) every file gets a line of its own,
// "[12/400] Core/hello.wav".
class Progress {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    Progress(std::FILE* out, bool terminal, int total,
             Clock clock = std::chrono::steady_clock::now);

    void file_done(int index, const std::string& path);
    // A line of its own (a failure, the summary), never mixed into the progress line.
    void message(const std::string& line);
    // Ends the updating line, if one is shown.
    void finish();

  private:
    void _clear();

    std::FILE* _out;
    bool _terminal;
    int _total;
    Clock _clock;
    std::chrono::steady_clock::time_point _start;
    std::size_t _shown = 0;  // characters of the updating line on screen
};

// A text on one line of the console: a line break and the indentation after it a space.
std::string failure_line(const std::string& text);

// A provider's failure text on one line of the console, told as its row tells it (a
// service's error answer by its message).
std::string provider_failure_line(Provider provider, const std::string& text);

// How a line of a batch that failed is named: "Linha {number}: {name}: {reason}", the reason
// on the same line.
std::string batch_refusal_text(int number, const std::string& name, const std::string& reason);

// How a failed item is named: a batch's by its line in the file the operator wrote, a pack's
// by its clip alone (its items are no lines of anything the operator can open).
enum class ItemNaming { ByLine, ByName };

// How a batch reports on standard error: the progress, a line of its own for each item that
// failed ("Linha 4: Core/x.wav: {reason}", or "Core/x.wav: {reason}" by name) and the summary
// at the end.
class BatchReport {
  public:
    // The failures are `provider`'s.
    BatchReport(std::FILE* out, bool terminal, int total, Provider provider,
                ItemNaming naming = ItemNaming::ByLine);

    void item_done(int index, const BatchItem& item, const BatchResult& result);
    // A line of its own while a request that a busy service refused waits to be sent again,
    // the item named as its failure would be: "Linha 4: Core/x.wav: {refusal}; aguardando 2 s
    // para tentar de novo (2ª de 3 tentativas)".
    void waiting(const BatchItem& item, int retry, int retries, std::chrono::milliseconds delay,
                 const std::string& refusal);
    // Ends the progress and writes "Lote: {made} de {total} linhas geradas, {failed} com
    // falha", and ", {retries} novas tentativas" when there were any.
    void finish(const BatchSummary& summary);
    // After an interruption, once no item is reported any more: the same summary of the
    // items reported so far, so that "{made}" counts the files that are in place.
    void interrupted();
    // Ends the updating line, so that a message of the caller's stands on a line of its own.
    void end_line();

  private:
    void _summary(int made, int failed, int retries);
    std::string _refusal(const BatchItem& item, const std::string& reason) const;

    Progress _progress;
    int _total;
    Provider _provider;
    ItemNaming _naming;
    // item_done() counts on the thread that reports, waiting() on the run's own; both are
    // read once the reports have ended.
    int _reported = 0;
    int _failed = 0;
    int _retries = 0;
};

}  // namespace vozelim::cli
