/*
 * Keeps a screen row's title, type-erased value and row kind behind one mutex. pairWithTitle wraps
 * a new row in a shared_ptr, and indexOfType scans a list of such rows for the first one with a
 * given kind.
 */
#include "velmo/models/masterdata/Pair.h"

namespace velmo {

Pair::Pair(std::optional<std::string> title, std::any value) : title_(std::move(title)), value_(std::move(value)) {}

std::shared_ptr<Pair> Pair::pairWithTitle(std::optional<std::string> title, std::any value) {
  return std::make_shared<Pair>(std::move(title), std::move(value));
}

std::int32_t Pair::indexOfType(std::int32_t type, const std::vector<std::shared_ptr<Pair>>& pairs) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Null entries are skipped. Each type() call takes only that pair's lock, so the kinds are
    // read one at a time rather than as one snapshot.
    if (pairs[i] && pairs[i]->type() == type) return static_cast<std::int32_t>(i);
  }
  // Nothing matched, including the case of an empty vector.
  return -1;
}

std::optional<std::string> Pair::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}
void Pair::setTitle(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}
std::any Pair::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}
void Pair::setValue(std::any value) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
}
std::int32_t Pair::type() const {
  std::lock_guard lock(mutex_);
  return type_;
}
void Pair::setType(std::int32_t type) {
  std::lock_guard lock(mutex_);
  type_ = type;
}

}  // namespace velmo
