#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// One row of a screen whose rows are built in code: a title, the value the row shows or edits, and a
// row kind that only the using screen gives a meaning to.
class Pair {
 public:
  Pair() = default;
  Pair(std::optional<std::string> title, std::any value);

  static std::shared_ptr<Pair> pairWithTitle(std::optional<std::string> title, std::any value);

  // Index of the first pair whose type equals `type`; -1 when none has it.
  static std::int32_t indexOfType(std::int32_t type, const std::vector<std::shared_ptr<Pair>>& pairs);

  std::optional<std::string> title() const;
  void setTitle(std::optional<std::string> title);
  // An empty std::any stands for no value. A value holding a shared_ptr keeps the object itself.
  std::any value() const;
  void setValue(std::any value);
  std::int32_t type() const;
  void setType(std::int32_t type);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> title_;
  std::any value_;
  std::int32_t type_ = 0;
};

}  // namespace velmo
