#include "kit/security/DVEncryptionHMACMD5.h"

#include <openssl/evp.h>

#include "kit/encoding/DVBase64.h"

namespace kit {

std::array<std::uint8_t, 16> DVEncryptionHMACMD5::digest(std::string_view key, std::string_view message) {
  std::array<std::uint8_t, 16> out{};
  size_t length = 0;
  // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
  static const unsigned char kEmpty = 0;
  const void* keyBytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "MD5", nullptr, keyBytes, key.size(),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), out.size(),
                 &length) ||
      length != out.size()) {
    out.fill(0);
  }
  return out;
}

std::string DVEncryptionHMACMD5::encrypt(std::string_view key, std::string_view secretDataString) {
  const auto mac = digest(key, secretDataString);
  return DVBase64::encode(mac.data(), mac.size());
}

}  // namespace kit
