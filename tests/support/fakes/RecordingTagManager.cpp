/*
 * Implements the tag-manager fake: pushes are logged as JSON text and merged into a data layer
 * that get() reads, and the open callback is kept until makeContainerAvailable() calls it.
 */
#include "tests/support/fakes/RecordingTagManager.h"

#include <nlohmann/json.hpp>

namespace app {

RecordingTagManager::RecordingTagManager() : layer_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
RecordingTagManager::~RecordingTagManager() = default;

void RecordingTagManager::openContainer(const std::string& containerId, ContainerCallback available) {
  openedContainerId = containerId;
  available_ = std::move(available);
}

void RecordingTagManager::push(const nlohmann::json& update) {
  pushes.push_back(update.dump());
  // Only top-level keys overwrite, with no deep merge: pushing {a:{x:1}} and then {a:{y:2}} leaves
  // a as {y:2}.
  for (const auto& [key, value] : update.items()) (*layer_)[key] = value;
}

nlohmann::json RecordingTagManager::get(const std::string& key) const {
  const auto it = layer_->find(key);
  // A key that was never pushed reads as a null JSON value.
  return it == layer_->end() ? nlohmann::json() : *it;
}

void RecordingTagManager::dispatch(DispatchCompletion completion) {
  ++dispatches;
  if (completion) completion(false);
}

void RecordingTagManager::makeContainerAvailable() {
  if (available_) available_(std::make_shared<TagContainer>(TagContainer{openedContainerId, "fake"}));
}

}  // namespace app
