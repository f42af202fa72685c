#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vozelim {

// Fills blocks of samples on a thread of its own, one block ahead of the caller that uses
// them, so that reading a file (mostly copying it out of the system's cache) runs beside the
// work done with what was read instead of before it. The blocks come in the order they were
// filled, so the result is the same as filling them in turn; which is what it does for a
// source of a few blocks, where a thread would cost more than it saves.
class ReadAhead {
  public:
    // Fills `out`, which has room for `block_size` samples, and returns how many it wrote;
    // 0 at the end. Called on the read-ahead thread alone; what it throws is thrown again
    // by next(), after the blocks filled before it.
    using Fill = std::function<std::size_t(float* out)>;

    // On a thread when `ahead`; otherwise each block is filled by next() itself.
    ReadAhead(std::size_t block_size, Fill fill, bool ahead = true);
    // Stops the thread, after the call of `fill` it may be in.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, valid until the next call; a count of 0 at the end.
    struct Block {
        const float* samples;
        std::size_t count;
    };
    Block next();

  private:
    struct Slot {
        std::vector<float> samples;
        std::size_t count = 0;
        bool full = false;
    };
    void _run();

    Fill _fill;
    Slot _slots[2];
    std::size_t _taken = 0;  // the slot next() last handed out
    bool _holding = false;   // whether the caller still holds it
    bool _stopping = false;
    std::exception_ptr _failure;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::thread _thread;  // last: started once everything it uses is made
};

}  // namespace vozelim
