#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/ServiceConfiguration.h"
#include "app/services/TagManager.h"

namespace app {

class PingSender;

// The tag-manager client of this system: the container is fetched from the configured host, hits are
// queued in a file (so they survive a restart) and sent as one batch every dispatch interval of the
// main queue's clock, or when dispatch() is called. Main thread.
class LocalTagManager final : public TagManager, public std::enable_shared_from_this<LocalTagManager> {
 public:
  // Loads the hits queued in `queueFile` by an earlier run and starts the dispatch timer.
  static std::shared_ptr<LocalTagManager> create(ServiceConfiguration::TagManager configuration,
                                                 std::shared_ptr<PingSender> sender, std::filesystem::path queueFile);
  ~LocalTagManager() override;

  void setDispatchInterval(double seconds) override;
  void setPreviewUrl(const std::string& url) override;
  void openContainer(const std::string& containerId, ContainerCallback available) override;
  void push(const nlohmann::json& update) override;
  nlohmann::json get(const std::string& key) const override;
  void dispatch(DispatchCompletion completion = {}) override;

  std::size_t queuedHitCount() const;

  struct State;
  LocalTagManager(ServiceConfiguration::TagManager configuration, std::shared_ptr<PingSender> sender,
                  std::filesystem::path queueFile);

 private:
  void schedule();
  void save() const;

  const ServiceConfiguration::TagManager configuration_;
  const std::shared_ptr<PingSender> sender_;
  const std::filesystem::path queueFile_;
  std::unique_ptr<State> state_;
};

}  // namespace app
