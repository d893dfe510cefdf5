#include "app/toolbox/TypedNumber.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <cmath>

#include "app/toolbox/Helper.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace app {

namespace {

constexpr std::string_view kTypographicApostrophe = "\u2019";

// One pass over the text: whether it is the beginning of a number, whether it is a whole one, and its
// digits with "." as the decimal mark.
struct Scan {
  bool beginning = false;
  bool complete = false;
  bool fraction = false;  // a decimal mark was typed
  std::string plain;
};

Scan scan(std::string_view text) {
  Scan out;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') out.plain += '-';
    ++i;
  }
  int firstGroup = 0;   // digits before the first apostrophe (or all of the whole part without one)
  int group = 0;        // digits of the current group of thousands
  bool grouped = false;
  int digits = 0;
  bool trailing = false;  // blanks after the number: nothing else may follow
  while (i < text.size()) {
    const char c = text[i];
    if (trailing) {
      if (c != ' ') return out;
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      ++digits;
      out.plain += c;
      if (!out.fraction) {
        if (grouped && ++group > 3) return out;
        if (!grouped) ++firstGroup;
      }
      ++i;
    } else if (c == '\'' || text.substr(i, kTypographicApostrophe.size()) == kTypographicApostrophe) {
      // Between digits of the whole part only, after one to three digits, then after groups of three.
      if (out.fraction || digits == 0 || (grouped ? group != 3 : firstGroup > 3)) return out;
      grouped = true;
      group = 0;
      i += c == '\'' ? 1 : kTypographicApostrophe.size();
    } else if (c == ',' || c == '.') {
      if (out.fraction || (grouped && group != 3)) return out;
      out.fraction = true;
      out.plain += '.';
      ++i;
    } else if (c == ' ') {
      trailing = true;
      ++i;
    } else {
      return out;
    }
  }
  out.beginning = true;
  out.complete = digits > 0 && !(grouped && !out.fraction && group != 3);
  if (trailing && !out.complete) out.beginning = false;
  return out;
}

}  // namespace

TypedNumber::Reading TypedNumber::read(std::string_view text, bool whole, std::optional<Bounds> bounds) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return {Verdict::Number, 0};
  const Scan scanned = scan(text);
  if (!scanned.beginning || !scanned.complete) return {Verdict::Unreadable, 0};
  std::string plain = scanned.plain;
  if (!plain.empty() && plain.back() == '.') plain.pop_back();
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
    return {Verdict::Unreadable, 0};
  if (value == 0) value = 0;  // no "-0"
  if (whole && value != std::trunc(value)) return {Verdict::NotWhole, value};
  if (bounds && (value < bounds->min || value > bounds->max)) return {Verdict::OutOfRange, value};
  return {Verdict::Number, value};
}

bool TypedNumber::acceptsTyping(std::string_view text) { return text.empty() || scan(text).beginning; }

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

}  // namespace app
