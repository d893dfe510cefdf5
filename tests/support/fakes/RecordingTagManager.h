#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/TagManager.h"

namespace app {

// Unit-test fake: keeps every push and the merged data layer; the container opens when the test says.
class RecordingTagManager final : public TagManager {
 public:
  RecordingTagManager();
  ~RecordingTagManager() override;

  void setDispatchInterval(double seconds) override { dispatchInterval = seconds; }
  void setPreviewUrl(const std::string& url) override { previewUrl = url; }
  void openContainer(const std::string& containerId, ContainerCallback available) override;
  void push(const nlohmann::json& update) override;
  nlohmann::json get(const std::string& key) const override;
  void dispatch(DispatchCompletion completion = {}) override;

  // Calls the pending open callback with a container.
  void makeContainerAvailable();

  double dispatchInterval = 0;
  std::string previewUrl;
  std::string openedContainerId;
  int dispatches = 0;
  std::vector<std::string> pushes;  // each push as compact JSON text

 private:
  ContainerCallback available_;
  std::unique_ptr<nlohmann::json> layer_;
};

}  // namespace app
