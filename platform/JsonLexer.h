#pragma once

// Internal to platform: the lexical part of the one-pass JSON readers (parseJson's and FlatJson's), so
// that both take exactly the same texts and read strings and numbers alike.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::detail {

// A number as the JSON library types it: an integer that fits is signed when negative and unsigned
// otherwise; anything else a double.
struct JsonNumber {
  enum class Kind : std::uint8_t { Signed, Unsigned, Float };
  Kind kind = Kind::Unsigned;
  union {
    std::int64_t signedValue;
    std::uint64_t unsignedValue;
    double floatValue;
  };
  JsonNumber() : unsignedValue(0) {}
  void setSigned(std::int64_t v) {
    kind = Kind::Signed;
    signedValue = v;
  }
  void setUnsigned(std::uint64_t v) {
    kind = Kind::Unsigned;
    unsignedValue = v;
  }
  void setFloat(double v) {
    kind = Kind::Float;
    floatValue = v;
  }
};

// Reads well-formed JSON text's tokens in one pass over the bytes: strings are passed over in runs and
// numbers converted in place. It checks what the library's reader checks (the same UTF-8 rules, escapes
// and number forms) and gives up (false) on anything it does not read as that reader would.
class JsonLexer {
 public:
  explicit JsonLexer(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

 protected:
  const char* p_;
  const char* end_;
  std::string scratch_;  // the last string read that held an escape, decoded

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

  bool number(JsonNumber& out) {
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
        out.setSigned(-static_cast<std::int64_t>(magnitude));
      } else {
        out.setUnsigned(magnitude);
      }
      return true;
    }
    if (integral) {
      if (negative) {
        std::int64_t v = 0;
        if (auto [at, ec] = std::from_chars(start, p_, v); ec == std::errc() && at == p_) {
          out.setSigned(v);
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (auto [at, ec] = std::from_chars(start, p_, v); ec == std::errc() && at == p_) {
          out.setUnsigned(v);
          return true;
        }
      }
    }
    double v = 0;
    auto [at, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || at != p_) return false;
    out.setFloat(v);
    return true;
  }
};

}  // namespace platform::detail
