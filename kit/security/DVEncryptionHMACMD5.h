#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

class DVEncryptionHMACMD5 {
 public:
  // Base64 (24 characters) of the HMAC-MD5 of the message under the key.
  static std::string encrypt(std::string_view key, std::string_view secretDataString);
  // The raw 16 bytes.
  static std::array<std::uint8_t, 16> digest(std::string_view key, std::string_view message);
};

}  // namespace kit
