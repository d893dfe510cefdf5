/*
 * Holds the value coding helpers the header declares: percent encoding and decoding of value
 * parts, splitting and joining at separators, strict and lenient number readers, and
 * number-to-text. None of them keeps state. Decoding the encoder's output gives back its input,
 * since every escaped byte is written as "%" with two uppercase hex digits and the decoder turns
 * each such triple back into its byte.
 */
#include "velmo/models/search/VLSearchQueryCoding.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace velmo::detail {

namespace {

// "_" is left out, unlike the RFC 3986 unreserved set, because the query form uses it as a list
// separator; an underscore in a value is therefore written as "%5F".
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '~';
}

// -1 marks a non-hex character, which makes percentDecode keep the "%" as plain text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Works byte by byte, so a multi-byte UTF-8 character is escaped one byte at a time: "a b_c" gives
// "a%20b%5Fc".
std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The unsigned view keeps bytes of 0x80 and above from going negative, so both nibbles index
    // kHex within 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high nibble comes first, then the low one: byte 0xC3 gives "%C3".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The check makes sure both digits exist, so a trailing "%4" or "%" is copied unchanged; "%G1"
    // also stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>((hi << 4) | lo));
        // Skips the two digits just read. The decoded byte is not looked at again, so "%2541"
        // gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// An empty text gives one empty piece, and n separators always give n+1 pieces.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The inverse of split for the same separator; an empty vector gives an empty text.
std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

std::optional<int32_t> parseStrictInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // from_chars refuses leading blanks and "+", reports values beyond 32 bits as out of range, and
  // stops at trailing text such as "12a"; each of these gives nullopt.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> parseStrictDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only plain decimal notation: digits, one optional point, optional leading minus.
  size_t i = text[0] == '-' ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "  -42abc" gives -42, "abc" gives 0, and "99999999999" gives 2147483647.
int32_t leadingIntValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  // The limit is one above the largest int32 so that "-2147483648" can still come out as the
  // smallest int32 after negation.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping on every digit keeps a long run of digits from overflowing the 64-bit sum.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Only the first character counts: "10", "yes" and "Tx" are true, while "0", "N", "false" and ""
// are false.
bool leadingBoolValue(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

std::string shortestNumberText(double value) {
  // NaN and infinities are written as "0".
  if (!std::isfinite(value)) return "0";
  // fmt's default presentation is the shortest round-trip text; whole numbers carry no ".0" or exponent
  // below 1e16, which is far above any attribute value.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return fmt::format("{}", static_cast<int64_t>(value));
  }
  return fmt::format("{}", value);
}

}  // namespace velmo::detail
