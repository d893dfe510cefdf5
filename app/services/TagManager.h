#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace app {

// An opened tag-manager container.
struct TagContainer {
  std::string containerId;
  std::string version;
};

// The tag-manager client: a data layer that pushes are merged into, pushes carrying an "event" queued as
// hits, and a dispatch of the queued hits. Main thread.
class TagManager {
 public:
  using ContainerCallback = std::function<void(std::shared_ptr<TagContainer>)>;
  using DispatchCompletion = std::function<void(bool hitsSent)>;

  virtual ~TagManager() = default;
  virtual void setDispatchInterval(double seconds) = 0;
  virtual void setPreviewUrl(const std::string& url) = 0;
  // Opens the container; `available` runs once it is there (on any thread).
  virtual void openContainer(const std::string& containerId, ContainerCallback available) = 0;
  // Merges the pairs into the data layer; a push with "event" becomes a queued hit.
  virtual void push(const nlohmann::json& update) = 0;
  // The data layer's value for the key (null when it has none).
  virtual nlohmann::json get(const std::string& key) const = 0;
  // Sends the queued hits now; the completion says whether any were sent.
  virtual void dispatch(DispatchCompletion completion = {}) = 0;
};

}  // namespace app
