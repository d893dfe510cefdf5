#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace platform {

namespace detail {
class NotificationRegistry;
}

// One subscription to a notification, ended when the token is destroyed or reset: the holder keeps it in
// a member and never removes it by hand (as kit::Observation does for operations). Move-only. A
// subscription ended during a post is not called for the rest of that post; a callback that ends its
// own subscription finishes. A token that outlives its centre ends nothing.
class Subscription {
 public:
  Subscription() = default;
  ~Subscription() { reset(); }
  Subscription(Subscription&& other) noexcept
      : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  bool isActive() const { return id_ != 0; }
  // Ends the subscription now (nothing when none is active).
  void reset();

 private:
  friend class NotificationCenter;
  Subscription(std::weak_ptr<detail::NotificationRegistry> registry, std::uint64_t id)
      : registry_(std::move(registry)), id_(id) {}

  std::weak_ptr<detail::NotificationRegistry> registry_;
  std::uint64_t id_ = 0;
};

// Named notifications delivered synchronously on the posting thread. A notification is a struct that
// carries its payload and names itself:
//   struct AccountDidLogInOrLogOutNotification { static constexpr const char* kName = "..."; };
// One struct per name. A subscriber gets the struct its subscription names, never an untyped map.
class NotificationCenter {
 public:
  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& shared();

  // Notifications of type N from `sender` (every sender when null), until the token goes.
  template <class N>
  [[nodiscard]] Subscription subscribe(const void* sender, std::function<void(const N&)> callback) {
    return add(N::kName, typeid(N), sender, [f = std::move(callback)](const void* notification) {
      f(*static_cast<const N*>(notification));
    });
  }
  template <class N>
  [[nodiscard]] Subscription subscribe(std::function<void(const N&)> callback) {
    return subscribe<N>(nullptr, std::move(callback));
  }

  // Calls every subscription to N's name from this sender (or any sender) made before the post.
  template <class N>
  void post(const N& notification, const void* sender = nullptr) {
    deliver(N::kName, typeid(N), sender, &notification);
  }

 private:
  Subscription add(const char* name, const std::type_info& type, const void* sender,
                   std::function<void(const void*)> callback);
  void deliver(const char* name, const std::type_info& type, const void* sender, const void* notification);

  std::shared_ptr<detail::NotificationRegistry> registry_;
};

}  // namespace platform
