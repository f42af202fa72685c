#include "cli/batch_pipeline.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <utility>

#include "cli/committer.h"
#include "session/speech_length.h"

namespace vozelim::cli {
namespace {

// Finished files are put in place together (commit_staged): flushing them one after the
// other and each folder once costs far less than a flush of the folder for every file.
// A group is closed when it is this large, when it has waited this long (a slow service),
// or when the batch has nothing else outstanding.
constexpr std::size_t kCommitGroup = 32;
constexpr auto kCommitWait = std::chrono::milliseconds(500);
// Finished items handed over and not yet in place; the batch waits for the disk only beyond
// them, since each file waiting is an open file.
constexpr std::size_t kItemsWaiting = 4 * kCommitGroup;

struct Entry {
    BatchItem item;
    std::string request_id;  // empty for an item refused before it was sent
    std::optional<Outcome> outcome;
    int retries = 0;
    // Refused by a busy service, to be sent again: the refusal's words.
    std::optional<std::string> busy;
    bool sent_again = false;  // after a failure other than a busy refusal

    bool done() const { return !busy && (request_id.empty() || outcome.has_value()); }
};

// The temporary files are written over from one text to the next (or not written at all),
// and removed when the run ends, however it ends.
class BatchModeScope {
  public:
    explicit BatchModeScope(PendingRequests& requests) : _requests(requests) {
        _requests.set_batch_mode(true);
    }
    ~BatchModeScope() { _requests.set_batch_mode(false); }
    BatchModeScope(const BatchModeScope&) = delete;
    BatchModeScope& operator=(const BatchModeScope&) = delete;

  private:
    PendingRequests& _requests;
};

}  // namespace

// One run of the pipeline: the items with the worker or waiting to be sent again (`_ahead`,
// in batch order), those done whose files are not yet in place (`_finished`), and the
// committer that puts them in place and reports them.
class BatchPipeline::Run {
  public:
    Run(BatchPipeline& pipeline, std::size_t count, const ItemAt& item_at, const OnDone& on_done)
        : _pipeline(pipeline),
          _count(count),
          _item_at(item_at),
          _on_done(on_done),
          _batch_mode(pipeline._requests),
          _limit(std::max<std::size_t>(pipeline._requests_ahead, 1)),
          _committer([this](std::vector<Entry>& group) { _commit(group); }, kItemsWaiting) {
        _summary.total = static_cast<int>(count);
    }

    BatchSummary operator()() {
        for (;;) {
            _send_more();
            _take_finished();
            if (_ahead.empty()) {
                if (_next == _count)
                    break;
                continue;
            }
            if (_outstanding == 0) {
                if (Entry* busy = _first_busy()) {
                    _commit_finished();  // what is done is reported before the wait
                    _committer.finish();
                    _retry(*busy);
                    continue;
                }
            }
            if (auto answer = _await_answer())
                _record(*answer);
            else
                _commit_finished();
        }
        _committer.finish();
        return _summary;
    }

  private:
    void _submit(Entry& entry) {
        _pipeline._choices.text = entry.item.text;
        const auto request_id = _pipeline._requests.submit_save(
            _pipeline._worker, _pipeline._choices, entry.item.targets);
        if (!request_id)
            throw std::runtime_error("Não foi possível criar o arquivo temporário");
        entry.request_id = *request_id;
        ++_outstanding;
    }

    Entry* _first_busy() {
        for (auto& entry : _ahead)
            if (entry.busy)
                return &entry;
        return nullptr;
    }

    // While a busy service has refused a request, nothing new is sent until it has been
    // answered again.
    bool _holding() const {
        for (const auto& entry : _ahead)
            if (entry.busy || (entry.retries > 0 && !entry.outcome))
                return true;
        return false;
    }

    void _send_more() {
        while (_next < _count && _outstanding < _limit && !_holding()) {
            Entry entry;
            entry.item = _item_at(_next++);
            for (auto& target : entry.item.targets)
                target.options.staged = true;
            // Hours of speech would be spoken before the file turned out too large.
            if (!entry.item.refusal)
                entry.item.refusal =
                    speech_too_long_for_wav(entry.item.text.size(), _pipeline._choices.rate);
            if (!entry.item.refusal)
                _submit(entry);
            _ahead.push_back(std::move(entry));
        }
    }

    // Once nothing is outstanding, the first refused request alone is sent again after its
    // pause.
    void _retry(Entry& entry) {
        const BatchRetries& retries = _pipeline._retries;
        auto delay = retries.delays[static_cast<std::size_t>(entry.retries)];
        if (retries.jitter)
            delay = retries.jitter(delay);
        ++entry.retries;
        ++_summary.retries;
        if (retries.on_wait)
            retries.on_wait(entry.item, entry.retries, delay, *entry.busy);
        retries.pause(delay);
        entry.busy.reset();
        _submit(entry);
    }

    void _report(const Entry& entry) {
        BatchResult result;
        if (entry.request_id.empty()) {
            result.failed = true;
            result.reason = *entry.item.refusal;
        } else {
            result.failed = entry.outcome->failed;
            if (result.failed)
                result.reason = entry.outcome->status.value_or("Falha ao gerar WAV");
            result.written = entry.outcome->written;
        }
        if (result.failed)
            ++_summary.failed;
        _on_done(++_reported, entry.item, result);
    }

