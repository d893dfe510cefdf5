#pragma once

#include <optional>
#include <string>

namespace app {

// The texts a range's input refused, by bound, when the member last left it: the search form keeps them
// on the range's row, shows them again in the input and refuses to search while one stands. None for a
// bound taken (or left as it was).
struct RefusedRange {
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool empty() const { return !from && !to; }
  bool operator==(const RefusedRange&) const = default;
};

}  // namespace app
