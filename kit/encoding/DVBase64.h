#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Standard base64 (RFC 4648 alphabet, "=" padding) of raw bytes.
class DVBase64 {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Breaks the text with CRLF after every 64 characters (48 input bytes), only when more input follows.
  static std::string encodeWithLineBreaks(const std::uint8_t* data, std::size_t length);
  static std::string encodeWithLineBreaks(std::string_view bytes);
  static std::string encodeWithLineBreaks(const Bytes& bytes);

  // One unbroken line: tokens and header values.
  static std::string encode(const std::uint8_t* data, std::size_t length);
  static std::string encode(std::string_view bytes);
  static std::string encode(const Bytes& bytes);

  // Lenient: every character outside the alphabet (line breaks, blanks, "=" included) is skipped; the
  // remaining characters are read four at a time, a trailing group of three gives two bytes, of two
  // gives one byte, of one gives nothing. Never fails.
  static Bytes decode(std::string_view text);
  static std::string decodeToString(std::string_view text);
};

}  // namespace kit
