/*
 * Implements a mutex-guarded local key-value store and a singleton wrapper that turns the store's
 * external-change notifications into calls to registered actions. simulateExternalChange() writes
 * under the store's lock, then posts through the notification centre with the store as sender. The
 * wrapper subscribed to that sender in its constructor and forwards each post to
 * ubiquitousKeyValueStoreDidChange(), which runs a snapshot of the observer list.
 */
#include "kit/sync/DViCloudSync.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kit {

nlohmann::json DVKeyValueStore::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  // Absent keys give JSON null, the same value simulateExternalChange() treats as removal, so a
  // stored null cannot be told apart from a missing key.
  return found == values_.end() ? nlohmann::json(nullptr) : found->second;
}

void DVKeyValueStore::setObject(const std::string& key, const nlohmann::json& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void DVKeyValueStore::removeObject(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

bool DVKeyValueStore::synchronize() {
  std::lock_guard lock(mutex_);
  ++synchronizeCount_;
  return true;
}

int DVKeyValueStore::synchronizeCount() const {
  std::lock_guard lock(mutex_);
  return synchronizeCount_;
}

void DVKeyValueStore::simulateExternalChange(const std::map<std::string, nlohmann::json>& changes) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : changes) {
      if (value.is_null()) {
        values_.erase(key);
      } else {
        values_[key] = value;
      }
    }
  }
  // Posted after the lock is released: delivery is synchronous, and a subscriber reading the store
  // back would otherwise block on the non-recursive mutex. The key list includes removed keys, in
  // map order.
  std::vector<std::string> keys;
  for (const auto& entry : changes) keys.push_back(entry.first);
  platform::NotificationCenter::shared().post(DidChangeExternallyNotification{std::move(keys)}, this);
}

DViCloudSync& DViCloudSync::sharedDViCloudSync() {
  // Created once and never deleted, so the reference stays valid during static destruction; the
  // local static's initialisation is thread-safe.
  static DViCloudSync* const shared = new DViCloudSync();
  return *shared;
}

DViCloudSync::DViCloudSync() : keyStore_(std::make_unique<DVKeyValueStore>()) {
  // Ended before the store goes: the subscription is declared after it.
  subscription_ = platform::NotificationCenter::shared().subscribe<DVKeyValueStore::DidChangeExternallyNotification>(
      keyStore_.get(), [this](const DVKeyValueStore::DidChangeExternallyNotification& notification) {
        ubiquitousKeyValueStoreDidChange(notification);
      });
}

DViCloudSync::~DViCloudSync() = default;

void DViCloudSync::update() { keyStore_->synchronize(); }

void DViCloudSync::addObserver(std::shared_ptr<void> object, Action action) {
  if (!object) return;
  std::lock_guard lock(mutex_);
  const bool known = std::any_of(observers_.begin(), observers_.end(),
                                 [&](const StoreObserver& entry) { return entry.target == object; });
  if (!known) observers_.push_back(StoreObserver{std::move(object), std::move(action)});
}

void DViCloudSync::removeObserver(const std::shared_ptr<void>& object) {
  std::lock_guard lock(mutex_);
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [&](const StoreObserver& entry) { return entry.target == object; }),
                   observers_.end());
}

std::size_t DViCloudSync::observerCount() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

void DViCloudSync::ubiquitousKeyValueStoreDidChange(const DVKeyValueStore::DidChangeExternallyNotification&) {
  std::vector<StoreObserver> observers;
  {
    std::lock_guard lock(mutex_);
    observers = observers_;
  }
  // Outside the lock: an action may add or remove observers.
  for (const auto& observer : observers) {
    if (observer.selector) observer.selector();
  }
}

}  // namespace kit
