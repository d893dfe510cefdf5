/*
 * Encodes bytes in standard base64 with "=" padding, either on one line or with CRLF breaks, and
 * decodes leniently. A 256-entry reverse table built at compile time maps each byte to its 6-bit
 * value or to -1. Encoding takes three bytes at a time into 24 bits and writes four characters.
 * Decoding gathers 6 bits per accepted character and writes three bytes every fourth, then
 * finishes a short final group.
 */
#include "kit/encoding/DVBase64.h"

#include <array>

namespace kit {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  // Every byte outside the 64 characters stays -1, so "=", blanks and line breaks are all marked
  // for skipping.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr std::array<std::int8_t, 256> kReverse = makeReverse();

std::string encodeImpl(const std::uint8_t* data, std::size_t length, bool breakLines) {
  std::string out;
  // Rounds up to whole groups, e.g. 4 bytes make 2 groups and 8 characters; the reservation adds
  // room for two characters per 16 groups of breaks.
  const std::size_t groups = (length + 2) / 3;
  out.reserve(groups * 4 + (breakLines ? (groups / 16) * 2 : 0));
  std::size_t written = 0;
  for (std::size_t i = 0; i < length; i += 3) {
    // A break goes in before a group only once 64 characters are written and input remains, so the
    // text never ends with CRLF.
    if (breakLines && written > 0 && written % 64 == 0) out += "\r\n";
    const std::size_t remaining = length - i;
    const std::uint32_t b0 = data[i];
    const std::uint32_t b1 = remaining > 1 ? data[i + 1] : 0;
    const std::uint32_t b2 = remaining > 2 ? data[i + 2] : 0;
    // Example: "Ma" (0x4D, 0x61) packs to 0x4D6100, whose 6-bit pieces 19, 22 and 4 write "TWE",
    // and the missing third byte adds one "=".
    const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(triple >> 18) & 0x3F];
    out += kAlphabet[(triple >> 12) & 0x3F];
    out += remaining > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
    out += remaining > 2 ? kAlphabet[triple & 0x3F] : '=';
    written += 4;
  }
  return out;
}

const std::uint8_t* bytesOf(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::string DVBase64::encodeWithLineBreaks(const std::uint8_t* data, std::size_t length) {
  return encodeImpl(data, length, true);
}
std::string DVBase64::encodeWithLineBreaks(std::string_view bytes) {
  return encodeImpl(bytesOf(bytes), bytes.size(), true);
}
std::string DVBase64::encodeWithLineBreaks(const Bytes& bytes) {
  return encodeImpl(bytes.data(), bytes.size(), true);
}

std::string DVBase64::encode(const std::uint8_t* data, std::size_t length) { return encodeImpl(data, length, false); }
std::string DVBase64::encode(std::string_view bytes) { return encodeImpl(bytesOf(bytes), bytes.size(), false); }
std::string DVBase64::encode(const Bytes& bytes) { return encodeImpl(bytes.data(), bytes.size(), false); }

DVBase64::Bytes DVBase64::decode(std::string_view text) {
  Bytes out;
  // About three bytes per four characters, plus room for a short final group.
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t accumulator = 0;
  int count = 0;
  for (unsigned char c : text) {
    const std::int8_t value = kReverse[c];
    // Characters outside the alphabet are skipped without ending the decode, so padding anywhere
    // is ignored.
    if (value < 0) continue;
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
      out.push_back(static_cast<std::uint8_t>(accumulator >> 8));
      out.push_back(static_cast<std::uint8_t>(accumulator));
      accumulator = 0;
      count = 0;
    }
  }
  // Three leftover characters hold 18 bits; shifting by 6 fills 24 bits, and the top two bytes are
  // real, e.g. "TWE" decodes to "Ma".
  if (count == 3) {
    accumulator <<= 6;
    out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
    out.push_back(static_cast<std::uint8_t>(accumulator >> 8));
  } else if (count == 2) {
    // Two leftover characters hold 12 bits, giving one byte; a single leftover character holds too
    // few bits for a byte and is dropped.
    accumulator <<= 12;
    out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
  }
  return out;
}

std::string DVBase64::decodeToString(std::string_view text) {
  const Bytes bytes = decode(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kit
