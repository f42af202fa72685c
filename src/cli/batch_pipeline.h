#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/frame/worker.h"
#include "engines/ui_event.h"
#include "session/pending_requests.h"
#include "session/request_builder.h"

namespace vozelim::cli {

// One text of a batch and the files it becomes.
struct BatchItem {
    int number = 0;    // what a failure message names it by (the batch file's line)
    std::string name;  // what the progress shows
    std::string text;
    std::vector<SaveTarget> targets;
    // Why the item cannot be made, when it cannot: it is then reported, never sent.
    std::optional<std::string> refusal;
};

// What became of one item.
struct BatchResult {
    bool failed = false;
    // The refusal, or the worker's or the conversion's words when it failed.
    std::string reason;
    std::vector<std::string> written;
};

struct BatchSummary {
    int total = 0;
    int failed = 0;
    int retries = 0;  // requests sent again after a busy service refused them

    int made() const { return total - failed; }
};

// What becomes of a request that a busy service refused (frame::FailureKind::ServiceBusy):
// once nothing else is outstanding, it alone is sent again after the next pause of
// `delays`, and nothing new is sent until it has been answered; after the last pause its
// refusal is its failure.
struct BatchRetries {
    std::vector<std::chrono::milliseconds> delays;
    // The pause actually taken for one of `delays`: by default that delay itself. Clients
    // that all back off alike would all come back at once.
    std::function<std::chrono::milliseconds(std::chrono::milliseconds)> jitter;
    // Waits that long. It may throw to end the run, as NextEvent may.
    std::function<void(std::chrono::milliseconds)> pause;
    // Told before each pause: the item, which retry comes (1 for the first), the pause and
    // the refusal's words.
    std::function<void(const BatchItem&, int retry, std::chrono::milliseconds delay,
                       const std::string& refusal)>
        on_wait;
};

// A failure that every item would meet stopped the run; what() says which, in Portuguese.
class RunStopped : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs the texts of a batch through one worker: a few requests stay with it, so that it
// already speaks the next text while the front end converts the last one, and every item
// is reported in batch order once it and all before it are done. The files of finished
// items are put in place in groups (commit_staged), each whole at every instant.
class BatchPipeline {
  public:
    // The next event of the worker's queue, waiting for it. It may throw to end the run
    // (an interruption, a worker that failed to start); the outstanding requests are then
    // left to the caller to discard.
    using NextEvent = std::function<engines::UiEvent()>;
    // Builds item `index` (counted from 0) when it is about to be sent.
    using ItemAt = std::function<BatchItem(std::size_t index)>;
    // Called once per item, in batch order, one call at a time; `index` counts from 1. The
    // calls for a group of files come from a thread of the pipeline's own, once the group is
    // in place, while the run goes on.
    using OnDone = std::function<void(int index, const BatchItem&, const BatchResult&)>;

    static constexpr std::size_t kDefaultRequestsAhead = 3;

    // `choices` are the batch's common choices (provider, voice, prosody); each item sets
    // the text.
    BatchPipeline(frame::CommandSink& worker, PendingRequests& requests, NextEvent next_event,
                  SynthesisChoices choices, std::size_t requests_ahead = kDefaultRequestsAhead);

    // Refused requests are retried so (by default, never). Each refusal also halves the
    // requests kept with the worker (its connections), down to one; they grow back by one
    // after every kGrowAfter answers without a refusal.
    void set_retries(BatchRetries retries) { _retries = std::move(retries); }
    static constexpr int kGrowAfter = 8;

    // A request that failed is sent once more before its failure is reported (an online
    // service's failure may not repeat).
    void set_retry_failures(bool retry) { _retry_failures = retry; }

    // Asked about every failure, after its retries: the words of a failure that every
    // other item would meet as well (the service cannot be reached, the disk is full), or
    // nothing. A failure it names stops the run at once: what is done is put in place and
    // reported, nothing more is sent, and run() throws RunStopped with those words. It is
    // called on the pipeline's thread for a failed request, on the committer's for a file
    // that could not be put in place.
    using StopCheck = std::function<std::optional<std::string>(const BatchItem&, const Outcome&)>;
    void set_stop_check(StopCheck check) { _stop_check = std::move(check); }

    // Called on the committer's thread after each group has been put in place and reported
    // (also the part of a group before a failure that stops the run); what it throws stops
    // the run.
    void set_on_group(std::function<void()> on_group) { _on_group = std::move(on_group); }
    // Called on the committer's thread before each group is put in place.
    void set_before_group(std::function<void()> before_group) {
        _before_group = std::move(before_group);
    }

    // The next event if one comes within the time given, else nothing: finished files then
    // wait a little for those that follow, to be put in place with them. Without it they are
    // put in place whenever the pipeline would wait.
    using TimedEvent = std::function<std::optional<engines::UiEvent>(std::chrono::milliseconds)>;
    void set_timed_event(TimedEvent timed_event) { _timed_event = std::move(timed_event); }

    // Makes `count` items. Throws std::runtime_error when no temporary file can be made or
    // when the worker reports an error that answers no request: nothing else would answer.
    BatchSummary run(std::size_t count, const ItemAt& item_at, const OnDone& on_done);

  private:
    class Run;

    frame::CommandSink& _worker;
    PendingRequests& _requests;
    NextEvent _next_event;
    SynthesisChoices _choices;
    std::size_t _requests_ahead;
    BatchRetries _retries;
    TimedEvent _timed_event;
    bool _retry_failures = false;
    StopCheck _stop_check;
    std::function<void()> _on_group;
    std::function<void()> _before_group;
};

}  // namespace vozelim::cli
