#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kit {

// Status codes of keychain calls (the values the platform keychain uses).
inline constexpr int kDVKeyChainStatusSuccess = 0;
inline constexpr int kDVKeyChainStatusIOError = -36;             // the store file could not be written
inline constexpr int kDVKeyChainStatusDuplicateItem = -25299;
inline constexpr int kDVKeyChainStatusItemNotFound = -25300;
inline constexpr int kDVKeyChainStatusDecodeError = -26275;      // the store file is unreadable

// The generic-password items the keychain utilities work on. Implementations are thread-safe.
// Tests install their own store to inject failures (DVKeyChainUtils::setStore).
class DVKeyChainStore {
 public:
  virtual ~DVKeyChainStore() = default;

  // 0 when an item (service, account) exists, kDVKeyChainStatusItemNotFound when not, else a failure.
  virtual int findItem(const std::string& service, const std::string& account) = 0;
  // Reads the item's data. An item without readable data answers 0 and leaves `data` empty.
  virtual int copyData(const std::string& service, const std::string& account,
                       std::optional<std::string>& data) = 0;
  // Adds a new item; kDVKeyChainStatusDuplicateItem when (service, account) exists.
  virtual int addItem(const std::string& service, const std::string& label, const std::string& account,
                      const std::string& data) = 0;
  // Replaces the data of the item found by service, label and account.
  virtual int updateItem(const std::string& service, const std::string& label, const std::string& account,
                         const std::string& data) = 0;
  // Deletes the items of the service (of one account, or all of them when `account` is empty);
  // kDVKeyChainStatusItemNotFound when nothing matched.
  virtual int deleteItems(const std::string& service, const std::optional<std::string>& account) = 0;
};

// The keychain in one JSON file, "keychain.json" in the private folder "Keychain" of the data folder
// (folder 0700, file 0600), rewritten atomically on every change: the whole keychain where no Secret
// Service runs, else the device id's. The folder is resolved at every call, so a change of the data
// folder takes effect at once.
class DVFileKeyChainStore final : public DVKeyChainStore {
 public:
  DVFileKeyChainStore() = default;
  // A store on a fixed file (tests, tools).
  explicit DVFileKeyChainStore(std::filesystem::path file);

  std::filesystem::path file() const;

  int findItem(const std::string& service, const std::string& account) override;
  int copyData(const std::string& service, const std::string& account,
               std::optional<std::string>& data) override;
  int addItem(const std::string& service, const std::string& label, const std::string& account,
              const std::string& data) override;
  int updateItem(const std::string& service, const std::string& label, const std::string& account,
                 const std::string& data) override;
  int deleteItems(const std::string& service, const std::optional<std::string>& account) override;

 private:
  std::optional<std::filesystem::path> fixedFile_;
};

}  // namespace kit
