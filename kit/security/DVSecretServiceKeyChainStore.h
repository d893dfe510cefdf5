#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/security/DVKeyChainStore.h"

namespace kit {

// Items in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, in the default
// collection. Each item carries the canonical data folder as an attribute, so that two data folders
// keep their items apart as two file stores do. Thread-safe; never logs an item's data.
class DVSecretServiceKeyChainStore final : public DVKeyChainStore {
 public:
  DVSecretServiceKeyChainStore() = default;
  // A store for a fixed data folder (tests, tools); otherwise the folder is resolved at every call.
  explicit DVSecretServiceKeyChainStore(std::filesystem::path dataFolder);

  // True when a Secret Service owns its name on the session bus. Without a session bus address (neither
  // $DBUS_SESSION_BUS_ADDRESS nor $XDG_RUNTIME_DIR/bus) nothing is tried.
  static bool serviceReachable();

  int findItem(const std::string& service, const std::string& account) override;
  int copyData(const std::string& service, const std::string& account,
               std::optional<std::string>& data) override;
  int addItem(const std::string& service, const std::string& label, const std::string& account,
              const std::string& data) override;
  int updateItem(const std::string& service, const std::string& label, const std::string& account,
                 const std::string& data) override;
  int deleteItems(const std::string& service, const std::optional<std::string>& account) override;

 private:
  std::string folder() const;

  std::optional<std::filesystem::path> fixedFolder_;
};

// The device's keychain when a Secret Service runs: the member's passwords go to `secrets`, the device
// id stays in `file` (it is no secret, and it must not change when a run has no Secret Service, as over
// ssh). Passwords stored in the file before the service was there are still found, and move into the
// service at their next write.
class DVDesktopKeyChainStore final : public DVKeyChainStore {
 public:
  DVDesktopKeyChainStore(std::shared_ptr<DVKeyChainStore> secrets, std::shared_ptr<DVKeyChainStore> file);

  int findItem(const std::string& service, const std::string& account) override;
  int copyData(const std::string& service, const std::string& account,
               std::optional<std::string>& data) override;
  int addItem(const std::string& service, const std::string& label, const std::string& account,
              const std::string& data) override;
  int updateItem(const std::string& service, const std::string& label, const std::string& account,
                 const std::string& data) override;
  int deleteItems(const std::string& service, const std::optional<std::string>& account) override;

 private:
  std::shared_ptr<DVKeyChainStore> secrets_;
  std::shared_ptr<DVKeyChainStore> file_;
};

// The keychain of this machine: the desktop store over the Secret Service when `secretServiceReachable`,
// else the file store alone (servers, CI, a session without a desktop).
std::shared_ptr<DVKeyChainStore> makeDeviceKeyChainStore(bool secretServiceReachable);

}  // namespace kit
