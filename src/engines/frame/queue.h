#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vozelim::frame {

// Where a producer puts its items: a queue, or a front end's own queue that takes them in
// among items of its own.
template <typename T>
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void put(T item) = 0;
};

// Unbounded thread-safe FIFO: putting never blocks; workers block in pop(), the
// window's pump polls with try_pop().
template <typename T>
class Queue : public Sink<T> {
  public:
    void put(T item) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(std::move(item));
        }
        _ready.notify_one();
    }

    T pop() {
        std::unique_lock<std::mutex> lock(_mutex);
        _ready.wait(lock, [this] { return !_items.empty(); });
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

    // Waits at most `timeout` for an item.
    std::optional<T> pop_for(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_ready.wait_for(lock, timeout, [this] { return !_items.empty(); }))
            return std::nullopt;
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

    std::optional<T> try_pop() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_items.empty())
            return std::nullopt;
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

  private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<T> _items;
};

}  // namespace vozelim::frame
