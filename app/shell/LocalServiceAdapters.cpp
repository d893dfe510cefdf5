/*
 * Builds the shell's AppServices bundle from small adapters, each holding the same shared Services
 * object and forwarding shell calls to one of its local services. Ids, tokens and keys passed by
 * the shell are ignored. The local services take their settings from the Services configuration
 * instead, or, for the user-test recorder and the conversion labels, the adapters read them from
 * it. A few calls are deliberately empty, and the update-check adapter keeps the only state, a
 * disabled flag. The URL cache and background tasks pass through unchanged.
 */
#include "app/shell/LocalServiceAdapters.h"

#include <nlohmann/json.hpp>

#include "app/services/CrashReporter.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/LaunchServices.h"
#include "app/services/RatePrompt.h"
#include "app/services/AttributionClient.h"
#include "app/services/Services.h"
#include "app/services/TagManager.h"
#include "app/services/TrackerManager.h"
#include "app/services/UserTestRecorder.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"

namespace app {
namespace {

using ServicesPtr = std::shared_ptr<Services>;

class ABTestingAdapter final : public ShellABTestingClient {
 public:
  explicit ABTestingAdapter(ServicesPtr s) : s_(std::move(s)) {}
  // The token argument is dropped, and the A/B client starts from the launch options' URL.
  void startWithAPIToken(const std::string&, const LaunchOptions& options) override { s_->abTesting()->start(options.url); }
  // Reports whether the A/B client consumed the URL, so the caller can offer it elsewhere
  // otherwise.
  bool handleOpenURL(const std::string& url) override { return s_->abTesting()->handleUrl(url); }

 private:
  ServicesPtr s_;
};

class AttributionAdapter final : public ShellAttributionClient {
 public:
  explicit AttributionAdapter(ServicesPtr s) : s_(std::move(s)) {}
  // The attribution config is ignored, and each launch records one session.
  void appDidLaunch(const AttributionConfig&) override { s_->attribution()->trackSession(); }
  // The opened URL's campaign hit is the tracker's; the local attribution client has no deep links.
  void appWillOpenUrl(const std::string&) override {}

 private:
  ServicesPtr s_;
};

class RatePromptAdapter final : public ShellRatePrompt {
 public:
  explicit RatePromptAdapter(ServicesPtr s) : s_(std::move(s)) {}
  // The rating page comes from the configuration's rating URL.
  void setAppStoreID(const std::string&) override {}
  // The debug flag is passed through as given to the local rate prompt.
  void setDebug(bool debug) override { s_->ratePrompt()->setDebug(debug); }
  void appLaunched(bool canPrompt) override { s_->ratePrompt()->appLaunched(canPrompt); }
  void appEnteredForeground(bool canPrompt) override { s_->ratePrompt()->appEnteredForeground(canPrompt); }

 private:
  ServicesPtr s_;
};

class UserTestRecorderAdapter final : public ShellUserTestRecorder {
 public:
  explicit UserTestRecorderAdapter(ServicesPtr s) : s_(std::move(s)) {}
  void setupWithAppToken(const std::string&) override {
    // The token comes from the configuration's userTest key, not from the argument.
    s_->userTestRecorder()->setupWithToken(s_->configuration().userTest.key);
  }
  // The shake toggle maps to enabling recording by shortcut.
  void setShakeToRecord(bool enabled) override { s_->userTestRecorder()->setEnabledByShortcut(enabled); }

 private:
  ServicesPtr s_;
};

class ConversionPingAdapter final : public ConversionPing {
 public:
  explicit ConversionPingAdapter(ServicesPtr s) : s_(std::move(s)) {}
  void reportWithConversionID(const std::string&, const std::string&, const std::string& value,
                              bool repeatable) override {
    const auto& c = s_->configuration();
    // The conversion id and label arguments are ignored. The label is chosen by device, the pad
    // label on a tablet and the phone label otherwise, and the value and repeat flag pass through.
    s_->conversion()->reportConversion(s_->isPad() ? c.conversionLabelPad : c.conversionLabelPhone, value, repeatable);
  }

 private:
  ServicesPtr s_;
};

// The local banner client has no logging of its own to tune.
class AdBannerAdapter final : public ShellAdBannerClient {
 public:
  // Holds no Services pointer, since every call it receives is a no-op.
  void setLoggingLevel(int) override {}
};

class UpdateCheckAdapter final : public UpdateCheckClient {
 public:
  explicit UpdateCheckAdapter(ServicesPtr s) : s_(std::move(s)) {}
  // The identifier is unused, because the update checker carries its own app id from the
  // configuration.
  void configureWithIdentifier(const std::string&) override {}
  // The flag is read only in startManager, so it must be set before that call to take effect.
  void setUpdateManagerDisabled(bool disabled) override { disabled_ = disabled; }
  // Crashes are the crash reporter's.
  void setCrashManagerStatus(int) override {}
  void startManager() override {
    if (disabled_) return;
    // The installed short version is compared, and the callback logs only when a newer version
    // string comes back, with nullopt meaning none.
    s_->updateChecker()->checkForUpdate(platform::BundleInfo::shortVersion(), [](std::optional<std::string> newer) {
      if (newer) platform::log("An update is available: " + *newer);
    });
  }

