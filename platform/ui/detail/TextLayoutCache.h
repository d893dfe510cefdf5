#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/TextMeasurer.h"

namespace ui::detail {

// The least recently used values by key, within a number of entries and of bytes (each entry's key and
// its value's cost). An entry larger than the whole budget is not kept. Not locked: its owner locks.
template <class Value>
class LruMap {
 public:
  LruMap(std::size_t maxEntries, std::size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  Value* find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }

  // Replaces an entry of the same key; evicts the oldest entries until the new one fits.
  void put(std::string key, Value value, std::size_t cost) {
    cost += key.size();
    if (auto it = index_.find(key); it != index_.end()) erase(it);
    if (cost > maxBytes_) return;
    while (!order_.empty() && (order_.size() >= maxEntries_ || bytes_ + cost > maxBytes_)) erase(index_.find(order_.back().key));
    order_.push_front(Entry{std::move(key), std::move(value), cost});
    index_.emplace(std::string_view(order_.front().key), order_.begin());
    bytes_ += cost;
  }

  void clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return order_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string key;
    Value value;
    std::size_t cost;
  };
  using Iterator = typename std::list<Entry>::iterator;

  void erase(typename std::unordered_map<std::string_view, Iterator>::iterator it) {
    bytes_ -= it->second->cost;
    auto entry = it->second;
    index_.erase(it);
    order_.erase(entry);
  }

  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::list<Entry> order_;  // most recent first; the index's keys view the entries' own keys
  std::unordered_map<std::string_view, Iterator> index_;
};

// What a measurer laid out, by text, font, width and limits, so that a view's height, its layout and
// its painting measure a text once. Two levels: the breaking of a text into lines at a width (shared by
// every line limit and truncation mode) and the finished lines of one request. Any thread; locked.
class TextLayoutCache {
 public:
  // A text's lines broken so far at one width: whole paragraphs up to `resumeAt`, where the breaking goes
  // on when more lines are asked for (the end of the text when `complete`).
  struct Breaking {
    struct Line {
      std::size_t begin, end;  // bytes of the text, trailing spaces left out
      double width;
    };
    std::vector<Line> lines;
    std::size_t resumeAt = 0;
    bool complete = false;
  };

  TextLayoutCache(std::size_t maxEntries, std::size_t maxBytes) : breakings_(maxEntries, maxBytes), results_(maxEntries, maxBytes) {}

  std::optional<std::vector<TextLine>> result(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto* lines = results_.find(key)) return *lines;
    return std::nullopt;
  }
  void putResult(std::string key, const std::vector<TextLine>& lines) {
    std::size_t cost = sizeof(TextLine) * lines.size();
    for (const auto& l : lines) cost += l.text.size();
    std::lock_guard lock(mutex_);
    results_.put(std::move(key), lines, cost);
  }
  std::optional<Breaking> breaking(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto* b = breakings_.find(key)) return *b;
    return std::nullopt;
  }
  void putBreaking(std::string key, const Breaking& breaking) {
    std::lock_guard lock(mutex_);
    breakings_.put(std::move(key), breaking, sizeof(Breaking::Line) * breaking.lines.size());
  }
  // Fonts changed: every width measured before is stale.
  void clear() {
    std::lock_guard lock(mutex_);
    breakings_.clear();
    results_.clear();
  }

 private:
  std::mutex mutex_;
  LruMap<Breaking> breakings_;
  LruMap<std::vector<TextLine>> results_;
};

}  // namespace ui::detail
