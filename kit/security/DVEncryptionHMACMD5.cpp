#include "kit/security/DVEncryptionHMACMD5.h"

// The plain MD5 routines: the library's algorithm-provider interface would load and index every
// provider algorithm on the first signature, which cost a command about as much as its own request.
#define OPENSSL_API_COMPAT 10101
#include <openssl/crypto.h>
#include <openssl/md5.h>

#include <cstring>

#include "kit/encoding/DVBase64.h"

namespace kit {

namespace {
constexpr std::size_t kBlock = 64;  // MD5's block size, the HMAC key's length after padding
}

std::array<std::uint8_t, 16> DVEncryptionHMACMD5::digest(std::string_view key, std::string_view message) {
  std::array<std::uint8_t, 16> out{};
  unsigned char block[kBlock] = {0};
  if (key.size() > kBlock) {
    MD5(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block);
  } else if (!key.empty()) {
    std::memcpy(block, key.data(), key.size());
  }
  unsigned char pad[kBlock];
  unsigned char inner[MD5_DIGEST_LENGTH];
  MD5_CTX context;
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
  MD5_Init(&context);
  MD5_Update(&context, pad, kBlock);
  MD5_Update(&context, message.data(), message.size());
  MD5_Final(inner, &context);
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
  MD5_Init(&context);
  MD5_Update(&context, pad, kBlock);
  MD5_Update(&context, inner, sizeof inner);
  MD5_Final(out.data(), &context);
  // The padded key is the shared secret in another form.
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(pad, sizeof pad);
  return out;
}

std::string DVEncryptionHMACMD5::encrypt(std::string_view key, std::string_view secretDataString) {
  const auto mac = digest(key, secretDataString);
  return DVBase64::encode(mac.data(), mac.size());
}

}  // namespace kit
