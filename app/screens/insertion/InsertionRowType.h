#pragma once

#include <cstdint>

namespace app {

// The row kinds of the insertion form (the `type` of each row's velmo::Pair).
enum InsertionRowType : std::int32_t {
  InsertionRowTypeTitle = 1,
  InsertionRowTypeDescription = 2,
  InsertionRowTypeInsertionType = 3,
  InsertionRowTypeCategory = 4,
  InsertionRowTypePriceType = 5,
  InsertionRowTypePrice = 6,
  InsertionRowTypeAddress = 7,
  InsertionRowTypeAttribute = 8,
};

}  // namespace app
