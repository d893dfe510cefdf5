#pragma once

#include <string>

namespace kit {

// The device id: an upper-case UUID made on first need, kept in the keychain under the bundle
// identifier (account "userUdid") and held in memory while the data folder (whose keychain holds it)
// stays the same.
class DVGuid {
 public:
  static std::string uniqueDeviceIdentifier();
  // The text of a new UUID, upper-case, 36 characters.
  static std::string generateUuidString();

  // Forgets the held id so that the next call reads the keychain again (tests that simulate a restart).
  static void resetForTesting();
};

}  // namespace kit
