#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/AdBannerClient.h"
#include "app/services/AttributionClient.h"
#include "app/services/BackgroundTasks.h"
#include "app/services/CrashReporter.h"
#include "app/services/LaunchServices.h"
#include "app/services/RatePrompt.h"
#include "app/services/Tracker.h"
#include "app/services/UrlCache.h"
#include "app/services/UserTestRecorder.h"

namespace app {

// What the app was opened with.
struct LaunchOptions {
  std::optional<std::string> url;  // the URL that launched the app
};

// The outside services the application delegate configures and calls, each through its interface in
// app/services: the local services in the app, recording fakes in tests. A missing one is skipped.
struct AppServices {
  std::shared_ptr<ABTestingClient> abTesting;
  std::shared_ptr<AttributionClient> attribution;
  std::shared_ptr<RatePrompt> ratePrompt;
  std::shared_ptr<UrlCache> urlCache;
  std::shared_ptr<UserTestRecorder> userTestRecorder;
  std::shared_ptr<ConversionTracker> conversionPing;
  std::shared_ptr<AdBannerClient> adBanner;
  std::shared_ptr<UpdateChecker> updateCheck;
  std::shared_ptr<CrashReporter> crashReporter;
  std::shared_ptr<AppEventsClient> appEvents;
  std::shared_ptr<BackgroundTasks> backgroundTasks;
  std::shared_ptr<Tracker> tracker;
};

}  // namespace app
