#pragma once

#include <string>
#include <string_view>

namespace app {

// A number an advert holds, as the forms show it. The forms' inputs write amounts and decimals with at
// most two digits after the mark; a value the back-end or an older client stored with more (CHF 12.345)
// is shown in full as it is held, never rounded to a number the form could have written.
class HeldNumber {
 public:
  // The value in full: as many decimals as it needs to read back as itself (none for a whole number),
  // never an exponent, with the given decimal mark. Not finite: "".
  static std::string text(double value, std::string_view decimalMark = ".");
  // Whether the value is one the form writes for its kind: whole (`whole`), else with at most two
  // decimals. Not finite: never.
  static bool fitsForm(double value, bool whole);
};

}  // namespace app
