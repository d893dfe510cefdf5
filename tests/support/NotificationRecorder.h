#pragma once

#include <concepts>
#include <functional>
#include <vector>

#include "platform/NotificationCenter.h"

namespace testsupport {

// Keeps every notification of type N posted on the shared centre while it lives, in order; or, made
// with a sender's subscribe call, every one that sender delivers:
//   NotificationRecorder<N> seen([&](auto callback) { return sender.observeSomething(std::move(callback)); });
template <class N>
class NotificationRecorder {
 public:
  explicit NotificationRecorder(const void* sender = nullptr)
      : subscription_(platform::NotificationCenter::shared().subscribe<N>(
            sender, [this](const N& notification) { posted.push_back(notification); })) {}
  template <class Subscribe>
    requires std::invocable<Subscribe, std::function<void(const N&)>>
  explicit NotificationRecorder(Subscribe subscribe)
      : subscription_(subscribe(std::function<void(const N&)>([this](const N& notification) {
          posted.push_back(notification);
        }))) {}
  NotificationRecorder(const NotificationRecorder&) = delete;
  NotificationRecorder& operator=(const NotificationRecorder&) = delete;

  int count() const { return static_cast<int>(posted.size()); }

  std::vector<N> posted;

 private:
  platform::Subscription subscription_;
};

}  // namespace testsupport
