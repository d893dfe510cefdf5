/*
 * Pairs a catalogue category with the number of hits counted for it. Both values are fixed at
 * construction and can only be read afterwards.
 */
#pragma once

#include <cstdint>
#include <memory>

namespace velmo {

class VLCategory;

// A category with its hit count (immutable).
class VLCategoryCount {
 public:
  // Builds the same value the constructor does.
  static VLCategoryCount categoryCountWithCategory(std::shared_ptr<VLCategory> category, std::int32_t count) {
    return VLCategoryCount(std::move(category), count);
  }
  VLCategoryCount(std::shared_ptr<VLCategory> category, std::int32_t count)
      : category_(std::move(category)), count_(count) {}

  const std::shared_ptr<VLCategory>& category() const { return category_; }
  std::int32_t count() const { return count_; }

 private:
  std::shared_ptr<VLCategory> category_;
  std::int32_t count_ = 0;
};

}  // namespace velmo
