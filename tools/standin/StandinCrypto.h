#pragma once

// Self-contained crypto and encoding helpers of the stand-in. Deliberately independent of the app's own
// kit so that a mistake in one cannot hide the same mistake in the other.

#include <chrono>
#include <optional>
#include <string>

namespace standin::detail {

std::string base64Encode(const std::string& bytes);
// Strict standard base64 (padding optional); nullopt on any other character.
std::optional<std::string> base64Decode(const std::string& text);
// Raw 16 bytes of HMAC-MD5.
std::string hmacMd5(const std::string& key, const std::string& message);
std::string sha256Hex(const std::string& bytes);
std::string randomHex(std::size_t bytes);
// Length-independent comparison of two secrets.
bool constantTimeEquals(const std::string& a, const std::string& b);

// "Sun, 01 Mar 2015 09:05:00 GMT"
std::string httpDate(std::chrono::system_clock::time_point time);
std::optional<std::chrono::system_clock::time_point> parseHttpDate(const std::string& text);
// "2015-03-01T09:05:00" (GMT)
std::string apiDate(std::chrono::system_clock::time_point time);

}  // namespace standin::detail
