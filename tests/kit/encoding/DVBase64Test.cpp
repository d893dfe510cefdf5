/*
 * Checks DVBase64 against fixed vectors, both as one line and broken with CRLF after every 64
 * characters. It also checks lenient decoding of damaged input and round trips of every length
 * from 0 to 256 bytes.
 */
#include "kit/encoding/DVBase64.h"

#include <gtest/gtest.h>

#include <string>

using kit::DVBase64;

namespace {

// Returns bytes 0, 1, …, n-1, which fits in one byte each for the n ≤ 96 used here.
std::string sequence(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

struct EncodeCase {
  std::string input;
  std::string broken;
  std::string unbroken;
};

TEST(DVBase64Test, EncodesKnownVectors) {
  // 48 bytes encode to exactly 64 characters (48 / 3 × 4), one full line. A 49th byte therefore
  // starts a second line after a CRLF.
  const std::string first64 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";
  const EncodeCase cases[] = {
      {"", "", ""},
      {"a", "YQ==", "YQ=="},
      {"ab", "YWI=", "YWI="},
      {"abc", "YWJj", "YWJj"},
      {"alice:s3cret", "YWxpY2U6czNjcmV0", "YWxpY2U6czNjcmV0"},
      {sequence(48), first64, first64},
      {sequence(49), first64 + "\r\nMA==", first64 + "MA=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DVBase64::encodeWithLineBreaks(c.input), c.broken) << c.input.size() << " bytes";
    EXPECT_EQ(DVBase64::encode(c.input), c.unbroken) << c.input.size() << " bytes";
  }
}

TEST(DVBase64Test, BreaksEveryLineButNeverAfterTheLast) {
  const std::string encoded = DVBase64::encodeWithLineBreaks(sequence(96));
  // 96 bytes give 128 characters: two full lines with one CRLF between them and none at the end.
  ASSERT_EQ(encoded.size(), 64u + 2u + 64u);
  EXPECT_EQ(encoded.substr(64, 2), "\r\n");
  EXPECT_EQ(encoded.find("\r\n", 66), std::string::npos);
}

TEST(DVBase64Test, DecodesLeniently) {
  // Line breaks, spaces, stray characters and misplaced '=' are skipped, and missing padding is
  // accepted. A single leftover character carries only 6 bits, too few for a byte, so it yields
  // nothing.
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"YW\r\nJj", "abc"},
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YQ==", "a"},
      {"YQ", "a"},
      {"Y", ""},
      {"", ""},
      {" Y W J j ! ", "abc"},
      {"YW=Jj", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(DVBase64::decodeToString(c.text), c.bytes) << c.text;
}

TEST(DVBase64Test, RoundTripsEveryLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t n = 0; n <= all.size(); ++n) {
    const std::string input = all.substr(0, n);
    EXPECT_EQ(DVBase64::decodeToString(DVBase64::encodeWithLineBreaks(input)), input) << n;
    EXPECT_EQ(DVBase64::decodeToString(DVBase64::encode(input)), input) << n;
  }
}

}  // namespace
