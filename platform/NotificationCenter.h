#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
  std::string name;
  const void* sender = nullptr;
  std::map<std::string, std::any> userInfo;
};

// Named notifications delivered synchronously on the posting thread.
class NotificationCenter {
 public:
  using Token = std::uint64_t;
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& shared();

  // A null sender observes every sender.
  Token addObserver(const std::string& name, const void* sender, Callback callback);
  void removeObserver(Token token);
  void post(const std::string& name, const void* sender = nullptr,
            std::map<std::string, std::any> userInfo = {});

 private:
  struct Entry {
    Token token;
    std::string name;
    const void* sender;
    std::shared_ptr<Callback> callback;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace platform