 private:
  ServicesPtr s_;
  bool disabled_ = false;
};

class CrashReporterAdapter final : public ShellCrashReporter {
 public:
  explicit CrashReporterAdapter(ServicesPtr s) : s_(std::move(s)) {}
  // An earlier run's reports go out before this run's handler is in.
  void startWithAPIKey(const std::string&) override {
    // Posting first sends the previous run's reports before install() replaces the handler for
    // this run.
    s_->crashReporter()->postPendingReports();
    s_->crashReporter()->install();
  }

 private:
  ServicesPtr s_;
};

class AppEventsAdapter final : public ShellAppEventsClient {
 public:
  explicit AppEventsAdapter(ServicesPtr s) : s_(std::move(s)) {}
  void setDefaultAppID(const std::string&) override {}
  // The default app id is ignored, and only activation is forwarded.
  void activateApp() override { s_->appEvents()->activateApp(); }

 private:
  ServicesPtr s_;
};

class TrackerAdapter final : public ShellTracker {
 public:
  explicit TrackerAdapter(ServicesPtr s) : s_(std::move(s)) {}
  void googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                              std::function<void()> onContainerAvailable) override {
    s_->tracker()->enableGoogleTagManager(enable, previewURL, std::move(onContainerAvailable));
  }
  // A tag manager is reported as present exactly when the tracker's config holds a tag-manager
  // configuration.
  bool hasTagManager() const override { return s_->tracker()->config().googleTagManagerConfig != nullptr; }
  void dispatch(DispatchHandler handler) override {
    std::shared_ptr<TagManager> tagManager;
    if (const auto& gtm = s_->tracker()->config().googleTagManagerConfig) tagManager = gtm->tagManager();
    // With no configuration or no tag manager the handler gets 0 at once, and a null handler is
    // allowed throughout.
    if (!tagManager) {
      if (handler) handler(0);
      return;
    }
    tagManager->dispatch([handler = std::move(handler)](bool hitsSent) {
      // The result is mapped to kDispatchGood when hits were sent and 0 otherwise, and the handler
      // is moved into the callback so it outlives this call.
      if (handler) handler(hitsSent ? kDispatchGood : 0);
    });
  }
  // The local tag manager takes a preview URL only when it is enabled (the launch URL); a later one is
  // not its to take.
  bool handlePreviewURL(const std::string&) override { return false; }
  void trackGoogleEvent(const std::string& category, const std::string& action,
                        const std::map<std::string, std::string>& parameters) override {
    // The call adds no extra arguments and passes null for the tracker's last two parameters.
    s_->tracker()->trackGoogleEvent(category, action, parameters, nullptr, nullptr);
  }
  void setupGoogleCampaign(const std::string& url) override { s_->tracker()->setupGoogleCampaign(url); }
  void putParametersIntoDataLayer(const std::map<std::string, std::string>& parameters) override {
    // The string map converts to a flat JSON object of string values for the data layer.
    s_->tracker()->gtmPutParametersIntoDataLayers(nlohmann::json(parameters));
  }
  void trackScreenView() override { s_->tracker()->trackScreenView(); }

 private:
  ServicesPtr s_;
};

}  // namespace

// Each adapter shares ownership of `services`, so that object lives as long as any of them does.
AppServices makeLocalAppServices(std::shared_ptr<Services> services, std::shared_ptr<UrlCache> urlCache,
                                 std::shared_ptr<BackgroundTasks> backgroundTasks) {
  AppServices s;
  s.abTesting = std::make_shared<ABTestingAdapter>(services);
  s.attribution = std::make_shared<AttributionAdapter>(services);
  s.ratePrompt = std::make_shared<RatePromptAdapter>(services);
  s.urlCache = std::move(urlCache);
  s.userTestRecorder = std::make_shared<UserTestRecorderAdapter>(services);
  s.conversionPing = std::make_shared<ConversionPingAdapter>(services);
  s.adBanner = std::make_shared<AdBannerAdapter>();
  s.updateCheck = std::make_shared<UpdateCheckAdapter>(services);
  s.crashReporter = std::make_shared<CrashReporterAdapter>(services);
  s.appEvents = std::make_shared<AppEventsAdapter>(services);
  s.backgroundTasks = std::move(backgroundTasks);
  s.tracker = std::make_shared<TrackerAdapter>(services);
  return s;
}

}  // namespace app
