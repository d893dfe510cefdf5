/*
 * Keeps one process-wide map from a storyboard name and identifier pair to a factory that makes a
 * view controller. Registering the same pair again replaces its factory. instantiate calls the
 * factory; when the pair is missing, its factory is empty or it returns null, it logs the pair and
 * returns null.
 */
#include "platform/ui/StoryboardRegistry.h"

#include "platform/Log.h"
#include "platform/ui/ViewController.h"

namespace ui {

StoryboardRegistry& StoryboardRegistry::shared() {
  // A function-local static, built on the first call and shared afterwards.
  static StoryboardRegistry registry;
  return registry;
}

void StoryboardRegistry::registerController(const std::string& storyboard, const std::string& identifier,
                                            Factory factory) {
  // operator[] inserts or overwrites, so the last registration for a pair wins.
  factories_[{storyboard, identifier}] = std::move(factory);
}

bool StoryboardRegistry::contains(const std::string& storyboard, const std::string& identifier) const {
  return factories_.count({storyboard, identifier}) != 0;
}

std::shared_ptr<ViewController> StoryboardRegistry::instantiate(const std::string& storyboard,
                                                                const std::string& identifier) const {
  auto it = factories_.find({storyboard, identifier});
  std::shared_ptr<ViewController> controller;
  // An empty factory is treated like a missing one.
  if (it != factories_.end() && it->second) controller = it->second();
  if (!controller)
    platform::log("StoryboardRegistry: no controller \"" + identifier + "\" in storyboard \"" + storyboard + "\"");
  return controller;
}

}  // namespace ui