    // On the committer's thread. Reports keep batch order: the groups are put in place and
    // reported in turn.
    void _commit(std::vector<Entry>& group) {
        std::vector<Outcome*> outcomes;
        for (auto& entry : group)
            if (entry.outcome)
                outcomes.push_back(&*entry.outcome);
        if (_pipeline._before_group)
            _pipeline._before_group();
        commit_staged(outcomes);
        for (const auto& entry : group) {
            if (entry.outcome && entry.outcome->failed)
                if (const auto stop = _stop_for(entry)) {
                    if (_pipeline._on_group)
                        _pipeline._on_group();
                    throw RunStopped(*stop);
                }
            _report(entry);
        }
        if (_pipeline._on_group)
            _pipeline._on_group();
    }

    std::optional<std::string> _stop_for(const Entry& entry) const {
        if (!_pipeline._stop_check)
            return std::nullopt;
        return _pipeline._stop_check(entry.item, *entry.outcome);
    }

    // What is done is put in place and reported; then the run ends with `words`.
    [[noreturn]] void _stop(const std::string& words) {
        _take_finished();
        _commit_finished();
        _committer.finish();
        throw RunStopped(words);
    }

    void _commit_finished() {
        if (_finished.empty())
            return;
        _committer.push(std::move(_finished));
        _finished.clear();
    }

    // Moves the items done at the head of the batch to the group being gathered, and hands
    // the group over when it is large enough, old enough, or nothing else is outstanding.
    void _take_finished() {
        while (!_ahead.empty() && _ahead.front().done()) {
            if (_finished.empty())
                _first_finished = std::chrono::steady_clock::now();
            _finished.push_back(std::move(_ahead.front()));
            _ahead.pop_front();
        }
        if (!_finished.empty() &&
            (_ahead.empty() || _finished.size() >= kCommitGroup ||
             std::chrono::steady_clock::now() - _first_finished >= kCommitWait))
            _commit_finished();
    }

    // The worker's next event; finished files wait for it only so long (nothing then).
    std::optional<engines::UiEvent> _await_answer() {
        if (_finished.empty())
            return _pipeline._next_event();
        if (_pipeline._timed_event) {
            const auto waited = std::chrono::steady_clock::now() - _first_finished;
            return _pipeline._timed_event(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max<std::chrono::steady_clock::duration>(kCommitWait - waited, {})));
        }
        _commit_finished();
        return _pipeline._next_event();
    }

    // Gives the answer to its request; a busy refusal marks the request to be sent again.
    void _record(const engines::UiEvent& event) {
        auto outcome = _pipeline._requests.complete(event);
        if (!outcome)
            return;
        if (!outcome->matched) {
            if (outcome->failed)
                throw std::runtime_error(outcome->status.value_or("Erro"));
            return;
        }
        const BatchRetries& retries = _pipeline._retries;
        for (auto& entry : _ahead) {
            if (entry.request_id.empty() || frame::event_request_id(event) != entry.request_id)
                continue;
            --_outstanding;
            const bool busy =
                outcome->failed && outcome->failure == frame::FailureKind::ServiceBusy;
            if (busy) {
                // Fewer connections for the service that asks for fewer.
                _limit = std::max<std::size_t>(_limit / 2, 1);
                _answered_since_busy = 0;
            } else if (++_answered_since_busy % kGrowAfter == 0 &&
                       _limit < _pipeline._requests_ahead) {
                ++_limit;
            }
            if (busy && static_cast<std::size_t>(entry.retries) < retries.delays.size() &&
                retries.pause) {
                entry.busy = outcome->status.value_or("Serviço ocupado");
                break;
            }
            if (outcome->failed && _pipeline._stop_check)
                if (const auto stop = _pipeline._stop_check(entry.item, *outcome))
                    _stop(*stop);
            if (outcome->failed && !busy && _pipeline._retry_failures && !entry.sent_again) {
                entry.sent_again = true;
                _submit(entry);
                break;
            }
            entry.outcome = std::move(outcome);
            break;
        }
    }

    BatchPipeline& _pipeline;
    const std::size_t _count;
    const ItemAt& _item_at;
    const OnDone& _on_done;
    BatchModeScope _batch_mode;
    std::deque<Entry> _ahead;
    std::size_t _next = 0;
    std::size_t _outstanding = 0;
    // The requests kept with the worker now, and the answers since the last busy refusal.
    std::size_t _limit;
    int _answered_since_busy = 0;
    int _reported = 0;
    BatchSummary _summary;
    std::vector<Entry> _finished;
    std::chrono::steady_clock::time_point _first_finished;
    // Declared last, so that it is done before anything it uses goes.
    Committer<std::vector<Entry>> _committer;
};

BatchPipeline::BatchPipeline(frame::CommandSink& worker, PendingRequests& requests,
                             NextEvent next_event, SynthesisChoices choices,
                             std::size_t requests_ahead)
    : _worker(worker),
      _requests(requests),
      _next_event(std::move(next_event)),
      _choices(std::move(choices)),
      _requests_ahead(requests_ahead) {}

BatchSummary BatchPipeline::run(std::size_t count, const ItemAt& item_at, const OnDone& on_done) {
    return Run(*this, count, item_at, on_done)();
}

}  // namespace vozelim::cli
