/*
 * Base64 coding, HMAC-MD5, SHA-256 and random hex, a length-checked comparison of secrets and two
 * date formats, built on OpenSSL's MD5, EVP digest, RAND and CRYPTO_memcmp routines and the C time
 * functions. The functions share no state. The only shared data are the base64 alphabet and the
 * day and month name tables, which httpDate and parseHttpDate both index, so writing and reading
 * use the same spellings. Failure shows as an empty string (sha256Hex, randomHex) or nullopt
 * (base64Decode, parseHttpDate), never as an exception.
 */
#include "tools/standin/StandinCrypto.h"

// MD5's own routines are deprecated in OpenSSL 3 but are the fast path for a fixed small HMAC.
#define OPENSSL_API_COMPAT 10101
#include <openssl/crypto.h>
#include <openssl/md5.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace standin::detail {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Inverse of kAlphabet: 'A' to 'Z' give 0 to 25, 'a' to 'z' 26 to 51, digits 52 to 61. The -1
// marks every other character, '=' included, and base64Decode handles '=' before it calls this.
int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64Encode(const std::string& bytes) {
  std::string out;
  // Each started group of three bytes becomes four characters, so 5 bytes reserve (7 / 3) * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes are packed into 24 bits and cut into four 6-bit indexes, starting from the top.
    unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes may be left over. They are zero-filled to 24 bits and each missing character
  // is written as '='. For "Ma" (0x4D 0x61) the bits give "TWE", followed by one '='.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    unsigned v = data[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
  std::string out;
  // Bits are shifted in 6 at a time. Whenever 8 or more are held, the top 8 leave as a byte and
  // the rest stay. So 4 characters give 3 bytes, 2 characters give 1, and fewer than 8 leftover
  // bits are dropped.
  unsigned buffer = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;  // data after padding
    const int v = valueOf(c);
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // More than two '=' are rejected; one, two or none are accepted.
  if (padding > 2) return std::nullopt;
  return out;
}

// Made over the plain MD5 routines: the library's one-call HMAC looks the algorithm up in its provider
// tables on every call, which cost a signature check about as much as the search it guards.
std::string hmacMd5(const std::string& key, const std::string& message) {
  constexpr std::size_t kBlock = 64;
  unsigned char block[kBlock] = {0};
  // A key longer than the 64-byte MD5 block is replaced by its 16-byte digest. A shorter key is
  // zero-padded, because the block starts zeroed.
  if (key.size() > kBlock) {
    MD5(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block);
  } else {
    std::memcpy(block, key.data(), key.size());
  }
  unsigned char pad[kBlock];
  unsigned char inner[MD5_DIGEST_LENGTH];
  unsigned char outer[MD5_DIGEST_LENGTH];
  MD5_CTX context;
  // The inner hash covers the key block XOR 0x36 followed by the message. The outer hash below
  // covers the key block XOR 0x5c followed by that inner digest.
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
  MD5_Init(&context);
  MD5_Update(&context, pad, kBlock);
  MD5_Update(&context, message.data(), message.size());
  MD5_Final(inner, &context);
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
  MD5_Init(&context);
  MD5_Update(&context, pad, kBlock);
  MD5_Update(&context, inner, sizeof inner);
  MD5_Final(outer, &context);
  // The key-derived buffers are wiped before returning, so they do not stay on the stack.
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(pad, sizeof pad);
  return std::string(reinterpret_cast<char*>(outer), sizeof outer);
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty string means the digest failed. A success always gives 32 bytes, which is 64 hex
  // characters.
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) return {};
  std::string out;
  char hex[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // The result has twice as many hex characters as `bytes`. An empty result means the generator
  // failed.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return {};
  std::string out;
  char hex[3];
  for (unsigned char c : raw) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
  // Unequal lengths return at once. Only inputs of equal length are compared in a time that does
  // not depend on where they differ.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string httpDate(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[128];
  // gmtime_r gives UTC fields. The weekday and month index the name tables, and the year is
  // counted from 1900.
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

std::optional<std::chrono::system_clock::time_point> parseHttpDate(const std::string& text) {
  char day[4] = {}, month[4] = {}, zone[4] = {};
  int mday = 0, year = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  // Over-long input is refused before sscanf sees it.
  if (text.size() > 64) return std::nullopt;
  // All eight fields must convert. The %n count, which sscanf does not include in its return
  // value, must also reach the end of the text, so any trailing character rejects the date.
  if (std::sscanf(text.c_str(), "%3[A-Za-z], %d %3s %d %d:%d:%d %3s%n", day, &mday, month, &year, &hour, &minute, &second,
                  zone, &consumed) != 8 ||
      static_cast<std::size_t>(consumed) != text.size()) {
    return std::nullopt;
  }
  // text[3] must be the comma, so exactly three letters come before it, and the zone must be
  // literally "GMT".
  if (std::strlen(day) != 3 || text.size() < 5 || text[3] != ',' || std::strcmp(zone, "GMT") != 0) {
    return std::nullopt;
  }
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i) {
    if (std::strcmp(month, kMonths[i]) == 0) monthIndex = i;
  }
  // Second 60 is allowed for a leap second, and years are limited to 1970..9999.
  if (monthIndex < 0 || mday < 1 || mday > 31 || year < 1970 || year > 9999 || hour > 23 || minute > 59 ||
      second > 60 || hour < 0 || minute < 0 || second < 0) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = monthIndex;
  tm.tm_mday = mday;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC, so the local time zone plays no part. A result of -1 is
  // treated as failure.
  const std::time_t t = timegm(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

std::string apiDate(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[96];
  // Uses the same UTC fields as httpDate, written as numbers with a 1-based month and no zone
  // suffix.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

}  // namespace standin::detail
