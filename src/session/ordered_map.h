#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vozelim {

// Label → value, in the order in which labels were first inserted; inserting an existing
// label replaces its value in place. The lists it backs are short, so lookups are linear.
template <typename V>
class OrderedMap {
  public:
    void insert(const std::string& key, V value) {
        for (auto& entry : _entries) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        _entries.emplace_back(key, std::move(value));
    }

    const V* find(const std::string& key) const {
        for (const auto& entry : _entries) {
            if (entry.first == key)
                return &entry.second;
        }
        return nullptr;
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> result;
        result.reserve(_entries.size());
        for (const auto& entry : _entries)
            result.push_back(entry.first);
        return result;
    }

    void clear() { _entries.clear(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

  private:
    std::vector<std::pair<std::string, V>> _entries;
};

}  // namespace vozelim
