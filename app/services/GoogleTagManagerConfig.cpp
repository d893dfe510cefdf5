/*
 * At creation it configures the tag-manager client and opens the container. When the client
 * answers, the container is stored on the main queue and the notifier runs. Both callbacks hold
 * the config weakly, so a config released before the answer simply drops the container.
 */
#include "app/services/GoogleTagManagerConfig.h"

#include "app/services/TagManager.h"
#include "platform/MainQueue.h"

namespace app {

GoogleTagManagerConfig::GoogleTagManagerConfig(std::shared_ptr<TagManager> tagManager,
                                               std::shared_ptr<GTMDataLayer> dataLayer, std::function<void()> notifier)
    : tagManager_(std::move(tagManager)), dataLayer_(std::move(dataLayer)), notifier_(std::move(notifier)) {}

std::shared_ptr<GoogleTagManagerConfig> GoogleTagManagerConfig::create(
    const std::string& containerId, const std::optional<std::string>& previewURL, std::function<void()> notifier,
    std::shared_ptr<TagManager> tagManager, std::shared_ptr<GTMDataLayer> dataLayer, double dispatchInterval) {
  auto config = std::make_shared<GoogleTagManagerConfig>(std::move(tagManager), std::move(dataLayer),
                                                         std::move(notifier));
  // Without a client the config comes back as it is: nothing is opened, the container stays null
  // and the notifier never runs.
  if (!config->tagManager_) return config;
  config->tagManager_->setDispatchInterval(dispatchInterval);
  // An empty preview URL counts as none.
  if (previewURL && !previewURL->empty()) config->tagManager_->setPreviewUrl(*previewURL);
  std::weak_ptr<GoogleTagManagerConfig> weak = config;
  config->tagManager_->openContainer(containerId, [weak](std::shared_ptr<TagContainer> container) {
    if (auto self = weak.lock()) self->containerAvailable(std::move(container));
  });
  return config;
}

void GoogleTagManagerConfig::containerAvailable(std::shared_ptr<TagContainer> container) {
  // weak_from_this yields a usable pointer only for an object owned by a shared_ptr, as create
  // makes it. A config built directly through the constructor gets an empty one and never stores
  // its container.
  std::weak_ptr<GoogleTagManagerConfig> weak = weak_from_this();
  platform::MainQueue::shared().post([weak, container = std::move(container)] {
    auto self = weak.lock();
    if (!self) return;
    // Storing on the main queue keeps the write on the same thread as main-thread readers of
    // container().
    self->container_ = container;
    if (self->notifier_) self->notifier_();
  });
}

}  // namespace app
