#include "platform/SafeJson.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

std::size_t jsonTextDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

namespace {

// Reads well-formed JSON text into the library's value in one pass over the bytes: strings are copied in
// runs and numbers converted in place, where the library's own reader takes the text a byte at a time
// through its token buffer (most of a reply's parse). It gives exactly the value the library's reader
// gives (the same number types, the last of repeated keys, the same UTF-8 rules); on anything it does not
// read as that reader would, malformed text included, it gives up and the library reads the text.
class JsonTextReader {
 public:
  JsonTextReader(std::string_view text, std::size_t maxDepth)
      : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool read(nlohmann::json& out) {
    skipSpace();
    if (!value(out)) return false;
    skipSpace();
    return p_ == end_;
  }

  // Whether it gave up at an object or array nested deeper than allowed.
  bool tooDeep() const { return tooDeep_; }

 private:
  const char* p_;
  const char* end_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::vector<nlohmann::json> pending_;  // elements of the arrays being read, innermost last
  std::string scratch_;                  // the last string read that held an escape, decoded

  void skipSpace() {
    // Compact text (most replies) has none: one comparison tells.
    if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(nlohmann::json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
      case '[': {
        // Nesting is counted as the text's depth check counts it, and refused before it recurses.
        if (++depth_ > maxDepth_) {
          tooDeep_ = true;
          return false;
        }
        const bool read = *p_ == '{' ? object(out) : array(out);
        --depth_;
        return read;
      }
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        // The value's string is made from the bytes read and moved into place: no copy in between.
        out = nlohmann::json::string_t(text);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(nlohmann::json& out) {
    ++p_;
    out = nlohmann::json(nlohmann::json::value_t::object);
    auto& members = out.get_ref<nlohmann::json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string_view key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      // Keys usually come sorted: the hint makes each insertion constant time. The member's value is read
      // in its place in the map (nodes never move); a repeated key reads its value again over the one
      // before, so the last one stays, as with the library's reader.
      auto member = members.emplace_hint(members.end(), std::piecewise_construct, std::forward_as_tuple(key),
                                         std::forward_as_tuple());
      if (!value(member->second)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  bool array(nlohmann::json& out) {
    ++p_;
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = nlohmann::json(nlohmann::json::value_t::array);
      return true;
    }
    // The elements wait on one stack shared by every array being read, and each array is then made at
    // its final size in one allocation, instead of growing (and moving its elements) as it is read.
    const std::size_t first = pending_.size();
    for (;;) {
      nlohmann::json element;
      if (!value(element)) return false;
      pending_.push_back(std::move(element));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        break;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
    const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(first);
    out = nlohmann::json::array_t(std::make_move_iterator(from), std::make_move_iterator(pending_.end()));
    pending_.erase(from, pending_.end());
    return true;
  }

  static bool continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
  }

  // One UTF-8 sequence of two to four bytes starting at p_, checked as the library checks it.
  bool multiByte() {
    const auto* u = reinterpret_cast<const unsigned char*>(p_);
    const std::size_t left = static_cast<std::size_t>(end_ - p_);
    const unsigned char c = u[0];
    std::size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      if (left < 2 || !continuation(u[1])) return false;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
      if (left < 3 || !continuation(u[1], low, high) || !continuation(u[2])) return false;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
      if (left < 4 || !continuation(u[1], low, high) || !continuation(u[2]) || !continuation(u[3])) return false;
    } else {
      return false;
    }
    p_ += length;
    return true;
  }

  bool hex4(std::uint32_t& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = *p_++;
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  static void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool escape(std::string& out) {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': {
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
        if (code >= 0xD800 && code <= 0xDBFF) {
          std::uint32_t low = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
      }
      default:
        return false;
    }
  }

  // The bytes a string holds as they are: printable ASCII but the quote and the backslash.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();

  // Whether the eight bytes at `at` are all plain: none below 0x20 or from 0x80, no quote, no backslash.
  static bool plainWord(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    // A byte of x is zero, or (for n <= 0x80) below n, exactly when some byte of the result has its high bit set.
    const auto hasZero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const auto hasBelow = [](std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHighs; };
    return ((word & kHighs) | hasBelow(word, 0x20) | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'))) == 0;
  }

  // A string from its opening quote: a view of the text itself when it holds no escape (most do), else
  // of its decoded copy in scratch_, which the next string read overwrites.
  bool string(std::string_view& out) {
    ++p_;
    const char* run = p_;
    bool escaped = false;
    while (p_ != end_) {
      // Most of a reply's strings are runs of plain bytes: passed over eight at a time, then one look-up each.
      while (end_ - p_ >= 8 && plainWord(p_)) p_ += 8;
      while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) break;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        if (escaped) {
          scratch_.append(run, p_);
          out = scratch_;
        } else {
          out = std::string_view(run, static_cast<std::size_t>(p_ - run));
        }
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escaped) scratch_.clear();
        escaped = true;
        scratch_.append(run, p_);
        ++p_;
        if (!escape(scratch_)) return false;
        run = p_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else if (!multiByte()) {
        return false;
      }
    }
    return false;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(nlohmann::json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    // The integer part's value as it is passed over: up to 18 digits it fits either integer type.
    const char* digits = p_;
    std::uint64_t magnitude = 0;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && digit(*p_)) magnitude = magnitude * 10 + static_cast<unsigned>(*p_++ - '0');
    }
    const bool small = p_ - digits <= 18;
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    // As the library: an integer that fits is signed when negative, unsigned otherwise; the rest a
    // double. A double out of range is left to the library (it gives an infinity).
    if (integral && small) {
      if (negative) {
        out = -static_cast<std::int64_t>(magnitude);
      } else {
        out = magnitude;
      }
      return true;
    }
    if (integral) {
      if (negative) {
        std::int64_t v = 0;
        if (auto [at, ec] = std::from_chars(start, p_, v); ec == std::errc() && at == p_) {
          out = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (auto [at, ec] = std::from_chars(start, p_, v); ec == std::errc() && at == p_) {
          out = v;
          return true;
        }
      }
    }
    double v = 0;
    auto [at, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || at != p_) return false;
    out = v;
    return true;
  }
};

}  // namespace

nlohmann::json parseJson(std::string_view text, std::size_t maxDepth) {
  const auto refused = [] { return nlohmann::json(nlohmann::json::value_t::discarded); };
  // Text starting with a byte-order mark is left to the library, which skips the mark. The one-pass reader
  // counts the nesting itself; the library's reader recurses without a bound, so its text is measured first.
  if (!text.empty() && static_cast<unsigned char>(text.front()) != 0xEF) {
    JsonTextReader reader(text, maxDepth);
    nlohmann::json value;
    if (reader.read(value)) return value;
    if (reader.tooDeep()) return refused();
  }
  if (jsonTextDepth(text) > maxDepth) return refused();
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

std::size_t jsonValueDepth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    ++depth;
    if (depth > deepest) deepest = depth;
    // Only arrays and objects nest: a long array of numbers adds nothing to walk.
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, depth);
    }
  }
  return deepest;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string dumpJson(const nlohmann::json& value, int indent) {
  if (jsonValueDepth(value) > kMaxJsonDepth) return "null";
  try {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    return "null";
  }
}

}  // namespace platform
