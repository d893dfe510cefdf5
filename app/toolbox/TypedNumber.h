#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// A number a member types into a form's number field, read so that it keeps the value the member meant.
// "," and "." are both the decimal mark, whatever the app's language; the apostrophe (' or ’) groups the
// thousands ("1'250.50"). Nothing is dropped or guessed: a text that is not such a number, a fraction
// where a whole number is needed and a value outside the attribute's range are refused as they stand.
struct TypedNumber {
  enum class Verdict { Number, Unreadable, NotWhole, OutOfRange };
  struct Bounds {
    double min = 0;
    double max = 0;
  };
  struct Reading {
    Verdict verdict = Verdict::Unreadable;
    double value = 0;  // the number read, also when it is refused for its kind or range
  };

  // The text as the member finishes it: "" (or blanks) is 0; `whole` for an integer attribute.
  static Reading read(std::string_view text, bool whole, std::optional<Bounds> bounds);
  // Whether the text may stand in the field while it is typed: the beginning of a number (a lone sign,
  // a trailing mark or apostrophe, an unfinished group of thousands).
  static bool acceptsTyping(std::string_view text);
  // The catalogue's range of the attribute, when it has one.
  static std::optional<Bounds> catalogueBounds(std::int64_t attributeId);
  // A bound as the member reads it: grouped in the app's language, a year without grouping.
  static std::string boundText(double value, std::int64_t attributeId);
};

}  // namespace app
