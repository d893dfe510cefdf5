/*
 * Keeps a map from (storyboard, identifier) pairs to screen factories. Screens are registered
 * through add and built by instantiate, which runs the stored factory with the caller's
 * environment; both run on the main thread.
 */
#include "app/shell/ScreenRegistry.h"

#include "platform/Log.h"
#include "platform/ThreadCheck.h"

namespace app {

void ScreenRegistry::add(const std::string& storyboard, const std::string& identifier, Factory factory) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A second add for the same pair replaces the earlier factory rather than keeping both.
  factories_[{storyboard, identifier}] = std::move(factory);
}

bool ScreenRegistry::contains(const std::string& storyboard, const std::string& identifier) const {
  return factories_.count({storyboard, identifier}) > 0;
}

std::shared_ptr<ui::ViewController> ScreenRegistry::instantiate(const std::string& storyboard,
                                                                const std::string& identifier,
                                                                const std::shared_ptr<ScreenEnvironment>& env) const {
  KIVANO_ASSERT_MAIN_THREAD();
  auto it = factories_.find({storyboard, identifier});
  if (it == factories_.end()) {
    // An unknown pair only logs and yields null, so every caller must handle a null screen.
    platform::log("No screen \"" + identifier + "\" in storyboard \"" + storyboard + "\"");
    return nullptr;
  }
  return it->second(env);
}

std::vector<std::pair<std::string, std::string>> ScreenRegistry::identifiers() const {
  std::vector<std::pair<std::string, std::string>> out;
  // The map orders keys by storyboard and then identifier, so the returned list comes out sorted
  // that way.
  for (const auto& [key, factory] : factories_) out.push_back(key);
  return out;
}

}  // namespace app
