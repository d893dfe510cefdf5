#include "app/toolbox/TypedNumber.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace app {

namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";
constexpr std::string_view kNarrowNoBreakSpace = "\u202F";
constexpr std::string_view kTypographicApostrophe = "\u2019";
constexpr std::string_view kEnDash = "\u2013";

// The length of the character at `at` when it is one of `forms`, else 0.
std::size_t formAt(std::string_view text, std::size_t at, std::initializer_list<std::string_view> forms) {
  for (const auto form : forms)
    if (text.substr(at, form.size()) == form) return form.size();
  return 0;
}
std::size_t blankAt(std::string_view text, std::size_t at) {
  return formAt(text, at, {" ", kNoBreakSpace, kNarrowNoBreakSpace});
}
std::size_t apostropheAt(std::string_view text, std::size_t at) {
  return formAt(text, at, {"'", kTypographicApostrophe});
}
std::size_t dashAt(std::string_view text, std::size_t at) { return formAt(text, at, {"-", kEnDash}); }

// One pass over the text: whether it is a number as it stands, whether it may still become one, and its
// sign, digits and "." for the decimal mark.
struct Scan {
  bool beginning = false;
  bool complete = false;
  std::string plain;
  int fractionDigits = 0;  // as typed, zeros at the end too
};

Scan scan(std::string_view text) {
  enum class State {
    Start,            // blanks only so far
    Sign,             // after the sign
    Whole,            // in the digits of the whole part
    AfterBlank,       // a blank after whole digits: a thousands mark if digits follow, else the number's end
    AfterApostrophe,  // a thousands mark: digits must follow
    Fraction,         // after the decimal mark
    Dash,             // "12.-"
    Trailing,         // blanks after the number: nothing else may follow
  };
  enum class Grouping { None, Blank, Apostrophe };
  Scan out;
  State state = State::Start;
  Grouping grouping = Grouping::None;
  int group = 0;  // digits of the whole part since its start or its last thousands mark
  int wholeDigits = 0, fractionDigits = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t blank = blankAt(text, i);
    if (c >= '0' && c <= '9') {
      if (state == State::Fraction) {
        ++fractionDigits;
      } else if (state == State::Start || state == State::Sign || state == State::Whole ||
                 state == State::AfterBlank || state == State::AfterApostrophe) {
        if (state == State::AfterBlank) grouping = Grouping::Blank;
        if (state == State::AfterBlank || state == State::AfterApostrophe) group = 0;
        // After a thousands mark a group has three digits, never more.
        if (++group > 3 && grouping != Grouping::None) return out;
        ++wholeDigits;
        state = State::Whole;
      } else {
        return out;
      }
      out.plain += c;
      ++i;
    } else if (blank) {
      if (state == State::Start || state == State::Trailing) {
        // Blanks before or after the number.
      } else if (state == State::Whole && grouping != Grouping::Apostrophe &&
                 (grouping == Grouping::None ? group <= 3 : group == 3)) {
        state = State::AfterBlank;
      } else if (state == State::Whole || state == State::AfterBlank || state == State::Fraction ||
                 state == State::Dash) {
        state = State::Trailing;
      } else {
        return out;
      }
      i += blank;
    } else if (const std::size_t apostrophe = apostropheAt(text, i)) {
      // Between digits of the whole part only: after one to three digits, then after groups of three.
      if (state != State::Whole || grouping == Grouping::Blank ||
          (grouping == Grouping::None ? group > 3 : group != 3))
        return out;
      grouping = Grouping::Apostrophe;
      state = State::AfterApostrophe;
      i += apostrophe;
    } else if (c == ',' || c == '.') {
      if (state != State::Start && state != State::Sign && state != State::Whole) return out;
      if (grouping != Grouping::None && group != 3) return out;
      state = State::Fraction;
      out.plain += '.';
      ++i;
    } else if (const std::size_t dash = dashAt(text, i);
               dash && state == State::Fraction && fractionDigits == 0 && wholeDigits > 0) {
      // A whole amount written as the app writes prices: "12.-".
      state = State::Dash;
      i += dash;
    } else if ((c == '-' || c == '+') && state == State::Start) {
      if (c == '-') out.plain += '-';
      state = State::Sign;
      ++i;
    } else {
      return out;
    }
  }
  out.fractionDigits = fractionDigits;
  out.complete = wholeDigits + fractionDigits > 0 && !(grouping != Grouping::None && group != 3) &&
                 state != State::AfterApostrophe;
  // Only blanks may follow the end of a number.
  out.beginning = out.complete || state != State::Trailing;
  return out;
}

bool onlyBlanks(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t blank = blankAt(text, i);
    if (!blank) return false;
    i += blank;
  }
  return true;
}

