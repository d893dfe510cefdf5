#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

class GTMDataLayer;
class TagManager;
struct TagContainer;

// The tag-manager channel's set-up: the client, the opened container (null until the client reports
// it) and the shared data layer. Main thread, except containerAvailable.
class GoogleTagManagerConfig : public std::enable_shared_from_this<GoogleTagManagerConfig> {
 public:
  // Sets the client's dispatch interval, hands it the preview URL (when given) and opens the container;
  // `notifier` runs on the main queue once the container is stored.
  static std::shared_ptr<GoogleTagManagerConfig> create(const std::string& containerId,
                                                        const std::optional<std::string>& previewURL,
                                                        std::function<void()> notifier,
                                                        std::shared_ptr<TagManager> tagManager,
                                                        std::shared_ptr<GTMDataLayer> dataLayer,
                                                        double dispatchInterval);

  const std::shared_ptr<TagManager>& tagManager() const { return tagManager_; }
  const std::shared_ptr<TagContainer>& container() const { return container_; }
  const std::shared_ptr<GTMDataLayer>& gtmDataLayer() const { return dataLayer_; }

  // The client's callback, from any thread: moves to the main queue and stores the container.
  void containerAvailable(std::shared_ptr<TagContainer> container);

  GoogleTagManagerConfig(std::shared_ptr<TagManager> tagManager, std::shared_ptr<GTMDataLayer> dataLayer,
                         std::function<void()> notifier);

 private:
  const std::shared_ptr<TagManager> tagManager_;
  const std::shared_ptr<GTMDataLayer> dataLayer_;
  const std::function<void()> notifier_;
  std::shared_ptr<TagContainer> container_;
};

}  // namespace app
