/*
 * Two slots take turns between the filler thread and the caller: the thread fills whichever slot
 * is not full, marks it full and moves to the other, while next() gives the slot it handed out
 * last back as empty and waits for the other to be full. Both sides walk the slots in the same
 * order 0, 1, 0, …, so blocks come out in fill order. Without a thread, next() fills slot 0 itself
 * on every call. A failure of `fill` is stored and thrown by next() only once no filled slot is
 * waiting.
 */
#include "audio/read_ahead.h"

#include <utility>

namespace vozelim {

ReadAhead::ReadAhead(std::size_t block_size, Fill fill, bool ahead) : _fill(std::move(fill)) {
    _slots[0].samples.resize(block_size);
    if (ahead) {
        _slots[1].samples.resize(block_size);
        _thread = std::thread([this] { _run(); });
    }
}

ReadAhead::~ReadAhead() {
    if (!_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

ReadAhead::Block ReadAhead::next() {
    // Once a count of 0 has been handed out, later calls return it again without calling `fill` or
    // waiting, since the thread has already stopped.
    if (_holding && _slots[_taken].count == 0) {
        return Block{_slots[_taken].samples.data(), 0};  // the end stays the end
    }
    if (!_thread.joinable()) {
        Slot& slot = _slots[0];
        slot.count = _fill(slot.samples.data());
        _holding = true;
        return Block{slot.samples.data(), slot.count};
    }
    std::unique_lock<std::mutex> lock(_mutex);
    if (_holding) {
        // Marking it empty is what lets the thread, waiting on !full, fill it again; the caller
        // gives up the old block here.
        _slots[_taken].full = false;
        _taken ^= 1;
        _holding = false;
        _changed.notify_all();
    }
    Slot& slot = _slots[_taken];
    _changed.wait(lock, [&] { return slot.full || _failure; });
    // A full slot wins over a stored failure, so blocks filled before the throw still come out
    // first.
    if (!slot.full) {
        std::rethrow_exception(_failure);
    }
    _holding = true;
    return Block{slot.samples.data(), slot.count};
}

void ReadAhead::_run() {
    try {
        for (std::size_t index = 0;; index ^= 1) {
            Slot& slot = _slots[index];
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _changed.wait(lock, [&] { return !slot.full || _stopping; });
                if (_stopping) {
                    return;
                }
            }
            // The slot is this thread's alone until it is marked full.
            const std::size_t count = _fill(slot.samples.data());
            {
                const std::lock_guard<std::mutex> lock(_mutex);
                slot.count = count;
                slot.full = true;
            }
            _changed.notify_all();
            // After the end the thread exits, leaving the destructor only a join.
            if (count == 0) {
                return;
            }
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _failure = std::current_exception();
        }
        _changed.notify_all();
    }
}

}  // namespace vozelim
