#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace app {

// Moving and finding elements of the lists that screens show.
class ArrayExtended {
 public:
  // The answers of every index look-up of the toolboxes when nothing matches: kNotFound for a list that
  // has elements, kNoList (all bits set) for an empty list. Callers test the index against the bounds.
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  static constexpr std::size_t kNoList = std::numeric_limits<std::size_t>::max();

  // Moves the element at `from` to `to`, the elements between shifting by one place. Nothing happens for
  // a negative `from`, one at or past the end, or `from` equal to the asked `to`; a `to` that is negative
  // or past the end means the last place.
  template <class T>
  static void moveObjectAtIndex(std::vector<T>& list, std::int32_t from, std::int32_t to) {
    const auto count = static_cast<std::int64_t>(list.size());
    if (from < 0 || from == to || from >= count) return;
    std::int64_t target = to;
    if (target < 0 || target >= count) target = count - 1;
    if (target == from) return;
    T moved = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + target, std::move(moved));
  }

  // The index of the first element whose id() equals the id.
  template <class T>
  static std::size_t indexOfObjectById(std::int32_t id, const std::vector<std::shared_ptr<T>>& list) {
    if (list.empty()) return kNoList;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] && list[i]->id() == id) return i;
    }
    return kNotFound;
  }
};

}  // namespace app
