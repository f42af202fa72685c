#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vozelim {

// A window value that widgets show and write. Observers run after every write, also one
// that leaves the value unchanged, and read the value through get().
template <typename T>
class Observable {
  public:
    explicit Observable(T initial = T{}) : _value(std::move(initial)) {}

    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return _value; }

    void set(T value) {
        _value = std::move(value);
        // A copy, because an observer may attach further observers while it runs.
        const auto observers = _observers;
        for (const auto& observer : observers)
            observer();
    }

    void observe(std::function<void()> observer) { _observers.push_back(std::move(observer)); }

  private:
    T _value;
    std::vector<std::function<void()>> _observers;
};

}  // namespace vozelim
