#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace vozelim::cli {

// Puts groups of finished items in place and reports them on a thread of its own, one group
// after another in the order they came, while the batch goes on: flushing files waits on
// the disk, not on the processor, and a disk that is slow for a while then holds up only
// the files, not the speech. What a group's commit throws is thrown again by the next
// push() or finish(); the groups after it are dropped.
//
// `Group` is a container of items (size(), clear()); a group handed over is never empty.
template <typename Group>
class Committer {
  public:
    using Commit = std::function<void(Group&)>;

    // push() waits while `items_waiting` items of earlier groups wait, since each file
    // waiting is an open file.
    Committer(Commit commit, std::size_t items_waiting)
        : _commit(std::move(commit)), _max_waiting(items_waiting), _thread([this] { _run(); }) {}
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

    // Hands `group` over, after waiting while too many items of others wait.
    void push(Group group) {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _items_waiting < _max_waiting || _failure; });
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
    std::size_t _max_waiting;
    std::deque<Group> _waiting;
    // In `_waiting` and in the group being put in place.
    std::size_t _items_waiting = 0;
    bool _stopping = false;
    std::exception_ptr _failure;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::thread _thread;  // last: started once everything it uses is made
};

}  // namespace vozelim::cli
