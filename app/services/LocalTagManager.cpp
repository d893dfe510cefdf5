#include "app/services/LocalTagManager.h"

#include <nlohmann/json.hpp>

#include "app/services/PingSender.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"
#include "platform/http/HttpClient.h"

namespace app {

using Json = nlohmann::json;

struct LocalTagManager::State {
  Json layer = Json::object();
  Json hits = Json::array();
  double interval = 0;
  std::uint64_t timerGeneration = 0;  // a new interval replaces the running timer
  bool dispatching = false;
  std::string containerId;
  std::string previewUrl;
};

LocalTagManager::LocalTagManager(ServiceConfiguration::TagManager configuration, std::shared_ptr<PingSender> sender,
                                 std::filesystem::path queueFile)
    : configuration_(std::move(configuration)),
      sender_(std::move(sender)),
      queueFile_(std::move(queueFile)),
      state_(std::make_unique<State>()) {
  state_->interval = configuration_.dispatchInterval;
  std::string content;
  if (!queueFile_.empty() && platform::Paths::readFile(queueFile_, content)) {
    const Json saved = platform::parseJson(content);
    if (saved.is_array()) state_->hits = saved;
  }
}

LocalTagManager::~LocalTagManager() = default;

std::shared_ptr<LocalTagManager> LocalTagManager::create(ServiceConfiguration::TagManager configuration,
                                                         std::shared_ptr<PingSender> sender,
                                                         std::filesystem::path queueFile) {
  auto manager = std::make_shared<LocalTagManager>(std::move(configuration), std::move(sender), std::move(queueFile));
  manager->schedule();
  return manager;
}

void LocalTagManager::schedule() {
  if (state_->interval <= 0) return;
  const std::uint64_t generation = ++state_->timerGeneration;
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  platform::MainQueue::shared().postAfter(state_->interval, [weak, generation] {
    auto self = weak.lock();
    if (!self || self->state_->timerGeneration != generation) return;
    self->dispatch();
    self->schedule();
  });
}

void LocalTagManager::setDispatchInterval(double seconds) {
  state_->interval = seconds;
  schedule();
}

void LocalTagManager::setPreviewUrl(const std::string& url) { state_->previewUrl = url; }

void LocalTagManager::openContainer(const std::string& containerId, ContainerCallback available) {
  state_->containerId = containerId;
  auto fallback = std::make_shared<TagContainer>(TagContainer{containerId, "default"});
  if (!sender_ || configuration_.endpoint.host.empty()) {
    if (available) available(fallback);
    return;
  }
  platform::http::HttpRequest request;
  request.url = configuration_.endpoint.url("/gtm/container?id=" +
                                            platform::http::HttpClient::percentEscape(containerId));
  if (!state_->previewUrl.empty()) {
    request.url += "&preview=" + platform::http::HttpClient::percentEscape(state_->previewUrl);
  }
  request.timeoutInterval = 10;
  // A container that cannot be fetched is replaced by the default one, as the client's open type asks.
  sender_->send(std::move(request), [available, fallback](const platform::http::HttpResponse& response) {
    if (!available) return;
    const Json body = platform::parseJson(response.body);
    auto container = fallback;
    if (response.status / 100 == 2 && body.is_object() && body.contains("containerId") &&
        body["containerId"] == fallback->containerId) {
      const auto version = body.find("version");
      container = std::make_shared<TagContainer>(TagContainer{
          fallback->containerId, version != body.end() && version->is_string() ? version->get<std::string>() : ""});
    }
    platform::MainQueue::shared().post([available, container] { available(container); });
  });
}

void LocalTagManager::push(const Json& update) {
  if (!update.is_object()) return;
  for (const auto& [key, value] : update.items()) state_->layer[key] = value;
  if (!update.contains("event")) return;
  state_->hits.push_back(Json{{"event", update["event"]}, {"push", update}, {"dataLayer", state_->layer}});
  save();
}

Json LocalTagManager::get(const std::string& key) const {
  const auto it = state_->layer.find(key);
  return it == state_->layer.end() ? Json() : *it;
}

std::size_t LocalTagManager::queuedHitCount() const { return state_->hits.size(); }

void LocalTagManager::save() const {
  if (queueFile_.empty()) return;
  platform::Paths::ensurePrivateDirectory(queueFile_.parent_path());
  platform::Paths::writeFileAtomically(queueFile_, platform::dumpJson(state_->hits));
}

void LocalTagManager::dispatch(DispatchCompletion completion) {
  const std::size_t count = state_->hits.size();
  if (count == 0 || state_->dispatching || !sender_ || configuration_.endpoint.host.empty()) {
    if (completion) completion(false);
    return;
  }
  state_->dispatching = true;
  platform::http::HttpRequest request;
  request.method = "POST";
  request.url = configuration_.endpoint.url("/gtm/collect");
  request.headers["Content-Type"] = "application/json; charset=utf-8";
  request.body = platform::dumpJson(Json{{"containerId", state_->containerId}, {"hits", state_->hits}});
  request.timeoutInterval = 20;
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  sender_->send(std::move(request), [weak, count, completion](const platform::http::HttpResponse& response) {
    const bool sent = !response.error && response.status / 100 == 2;
    platform::MainQueue::shared().post([weak, count, completion, sent] {
      if (auto self = weak.lock()) {
        self->state_->dispatching = false;
        if (sent) {
          // Hits pushed while the batch was on its way stay queued for the next one.
          auto& hits = self->state_->hits;
          hits.erase(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(std::min(count, hits.size())));
          self->save();
        }
      }
      if (completion) completion(sent);
    });
  });
}

}  // namespace app
