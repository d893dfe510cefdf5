/*
 * One process-wide registry maps nib names to factories; loading calls the named factory with the
 * owner.
 */
#include "platform/ui/NibRegistry.h"

#include "platform/Log.h"
#include "platform/ui/View.h"

namespace ui {

NibRegistry& NibRegistry::shared() {
  static NibRegistry registry;
  return registry;
}

// Registering a name again replaces its factory.
void NibRegistry::registerNib(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

std::vector<std::shared_ptr<View>> NibRegistry::load(const std::string& name, void* owner) const {
  auto it = factories_.find(name);
  // An empty factory fails like an unknown name.
  if (it == factories_.end() || !it->second) {
    platform::log("NibRegistry: no nib named \"" + name + "\"");
    return {};
  }
  return it->second(owner);
}

}  // namespace ui
