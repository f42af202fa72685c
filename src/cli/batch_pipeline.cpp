#include "cli/batch_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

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

// Puts groups of finished items in place and reports them on a thread of its own, one group
// after another in the order they came, while the batch goes on: flushing files waits on
// the disk, not on the processor, and a disk that is slow for a while then holds up only
// the files, not the speech. What a group's commit throws is thrown again by the next
// push() or finish(); the groups after it are dropped.
template <typename Group>
class Committer {
  public:
    using Commit = std::function<void(Group&)>;

    explicit Committer(Commit commit) : _commit(std::move(commit)), _thread([this] { _run(); }) {}
    // Puts in place what was handed over, then stops.
    ~Committer() {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    // Hands `group` over, after waiting while kItemsWaiting items of others wait.
    void push(Group group) {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _items_waiting < kItemsWaiting || _failure; });
        _rethrow();
        _items_waiting += group.size();
        _waiting.push_back(std::move(group));
        lock.unlock();
        _changed.notify_all();
    }

    // Waits until every group handed over is in place.
    void finish() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _items_waiting == 0 || _failure; });
        _rethrow();
    }

  private:
    void _rethrow() {
        if (_failure)
            std::rethrow_exception(_failure);
    }

    void _run() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _changed.wait(lock, [&] { return !_waiting.empty() || _stopping; });
            if (_waiting.empty() || _failure)
                return;
            Group group = std::move(_waiting.front());
            _waiting.pop_front();
            lock.unlock();
            std::exception_ptr failure;
            try {
                _commit(group);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::size_t items = group.size();
            group.clear();  // its files closed before the next are taken on
            lock.lock();
            _items_waiting -= items;
            _failure = failure;
            if (_failure) {
                _waiting.clear();
                _items_waiting = 0;
            }
            _changed.notify_all();
        }
    }

    Commit _commit;
    std::deque<Group> _waiting;
    // In `_waiting` and in the group being put in place; a group is never empty.
    std::size_t _items_waiting = 0;
    bool _stopping = false;
    std::exception_ptr _failure;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::thread _thread;  // last: started once everything it uses is made
};

}  // namespace

struct BatchPipeline::Entry {
    BatchItem item;
    std::string request_id;  // empty for an item refused before it was sent
    std::optional<Outcome> outcome;
    int retries = 0;
    // Refused by a busy service, to be sent again: the refusal's words.
    std::optional<std::string> busy;

    bool done() const { return !busy && (request_id.empty() || outcome.has_value()); }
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
    // The temporary files are written over from one text to the next (or not written at all),
    // and removed when the run ends, however it ends.
    struct BatchMode {
        PendingRequests& requests;
        explicit BatchMode(PendingRequests& pending) : requests(pending) {
            requests.set_batch_mode(true);
        }
        ~BatchMode() { requests.set_batch_mode(false); }
        BatchMode(const BatchMode&) = delete;
        BatchMode& operator=(const BatchMode&) = delete;
    } batch_mode(_requests);
    std::deque<Entry> ahead;
    std::size_t next = 0;
    std::size_t outstanding = 0;
    int reported = 0;
    BatchSummary summary;
    summary.total = static_cast<int>(count);

