/*
 * Subscriptions are kept as entries holding an id, a name, a type, an optional sender filter and a
 * shared callback. A Subscription token holds the registry weakly and removes its entry by id.
 * Delivery first copies the matching callbacks under the lock. It then calls each one outside the
 * lock, skipping any whose entry has gone by then, so callbacks may subscribe, unsubscribe or post
 * without blocking on the mutex.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

namespace platform {

namespace detail {

// The subscriptions of one centre. Tokens hold it weakly, so that a token outliving its centre is harmless.
class NotificationRegistry {
 public:
  using Callback = std::function<void(const void*)>;

  std::uint64_t add(const char* name, const std::type_info& type, const void* sender, Callback callback) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 because a token with id 0 counts as inactive.
    const std::uint64_t id = next_++;
    entries_.push_back({id, name, std::type_index(type), sender, std::make_shared<Callback>(std::move(callback))});
    return id;
  }

  void remove(std::uint64_t id) {
    // Being declared before the guard, it is destroyed after the guard releases the lock.
    std::shared_ptr<Callback> removed;  // destroyed outside the lock: it may own a token of this centre
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return;
    removed = std::move(it->callback);
    entries_.erase(it);
  }

  void deliver(const char* name, const std::type_info& type, const void* sender, const void* notification) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> targets;
    {
      std::lock_guard lock(mutex_);
      for (const auto& e : entries_) {
        // Names are compared by text rather than by pointer. A null filter matches every sender,
        // while a post with a null sender reaches only unfiltered subscriptions.
        if (e.name != name || (e.sender != nullptr && e.sender != sender)) continue;
        // One struct per name: a second struct under a taken name is a programming error.
        assert(e.type == std::type_index(type));
        // With asserts compiled out, a mismatched type is skipped instead of being cast to the
        // wrong struct.
        if (e.type == std::type_index(type)) targets.emplace_back(e.id, e.callback);
      }
    }
    for (const auto& [id, callback] : targets) {
      // Subscriptions added during this post are absent from targets and are not called. The held
      // shared_ptr keeps a callback alive even if its entry is removed while it runs.
      if (contains(id)) (*callback)(notification);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    std::type_index type;
    const void* sender;
    std::shared_ptr<Callback> callback;
  };

  bool contains(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t next_ = 1;
};

}  // namespace detail

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The target's own subscription ends before it takes over the other's.
    reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Subscription::reset() {
  // Both fields are cleared first, so the token is inactive even when the registry has already
  // gone.
  const std::uint64_t id = std::exchange(id_, 0);
  auto registry = std::exchange(registry_, {}).lock();
  if (id != 0 && registry) registry->remove(id);
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<detail::NotificationRegistry>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

Subscription NotificationCenter::add(const char* name, const std::type_info& type, const void* sender,
                                     std::function<void(const void*)> callback) {
  return Subscription(registry_, registry_->add(name, type, sender, std::move(callback)));
}

void NotificationCenter::deliver(const char* name, const std::type_info& type, const void* sender,
                                 const void* notification) {
  registry_->deliver(name, type, sender, notification);
}

}  // namespace platform
