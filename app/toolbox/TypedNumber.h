#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// A number a member types into a form's number field or gives to kivano-cli, read so that it keeps the
// value the member meant, in every language alike:
// - "," and "." are both the decimal mark;
// - the thousands are grouped by threes with one mark, the same all through: a blank (a space, a no-break
//   space U+00A0 or a narrow no-break space U+202F, as French writes "1 250") or an apostrophe (' or ’,
//   as Swiss German writes "1'250");
// - a whole amount may end in ".-" or ",-" (also with the dash "–"), as the app itself writes prices
//   ("CHF 12.-"): "12.-" is 12;
// - a sign and blanks around the number are allowed.
// Nothing is dropped or guessed: any other text ("ca. 500", "500 CHF", "1,250.50", "1e3", "12 50"), a
// fraction where a whole number is needed and a value outside the attribute's range are refused as they
// stand.
// Read for a kind of number, a text also has at most two digits after the decimal mark, as many as the app
// shows of a number and a price holds: "1.250" and "1,250" may be the thousands of a member who groups
// with the mark, so they are refused, never read as 1.25 (or, for a whole number, "1.000" as 1).
struct TypedNumber {
  enum class Verdict { Number, Unreadable, NotWhole, OutOfRange, TooManyDecimals };
  struct Bounds {
    double min = 0;
    double max = 0;
  };
  enum class Kind {
    Whole,    // an integer attribute; a fraction of zeros ("85,0", "85.00") is whole
    Money,    // an amount of francs, the price and its search bounds: to the cent
    Decimal,  // another decimal attribute
  };
  // The most digits after the decimal mark of every kind: a price is to the cent, the app shows any other
  // number with at most two decimals (a third would be shown as another number), and a whole number may
  // end in ",00".
  static constexpr int kMostDecimals = 2;
  struct Reading {
    Verdict verdict = Verdict::Unreadable;
    double value = 0;  // the number read, also when it is refused for its kind or range
  };

  // The text as the member finishes it: "" (or blanks) is 0; `whole` for an integer attribute. Any number
  // of decimals is read: prefer the reader of a kind.
  static Reading read(std::string_view text, bool whole, std::optional<Bounds> bounds);
  // The text read as a number of its kind: TooManyDecimals for a digit after the mark beyond the kind's.
  static Reading read(std::string_view text, Kind kind, std::optional<Bounds> bounds);
  // The kind of number the catalogue's attribute takes: the price (1) is money, an integer attribute
  // whole, any other a decimal.
  static Kind kindOf(std::int64_t attributeId);
  // Whether the text may still become a number as more is typed (a lone sign, a trailing mark or blank,
  // an unfinished group of thousands): while it may, a form does not yet say it is refused.
  static bool isBeginning(std::string_view text);
  // The largest bound a search takes. A search sends its bounds as binary floating-point numbers, which
  // hold every decimal of up to 15 digits exactly: up to this bound, to the cent, the number sent is the
  // number typed, while a longer one ("12345678901234567890") would be sent and shown as another. It lies
  // far beyond every price, distance or area the catalogue knows.
  static constexpr double kLargestSearchBound = 999'999'999'999;
  // The range of a search bound: from 0 (a search sends only bounds above it) to kLargestSearchBound. A
  // bound beyond the catalogue's own range (a year it does not list yet) only finds nothing more, so the
  // catalogue's range does not apply.
  static Bounds searchBounds() { return {0, kLargestSearchBound}; }
  // The catalogue's range of the attribute, when it has one.
  static std::optional<Bounds> catalogueBounds(std::int64_t attributeId);
  // A bound as the member reads it: grouped in the app's language, a year without grouping.
  static std::string boundText(double value, std::int64_t attributeId);
  // The app language's decimal mark ("." or ","), in which the app writes numbers.
  static std::string decimalMark();

  using TextLookup = std::function<std::string(const std::string& key)>;
  // The line a number input shows under its field: why the text is refused, from the text database
  // (`lookup`), or "" when it is taken. While the member is `typing`, a text that may still become a
  // number ("1 25", "-") says nothing yet.
  static std::string refusal(std::string_view text, bool whole, std::optional<Bounds> bounds,
                             std::int64_t attributeId, const TextLookup& lookup, bool typing);
  // The same for a number of its kind. Bounds without a highest value (an infinite max) say "at least".
  static std::string refusal(std::string_view text, Kind kind, std::optional<Bounds> bounds,
                             std::int64_t attributeId, const TextLookup& lookup, bool typing);
};

}  // namespace app
