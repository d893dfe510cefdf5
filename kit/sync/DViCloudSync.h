#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/NotificationCenter.h"

namespace kit {

// The device-local stand-in of a cloud key-value store. An "external change" (another device writing)
// is simulated through simulateExternalChange(), which stores the values and posts
// DidChangeExternallyNotification with the store as sender, as the cloud store would.
class DVKeyValueStore {
 public:
  struct DidChangeExternallyNotification {
    static constexpr const char* kName = "DVKeyValueStoreDidChangeExternally";
    std::vector<std::string> changedKeys;
  };

  nlohmann::json objectForKey(const std::string& key) const;  // null when absent
  void setObject(const std::string& key, const nlohmann::json& value);
  void removeObject(const std::string& key);
  // Nothing to exchange locally; counts the calls so the helper's update can be observed.
  bool synchronize();
  int synchronizeCount() const;

  // Writes the values (JSON null removes a key) and posts the change notification on the calling thread.
  void simulateExternalChange(const std::map<std::string, nlohmann::json>& changes);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
  int synchronizeCount_ = 0;
};

// Wraps the key-value store: registered objects are told, through their action, when the store changes
// from outside the device. Nothing in the app uses it.
class DViCloudSync {
 public:
  using Action = std::function<void()>;

  static DViCloudSync& sharedDViCloudSync();

  DViCloudSync();  // owns a new store and observes its external changes
  ~DViCloudSync();
  DViCloudSync(const DViCloudSync&) = delete;
  DViCloudSync& operator=(const DViCloudSync&) = delete;

  DVKeyValueStore& keyStore() { return *keyStore_; }
  void update();  // asks the store to synchronise

  // The object is the key and is held strongly until removeObserver(); a second registration of the
  // same object is ignored (its first action stays). A null object is ignored.
  void addObserver(std::shared_ptr<void> object, Action action);
  void removeObserver(const std::shared_ptr<void>& object);
  std::size_t observerCount() const;

  // Calls every registered action without arguments, in registration order, on the calling thread.
  void ubiquitousKeyValueStoreDidChange(const DVKeyValueStore::DidChangeExternallyNotification& notification);

 private:
  struct StoreObserver {
    std::shared_ptr<void> target;
    Action selector;
  };
  std::unique_ptr<DVKeyValueStore> keyStore_;
  mutable std::mutex mutex_;
  std::vector<StoreObserver> observers_;
  platform::Subscription subscription_;
};

}  // namespace kit