    const auto submit = [&](Entry& entry) {
        _choices.text = entry.item.text;
        const auto request_id = _requests.submit_save(_worker, _choices, entry.item.targets);
        if (!request_id)
            throw std::runtime_error("Não foi possível criar o arquivo temporário");
        entry.request_id = *request_id;
        ++outstanding;
    };
    const auto first_busy = [&]() -> Entry* {
        for (auto& entry : ahead)
            if (entry.busy)
                return &entry;
        return nullptr;
    };
    // While a busy service has refused a request, nothing new is sent until it has been
    // answered again.
    const auto holding = [&] {
        for (const auto& entry : ahead)
            if (entry.busy || (entry.retries > 0 && !entry.outcome))
                return true;
        return false;
    };
    const auto send_more = [&] {
        while (next < count && outstanding < _requests_ahead && !holding()) {
            Entry entry;
            entry.item = item_at(next++);
            for (auto& target : entry.item.targets)
                target.options.staged = true;
            if (!entry.item.refusal)
                submit(entry);
            ahead.push_back(std::move(entry));
        }
    };
    // Once nothing is outstanding, the first refused request alone is sent again after its
    // pause.
    const auto retry = [&](Entry& entry) {
        const auto delay = _retries.delays[static_cast<std::size_t>(entry.retries)];
        ++entry.retries;
        ++summary.retries;
        if (_retries.on_wait)
            _retries.on_wait(entry.item, entry.retries, delay, *entry.busy);
        _retries.pause(delay);
        entry.busy.reset();
        submit(entry);
    };
    const auto report = [&](const Entry& entry) {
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
            ++summary.failed;
        on_done(++reported, entry.item, result);
    };

    // Done, in batch order, but their files not yet in place.
    std::vector<Entry> finished;
    std::chrono::steady_clock::time_point first_finished;
    // Reports keep batch order: the groups are put in place and reported in turn. Declared
    // last, so that it is done before anything it uses goes.
    Committer<std::vector<Entry>> committer([&](std::vector<Entry>& group) {
        std::vector<Outcome*> outcomes;
        for (auto& entry : group)
            if (entry.outcome)
                outcomes.push_back(&*entry.outcome);
        commit_staged(outcomes);
        for (const auto& entry : group)
            report(entry);
    });
    const auto commit_finished = [&] {
        if (finished.empty())
            return;
        committer.push(std::move(finished));
        finished.clear();
    };

    for (;;) {
        send_more();
        while (!ahead.empty() && ahead.front().done()) {
            if (finished.empty())
                first_finished = std::chrono::steady_clock::now();
            finished.push_back(std::move(ahead.front()));
            ahead.pop_front();
        }
        if (!finished.empty() && (ahead.empty() || finished.size() >= kCommitGroup ||
                                  std::chrono::steady_clock::now() - first_finished >= kCommitWait))
            commit_finished();
        if (ahead.empty()) {
            if (next == count)
                break;
            continue;
        }
        if (outstanding == 0) {
            if (Entry* busy = first_busy()) {
                commit_finished();  // what is done is reported before the wait
                committer.finish();
                retry(*busy);
                continue;
            }
        }
        // Finished files wait for the next answer only so long.
        std::optional<frame::UiEvent> answer;
        if (finished.empty()) {
            answer = _next_event();
        } else if (_timed_event) {
            const auto waited = std::chrono::steady_clock::now() - first_finished;
            answer = _timed_event(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max<std::chrono::steady_clock::duration>(kCommitWait - waited, {})));
        } else {
            commit_finished();
            answer = _next_event();
        }
        if (!answer) {
            commit_finished();
            continue;
        }
        const frame::UiEvent event = std::move(*answer);
        auto outcome = _requests.complete(event);
        if (!outcome)
            continue;
        if (!outcome->matched) {
            if (outcome->failed)
                throw std::runtime_error(outcome->status.value_or("Erro"));
            continue;
        }
        // The local engine keeps the voice of its last request, and choosing a voice again
        // costs eSpeak NG about a fifth of a short phrase's synthesis: once a file has been
        // made with it, the rest of the batch asks for no voice. The online services are
        // told the voice with every request.
        if (_choices.provider == Provider::Local && !outcome->failed)
            _choices.voice_id.clear();
        for (auto& entry : ahead) {
            if (!entry.request_id.empty() && frame::event_request_id(event) == entry.request_id) {
                --outstanding;
                if (outcome->failed && outcome->failure == frame::FailureKind::ServiceBusy &&
                    static_cast<std::size_t>(entry.retries) < _retries.delays.size() &&
                    _retries.pause)
                    entry.busy = outcome->status.value_or("Serviço ocupado");
                else
                    entry.outcome = std::move(outcome);
                break;
            }
        }
    }
    committer.finish();
    return summary;
}

}  // namespace vozelim::cli