// `decimals`: the most digits after the mark, none for any.
TypedNumber::Reading readNumber(std::string_view text, bool whole, std::optional<int> decimals,
                                std::optional<TypedNumber::Bounds> bounds) {
  using Verdict = TypedNumber::Verdict;
  if (onlyBlanks(text)) return {Verdict::Number, 0};
  const Scan scanned = scan(text);
  if (!scanned.beginning || !scanned.complete) return {Verdict::Unreadable, 0};
  std::string plain = scanned.plain;
  if (!plain.empty() && plain.back() == '.') plain.pop_back();
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
    return {Verdict::Unreadable, 0};
  if (value == 0) value = 0;  // no "-0"
  if (decimals && scanned.fractionDigits > *decimals) return {Verdict::TooManyDecimals, value};
  if (whole && value != std::trunc(value)) return {Verdict::NotWhole, value};
  if (bounds && (value < bounds->min || value > bounds->max)) return {Verdict::OutOfRange, value};
  return {Verdict::Number, value};
}

std::string refusalOf(const TypedNumber::Reading& reading, std::string_view text, bool whole,
                      std::optional<TypedNumber::Kind> kind, std::optional<TypedNumber::Bounds> bounds,
                      std::int64_t attributeId, const TypedNumber::TextLookup& lookup, bool typing) {
  using Verdict = TypedNumber::Verdict;
  using Kind = TypedNumber::Kind;
  // Thousands as the app's language groups them: "1'250" or "1 250".
  const auto grouped = [] { return Helper::formattedDouble(1250); };
  switch (reading.verdict) {
    case Verdict::Number: return {};
    case Verdict::NotWhole: return lookup("apps.insertion.numberwhole");
    case Verdict::TooManyDecimals:
      return kit::DVLocalization::substitute(
          lookup(kind == Kind::Whole ? "apps.insertion.numberwholegroups" : "apps.insertion.numbercents"),
          {grouped()});
    case Verdict::OutOfRange:
      if (!std::isfinite(bounds->max))
        return kit::DVLocalization::substitute(lookup("apps.insertion.numberminimum"),
                                               {TypedNumber::boundText(bounds->min, attributeId)});
      return kit::DVLocalization::substitute(
          lookup("apps.insertion.numberrange"),
          {TypedNumber::boundText(bounds->min, attributeId), TypedNumber::boundText(bounds->max, attributeId)});
    case Verdict::Unreadable: break;
  }
  if (typing && TypedNumber::isBeginning(text)) return {};
  const std::string example = whole ? "1250" : "12" + TypedNumber::decimalMark() + "50";
  return kit::DVLocalization::substitute(lookup("apps.insertion.numberrefused"), {example});
}

}  // namespace

TypedNumber::Reading TypedNumber::read(std::string_view text, bool whole, std::optional<Bounds> bounds) {
  return readNumber(text, whole, std::nullopt, bounds);
}

TypedNumber::Reading TypedNumber::read(std::string_view text, Kind kind, std::optional<Bounds> bounds) {
  return readNumber(text, kind == Kind::Whole, kMostDecimals, bounds);
}

TypedNumber::Kind TypedNumber::kindOf(std::int64_t attributeId) {
  if (attributeId == velmo::VLAdvertManager::kPriceAttributeId) return Kind::Money;
  if (attributeId <= 0 || attributeId > INT32_MAX) return Kind::Decimal;
  const auto attribute = velmo::VLAttribute::getById(static_cast<std::int32_t>(attributeId));
  return attribute && attribute->type() == velmo::VLAttributeTypeInteger ? Kind::Whole : Kind::Decimal;
}

bool TypedNumber::isBeginning(std::string_view text) { return text.empty() || scan(text).beginning; }

std::optional<TypedNumber::Bounds> TypedNumber::catalogueBounds(std::int64_t attributeId) {
  if (attributeId <= 0 || attributeId > INT32_MAX) return std::nullopt;
  const auto attribute = velmo::VLAttribute::getById(static_cast<std::int32_t>(attributeId));
  const auto range = attribute ? attribute->numericRange() : nullptr;
  if (!range || !(range->maxValue() > range->minValue())) return std::nullopt;
  return Bounds{range->minValue(), range->maxValue()};
}

std::string TypedNumber::boundText(double value, std::int64_t attributeId) {
  if (attributeId > 0 && attributeId <= INT32_MAX &&
      Helper::isYearAttribute(velmo::AttributeId(static_cast<std::int32_t>(attributeId))))
    return fmt::format("{}", static_cast<long long>(value));
  return Helper::formattedDouble(value);
}

std::string TypedNumber::decimalMark() {
  // The plain number format of the app's language: "1.5" or "1,5".
  return Helper::formattedDouble(1.5).find(',') != std::string::npos ? "," : ".";
}

std::string TypedNumber::refusal(std::string_view text, bool whole, std::optional<Bounds> bounds,
                                 std::int64_t attributeId, const TextLookup& lookup, bool typing) {
  return refusalOf(read(text, whole, bounds), text, whole, std::nullopt, bounds, attributeId, lookup, typing);
}

std::string TypedNumber::refusal(std::string_view text, Kind kind, std::optional<Bounds> bounds,
                                 std::int64_t attributeId, const TextLookup& lookup, bool typing) {
  return refusalOf(read(text, kind, bounds), text, kind == Kind::Whole, kind, bounds, attributeId, lookup, typing);
}

}  // namespace app
