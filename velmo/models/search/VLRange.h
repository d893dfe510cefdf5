#pragma once

namespace velmo {

// The value of a from-to filter on a numeric attribute. A bound of 0 is open.
struct VLRange {
  double from = 0;
  double to = 0;
  // True when the filter has no range collection at all; from and to then carry no value.
  bool notFound = false;

  friend bool operator==(const VLRange&, const VLRange&) = default;
};

}  // namespace velmo
