#include "platform/NotificationCenter.h"

#include <algorithm>
#include <memory>

namespace platform {

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* sender,
                                                          Callback callback) {
  std::lock_guard lock(mutex_);
  Token token = next_++;
  entries_.push_back({token, name, sender, std::make_shared<Callback>(std::move(callback))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, const void* sender,
                              std::map<std::string, std::any> userInfo) {
  Notification note{name, sender, std::move(userInfo)};
  std::vector<std::pair<Token, std::shared_ptr<Callback>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.name == name && (e.sender == nullptr || e.sender == sender))
        targets.emplace_back(e.token, e.callback);
    }
  }
  for (auto& [token, callback] : targets) {
    // An observer removed by an earlier callback of this post is not called.
    bool stillThere;
    {
      std::lock_guard lock(mutex_);
      stillThere =
          std::any_of(entries_.begin(), entries_.end(), [t = token](const Entry& e) { return e.token == t; });
    }
    if (stillThere) (*callback)(note);
  }
}

}  // namespace platform
