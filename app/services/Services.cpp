#include "app/services/Services.h"

#include <mutex>

#include "app/services/GTMDataLayer.h"
#include "app/services/HttpPingSender.h"
#include "app/services/LocalTagManager.h"
#include "app/services/PingAnalyticsClient.h"
#include "app/services/PingAttributionClient.h"
#include "app/services/SharedImageLoader.h"
#include "app/services/SharingClient.h"
#include "app/services/TagManager.h"
#include "app/services/TrackerManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/settings/DVSettings.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"

namespace app {
namespace {

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Services>& currentServices() {
  static std::shared_ptr<Services> services;
  return services;
}

}  // namespace

Services::Services(Options options) : options_(std::move(options)) {
  if (!options_.pingSender) {
    options_.pingSender = std::make_shared<HttpPingSender>(platform::http::HttpSession::shared(),
                                                           options_.configuration.connectTo);
  }
  dataLayer_ = std::make_shared<GTMDataLayer>(options_.isPad, options_.appShortVersion);
  const auto& c = options_.configuration;
  if (!options_.tagManager) {
    const auto queueFile = options_.dataDir.empty() ? std::filesystem::path() : options_.dataDir / "TagManagerHits.json";
    options_.tagManager = LocalTagManager::create(c.tagManager, options_.pingSender, queueFile);
  }
  if (!options_.attribution) {
    options_.attribution = std::make_shared<PingAttributionClient>(c.attribution, options_.pingSender);
  }
  if (!options_.analytics) options_.analytics = std::make_shared<PingAnalyticsClient>(c.analytics, options_.pingSender);
  TrackerManager::Dependencies dependencies;
  dependencies.configuration = c;
  dependencies.isPad = options_.isPad;
  dependencies.dataLayer = dataLayer_;
  dependencies.tagManager = options_.tagManager;
  dependencies.pingSender = options_.pingSender;
  dependencies.attribution = options_.attribution;
  dependencies.analytics = options_.analytics;
  dependencies.clock = platform::MainQueue::shared().clock();
  dependencies.language = [] { return kit::DVLocalization::sharedLocalization().appLanguageIsoString(); };
  dependencies.backendBaseUrl = [] { return kit::DVSettings::baseURL(); };
  dependencies.netMetrixLive = [] { return kit::DVSettings::isNetMetrixLive(); };
  tracker_ = std::make_shared<TrackerManager>(std::move(dependencies));

  SharingClient::Dependencies sharing;
  sharing.availability = c.sharing;
  if (!options_.dataDir.empty()) sharing.outboxDir = options_.dataDir / "outbox";
  sharing.text = [](const std::string& key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); };
  std::weak_ptr<TrackerManager> tracker = tracker_;
  sharing.track = [tracker](const std::string& category, const std::string& action) {
    if (auto t = tracker.lock()) t->trackEvent(category, action);
  };
  sharing.loadImage = [](const std::string& url, std::function<void(std::optional<std::string>)> done) {
    loadImageAsPng(url, 3, std::move(done));
  };
  sharing_ = std::make_shared<SharingClient>(std::move(sharing));
}

Services::~Services() = default;

std::shared_ptr<Services> Services::current() {
  std::lock_guard lock(currentMutex());
  return currentServices();
}

void Services::setCurrent(std::shared_ptr<Services> services) {
  std::lock_guard lock(currentMutex());
  currentServices() = std::move(services);
}

}  // namespace app
