/*
 * Checks the keyed MD5 digest against fixed key, message and digest triples, including empty
 * input, keys around the block size and zero bytes, then checks the token that encrypt builds from
 * a key string and a date header. hex turns each 16-byte digest into lower-case text so it
 * compares directly with the expected strings.
 */
#include "kit/security/DVEncryptionHMACMD5.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Formats each byte as two lower-case hex digits, so a 16-byte digest gives 32 characters; buf
// holds the two digits plus the terminator snprintf writes.
std::string hex(const std::array<std::uint8_t, 16>& bytes) {
  std::string out;
  char buf[3];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(DVEncryptionHMACMD5, DigestMatchesRfc2202Vectors) {
  struct Case {
    std::string key;
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      // A key longer than the block is hashed first.
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {"", "", "74e6f7298a9c2d168935f58c001bad88"},
      // Keys at the block size and one byte over it; zero bytes in key and message.
      {std::string(64, '\xaa'), "Exactly one block of key", "d9604a8891218e09f43709578b833a80"},
      {std::string(65, '\xaa'), "One byte over the block", "41e351f1a7cfacb3e8395d6ddee7ed8d"},
      {std::string("k\0ey", 4), std::string("a\0b", 3) + std::string(70, '\xff'), "39969caba304e3b4c175089f23c4f5c8"},
  };
  // The message is streamed on failure to show which case broke; some messages hold raw bytes, so
  // that output may not print cleanly.
  for (const auto& c : cases) EXPECT_EQ(hex(kit::DVEncryptionHMACMD5::digest(c.key, c.message)), c.digest) << c.message;
}

TEST(DVEncryptionHMACMD5, TokenOfTheRequestDate) {
  const std::string token = kit::DVEncryptionHMACMD5::encrypt(
      "6F9619FF-8B86-D011-B42D-00C04FC964FF-test-key-test-secret", "Sun, 01 Mar 2015 09:05:00 GMT");
  EXPECT_EQ(token, "sPZQiFS3B5S4KiexyVeetw==");
  // 24 is the Base64 length of 16 bytes: ceil(16/3) = 6 groups of 4 characters, the last group
  // padded with two '='.
  EXPECT_EQ(token.size(), 24u);
}

}  // namespace
