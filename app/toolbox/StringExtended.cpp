/*
 * UTF-8 text helpers built on ICU's code-point macros: trimming Unicode white space, checking
 * integer and decimal syntax, form URL coding, HTML to plain text, Cyrillic and Latin letter
 * tests, and upper-casing. The HTML path runs stringByConvertingHTMLToPlainText, then
 * stringByStrippingTags (which trims through stringByRemovingNewLinesAndWhitespace), then
 * stringByDecodingHTMLEntities. The anonymous helpers decode one code point at a time and return
 * negative values for malformed bytes, which callers treat as content, not white space. No state
 * is kept between calls besides constant tables.
 */
#include "app/toolbox/StringExtended.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "app/toolbox/HtmlEntities.h"

namespace app {
namespace {

// Reads the code point at `offset` and moves past it; a malformed byte reads as a negative value.
UChar32 nextCodePoint(std::string_view text, std::int32_t& offset) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  UChar32 c = 0;
  // U8_NEXT advances `offset` by at least one byte even on a malformed sequence, so the scanning
  // loops that call this always make progress.
  U8_NEXT(bytes, offset, static_cast<std::int32_t>(text.size()), c);
  return c;
}

// A malformed byte (negative) counts as content, so trimming keeps it.
bool isWhite(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

void appendCodePoint(std::string& out, UChar32 c) {
  std::array<std::uint8_t, U8_MAX_LENGTH> buffer{};
  std::int32_t length = 0;
  UBool error = false;
  // U8_APPEND flags surrogates and values above 0x10FFFF; for those nothing is appended.
  U8_APPEND(buffer.data(), length, U8_MAX_LENGTH, c, error);
  if (!error) out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

bool isValidUtf8(std::string_view text) {
  std::int32_t offset = 0;
  while (offset < static_cast<std::int32_t>(text.size())) {
    if (nextCodePoint(text, offset) < 0) return false;
  }
  return true;
}

bool containsAnyCodePoint(std::string_view text, bool (*test)(UChar32)) {
  std::int32_t offset = 0;
  while (offset < static_cast<std::int32_t>(text.size())) {
    if (test(nextCodePoint(text, offset))) return true;
  }
  return false;
}

std::string_view trimAsciiBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a tag turns into, by its name (case-insensitive).
std::string_view tagReplacement(std::string_view tag) {
  // tag is the whole "<...>" text.
  std::size_t i = 1;
  // "<!-- x -->" and "<!DOCTYPE ...>" vanish before any name is read.
  if (i < tag.size() && tag[i] == '!') return "";  // comments and declarations
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && (isAsciiLetter(tag[i]) || isAsciiDigit(tag[i]))) name.push_back(lower(tag[i++]));
  static constexpr std::string_view kInline[] = {"a",    "b",    "i",      "q",    "span",    "em",
                                                 "strong", "cite", "abbr", "acronym", "label"};
  for (auto inlineName : kInline) {
    if (name == inlineName) return "";
  }
  if (name == "br") return "\n";
  // Any other tag, such as "<p class=x>", becomes one blank so words from neighbouring blocks stay
  // apart.
  return " ";
}

}  // namespace

nlohmann::json StringExtended::toEmptyIfNilOrNull(const nlohmann::json& value) {
  if (value.is_null()) return "";
  if (value.is_number()) {
    const double number = value.get<double>();
    // trunc cuts toward zero, so 0.7 and -0.5 also become empty text; strings and booleans pass
    // unchanged.
    if (std::trunc(number) == 0) return "";
  }
  return value;
}

std::optional<std::string> StringExtended::stringByRemovingNewLinesAndWhitespace(std::string_view text) {
  std::int32_t offset = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t first = -1;
  // `first` is the byte offset of the first non-white code point and `endOfLast` the byte just
  // past the last one: for "  ab \n" they are 2 and 4, giving "ab".
  std::int32_t endOfLast = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    if (!isWhite(nextCodePoint(text, offset))) {
      if (first < 0) first = start;
      endOfLast = offset;
    }
  }
  if (first < 0) return std::nullopt;
  return std::string(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(endOfLast - first)));
}

bool StringExtended::isInteger(std::string_view text) {
  const auto body = trimAsciiBlanks(text);
  if (body.empty()) return false;
  std::size_t i = 0;
  if (body[i] == '+' || body[i] == '-') ++i;
  if (i == body.size()) return false;
  for (std::size_t j = i; j < body.size(); ++j) {
    if (!isAsciiDigit(body[j])) return false;
  }
  // strtoll needs a NUL-terminated string; the digit check above ensures it parses the whole body,
  // and ERANGE catches values beyond long long before the 32-bit test, so "2147483648" is refused
  // and "-2147483648" accepted.
  const std::string copy(body);
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  return errno != ERANGE && value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

bool StringExtended::isDouble(std::string_view text) {
  const auto body = trimAsciiBlanks(text);
  std::size_t i = 0;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < body.size() && isAsciiDigit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && isAsciiDigit(body[i])) ++i, ++digits;
  }
  // Digits on either side of the full stop count, so "5." and ".5" pass while "." and "+" fail.
  if (digits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    std::size_t exponentDigits = 0;
    while (j < body.size() && isAsciiDigit(body[j])) ++j, ++exponentDigits;
    // An "e" needs at least one digit: "1e5" passes, "1e" and "1e+" fail.
    if (exponentDigits == 0) return false;
    i = j;
  }
  return i == body.size();
}

