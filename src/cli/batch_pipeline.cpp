#include "cli/batch_pipeline.h"

#include <deque>
#include <stdexcept>
#include <utility>

namespace vozelim::cli {

struct BatchPipeline::Entry {
    BatchItem item;
    std::string request_id;  // empty for an item refused before it was sent
    std::optional<Outcome> outcome;

    bool done() const { return request_id.empty() || outcome.has_value(); }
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
    std::deque<Entry> ahead;
    std::size_t next = 0;
    std::size_t outstanding = 0;
    int reported = 0;
    BatchSummary summary;
    summary.total = static_cast<int>(count);

    const auto send_more = [&] {
        while (next < count && outstanding < _requests_ahead) {
            Entry entry{item_at(next++), {}, std::nullopt};
            if (!entry.item.refusal) {
                _choices.text = entry.item.text;
                const auto request_id =
                    _requests.submit_save(_worker, _choices, entry.item.targets);
                if (!request_id)
                    throw std::runtime_error("Não foi possível criar o arquivo temporário");
                entry.request_id = *request_id;
                ++outstanding;
            }
            ahead.push_back(std::move(entry));
        }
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

    for (;;) {
        send_more();
        while (!ahead.empty() && ahead.front().done()) {
            report(ahead.front());
            ahead.pop_front();
        }
        if (ahead.empty()) {
            if (next == count)
                break;
            continue;
        }
        const frame::UiEvent event = _next_event();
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
            if (!entry.request_id.empty() && event.request_id == entry.request_id) {
                entry.outcome = std::move(outcome);
                --outstanding;
                break;
            }
        }
    }
    return summary;
}

}  // namespace vozelim::cli
