#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/security/DVKeyChainStore.h"

namespace kit {

// Error of the keychain utilities: a code of their own (-2000, -1999) or the keychain's status.
struct DVKeyChainError {
  static constexpr const char* kDomain = "ch.dorvel.keychainutils";
  int code = 0;
  std::string domain = kDomain;
};

inline constexpr int kDVKeyChainErrorMissingArgument = -2000;  // user name, password or service is null
inline constexpr int kDVKeyChainErrorUnreadableData = -1999;   // the item exists but its data cannot be read

// Optional out-slot for an error; callers pass nullptr when they do not care.
using DVKeyChainErrorSlot = std::optional<DVKeyChainError>;

// Generic-password items of the keychain, identified by service and account. A null text is
// std::nullopt. Callable from any thread. Never logs a password.
class DVKeyChainUtils {
 public:
  using Text = std::optional<std::string>;

  // The password, or nullopt (no item, or an error in the slot). No item is not an error.
  static std::optional<std::string> getPasswordForUsername(const Text& username, const Text& serviceName,
                                                           DVKeyChainErrorSlot* error = nullptr);
  // True when the item holds the password afterwards, or when an existing item was left unchanged
  // (same password, or no update asked).
  static bool storeUsername(const Text& username, const Text& password, const Text& serviceName,
                            bool updateExisting, DVKeyChainErrorSlot* error = nullptr);
  static bool deleteItemForUsername(const Text& username, const Text& serviceName,
                                    DVKeyChainErrorSlot* error = nullptr);
  // Deletes every item of the service.
  static bool purgeItemsForServiceName(const Text& serviceName, DVKeyChainErrorSlot* error = nullptr);

  // The same on the fixed account "userUdid".
  static std::optional<std::string> getUDIDForServiceName(const Text& serviceName,
                                                          DVKeyChainErrorSlot* error = nullptr);
  static bool storeUDID(const Text& udid, const Text& serviceName, DVKeyChainErrorSlot* error = nullptr);
  static bool deleteUDID(const Text& udid, const Text& serviceName, DVKeyChainErrorSlot* error = nullptr);

  // The store every call uses; null puts back the device's own (makeDeviceKeyChainStore), chosen at the
  // next call.
  static void setStore(std::shared_ptr<DVKeyChainStore> store);
  static std::shared_ptr<DVKeyChainStore> store();

  static constexpr const char* kUdidAccount = "userUdid";
};

}  // namespace kit
