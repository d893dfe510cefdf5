#pragma once

#include <functional>
#include <utility>

#include "platform/NotificationCenter.h"

namespace platform {

// The callbacks one object keeps for one of its own events: the object that sends the event owns the
// list, and whoever follows it keeps the Subscription, which ends when it goes. The same subscriptions
// (and the same rules for ending one during a call) as the notification centre's, without the process-wide
// bus: only those who hold the sender can follow it. N is the event's payload struct (with its kName).
// Delivered synchronously on the calling thread.
template <class N>
class CallbackList {
 public:
  [[nodiscard]] Subscription subscribe(std::function<void(const N&)> callback) {
    return callbacks_.template subscribe<N>(std::move(callback));
  }
  // Calls every callback subscribed before the call.
  void notify(const N& event) { callbacks_.post(event); }

 private:
  NotificationCenter callbacks_;
};

}  // namespace platform