std::string StringExtended::urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == ' ') {
      out.push_back('+');
    } else if (isAsciiLetter(ch) || isAsciiDigit(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high and low nibbles of the byte give the two hex digits: "/" (0x2F) becomes "%2F".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> StringExtended::urldecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '+') {
      out.push_back(' ');
    } else if (ch == '%') {
      // Both hex digits must exist: "%4" at the end is refused, "%41" gives "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(ch);
    }
  }
  // Escapes can build byte sequences that are not UTF-8, such as "%FF".
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> StringExtended::stringByConvertingHTMLToPlainText(std::string_view text) {
  // Without "<" entities are not decoded, only the text is trimmed.
  if (text.find('<') == std::string_view::npos) return stringByRemovingNewLinesAndWhitespace(text);
  auto stripped = stringByStrippingTags(text);
  if (!stripped) return std::nullopt;
  return stringByDecodingHTMLEntities(*stripped);
}

std::string StringExtended::stringByDecodingHTMLEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    // References are short; a far-away ";" belongs to other text (and looking for it past a reference's
    // length would read the rest of the text at every "&").
    const auto near = text.substr(i + 1, 12).find(';');
    // `near` is relative to the 12-character window, so it is shifted to an index into `text`: for
    // "&amp;x" at 0 it is 3, giving the semicolon at 4 and the body "amp".
    const auto semicolon = near == std::string_view::npos ? near : i + 1 + near;
    if (semicolon == std::string_view::npos) {
      out.push_back(text[i++]);
      continue;
    }
    const auto body = text.substr(i + 1, semicolon - i - 1);
    std::int64_t codePoint = -1;
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const auto digits = body.substr(hex ? 2 : 1);
      if (!digits.empty()) {
        std::int64_t value = 0;
        bool ok = true;
        for (const char d : digits) {
          const int v = hex ? hexValue(d) : (isAsciiDigit(d) ? d - '0' : -1);
          if (v < 0) {
            ok = false;
            break;
          }
          // The value is checked after each digit, so a long digit run stops at 0x10FFFF and
          // cannot overflow.
          value = value * (hex ? 16 : 10) + v;
          if (value > 0x10FFFF) {
            ok = false;
            break;
          }
        }
        // Surrogates and NUL are not characters of a text.
        if (ok && value > 0 && !(value >= 0xD800 && value <= 0xDFFF)) codePoint = value;
      }
    } else {
      codePoint = detail::htmlEntityCodePoint(body);
    }
    if (codePoint < 0) {
      // Only the "&" is copied, and scanning resumes just after it, so the rest of a rejected
      // reference is copied as plain text.
      out.push_back(text[i++]);
      continue;
    }
    appendCodePoint(out, static_cast<UChar32>(codePoint));
    // Resume after the ";" so the reference's own text is not copied.
    i = semicolon + 1;
  }
  return out;
}

std::optional<std::string> StringExtended::stringByStrippingTags(std::string_view text) {
  if (text.find('<') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Once no ">" follows, none follows any later "<" either: the rest is not searched again for each.
  bool closes = true;
  while (i < text.size()) {
    const char ch = text[i];
    // A "<" before a digit or a blank, as in "a < b" or "<3", is copied as text.
    const bool startsTag = ch == '<' && i + 1 < text.size() &&
                           (isAsciiLetter(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!');
    // Once `closes` is false, later "<" characters are copied as text without another search.
    if (startsTag && closes) {
      const auto close = text.find('>', i + 1);
      closes = close != std::string_view::npos;
      if (closes) {
        // The substring includes both brackets, so "x<br>y" becomes "x\ny" and "x<p>y" becomes "x
        // y".
        out.append(tagReplacement(text.substr(i, close - i + 1)));
        i = close + 1;
        continue;
      }
    }
    out.push_back(ch);
    ++i;
  }
  // The stripped text is trimmed and becomes null when only white space remains.
  return stringByRemovingNewLinesAndWhitespace(out);
}

bool StringExtended::hasRussianCharacters(std::string_view text) {
  // 0x0410–0x044F covers the basic Cyrillic capitals and small letters; 0x0401 and 0x0451 add Ё
  // and ё, which lie outside that range.
  return containsAnyCodePoint(text, [](UChar32 c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; });
}

bool StringExtended::hasEnglishCharacters(std::string_view text) {
  // Malformed bytes arrive as negative values and never match.
  return containsAnyCodePoint(text, [](UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string StringExtended::uppercaseString(std::string_view text) {
  // ASCII has no special casings: the home screen's title is mapped without loading ICU's case and
  // locale code at start.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      // Only a–z change; every other ASCII byte is already its own upper case.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  // The root locale named by its id: an `icu::Locale` would build ICU's table of common locales.
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  icu::UnicodeString upper;
  // "ß" becomes "SS": room for twice the length, then once more at the size ICU asks for.
  std::int32_t capacity = source.length() * 2 + 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UChar* buffer = upper.getBuffer(capacity);
    // The empty locale id selects the root locale's mapping.
    const std::int32_t length = u_strToUpper(buffer, capacity, source.getBuffer(), source.length(), "", &status);
    // On failure the buffer is released with length 0, so an error other than overflow yields
    // empty text.
    upper.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    // On overflow ICU returns the length it needs, and the second attempt uses that plus one.
    capacity = length + 1;
  }
  std::string out;
  upper.toUTF8String(out);
  return out;
}

}  // namespace app
