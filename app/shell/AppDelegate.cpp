/*
 * Runs the app's start-up and life cycle from one injected environment. The launch prepares the
 * data folder and configuration, starts the optional outside services, and builds the screens'
 * environment, the root split view and the tab bar. It then either asks for a language or goes
 * straight to initData, which opens the model context once, reveals the hidden root view and loads
 * the home screen. Failures go through fail, whose flag stops initData. Later life-cycle calls
 * save the current member, dispatch tracker hits inside a background task, clear the URL cache,
 * route URLs and choose orientations.
 */
#include "app/shell/AppDelegate.h"

#include <atomic>

#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/DetailPane.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/HomeScreen.h"
#include "app/shell/Navigator.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/TabBarViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivanoTheme.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// Limits given to the URL cache by configureCacheLimits: 4 MiB in memory and 32 MiB on disk.
constexpr std::size_t kUrlCacheMemory = 4 * 1024 * 1024;
constexpr std::size_t kUrlCacheDisk = 32 * 1024 * 1024;

// Builds a root screen from its optional factory. The fallback runs only when the factory is null
// or returns null, so a placeholder screen is made only then.
std::shared_ptr<ui::ViewController> makeOr(const RootScreens::Factory& factory, const ScreenEnvironmentPtr& env,
                                           std::function<std::shared_ptr<ui::ViewController>()> fallback) {
  if (factory)
    if (auto controller = factory(env)) return controller;
  return fallback();
}

}  // namespace

// State and theme exist from construction, before any launch step reads them.
AppDelegate::AppDelegate(Environment environment)
    : env_(std::move(environment)), state_(std::make_shared<AppState>()), theme_(std::make_shared<KivanoTheme>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::step(const std::string& name) const {
  if (env_.trace) env_.trace(name);
}

// Marks the delegate failed, which makes initData return at once, and keeps the message for
// failure(). It then logs the message and tells the host through onFatalError when one is set.
void AppDelegate::fail(const std::string& error) {
  failed_ = true;
  failure_ = error;
  platform::log("Start-up failed: " + error);
  if (env_.onFatalError) env_.onFatalError(error);
}

bool AppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options) {
  // The data folder and the user defaults come first: the settings and the build-number check read them.
  std::string error;
  // Because of the short-circuit, the configuration is loaded only when the data folder is ready;
  // both steps report through the same error string.
  if (!prepareDataFolder(env_.startUp, error) || !loadConfiguration(env_.startUp, error)) {
    fail(error);
    // The launch call still returns true; the failure reaches the host through onFatalError and
    // failure() instead.
    return true;
  }
  installContext();
  const auto& c = env_.configuration;
  auto& s = env_.services;
  step("abTesting");
  if (s.abTesting) s.abTesting->startWithAPIToken(c.abTestingToken, options.url);
  setupAdjust();
  step("deviceFamily");
  isOS8_ = true;
  // Without a window the device counts as a phone, which later picks the phone conversion label,
  // portrait orientation and no detail column.
  isiPad_ = env_.window && env_.window->device().isPad();
  if (s.ratePrompt) s.ratePrompt->setAppStoreID(c.appStoreId);
  configureCacheLimits();
  registerSettingsInfo();
  // The launch's preferences (the back-end's address, the launch count) are written together when the
  // launch returns, off the main thread where the program gives the defaults a write queue: a write syncs
  // the disk, and the first frame and the home screen's counts would wait for it.
  struct WritePreferencesOnReturn {
    // The destructor runs on every return below, including the failure return after applyBaseUrl.
    ~WritePreferencesOnReturn() { platform::UserDefaults::standard().synchronizeSoon(); }
  } writePreferences;
  if (!applyBaseUrl(env_.startUp, error, false)) {
    fail(error);
    return true;
  }
  setupLookback();
  if (s.conversionPing)
    s.conversionPing->reportWithConversionID(c.conversionId, isiPad_ ? c.conversionLabelPad : c.conversionLabelPhone,
                                             "0", false);
  if (s.adBanner) s.adBanner->setLoggingLevel(4);
  configToSendCrashReport();
  if (s.crashReporter) s.crashReporter->startWithAPIKey(c.crashReporterApiKey);
  deleteOldAppResourceFilesIfNeeded();
  // This is stored before the language step, because initData, reached from it, passes the URL to
  // the tracker set-up.
  launchURL_ = options.url;
  // Builds the root UI, then runs initData unless a language alert is left waiting for a choice.
  launchLanguageSelectionOnStartup();
  configStatusOverlay();
  step("statusBarStyle");
  if (env_.window) env_.window->setStatusBarStyle(ui::StatusBarStyle::LightContent);
  platform::log("Documents Directory: file://" + platform::Paths::dataDir().string() + "/");
  if (s.ratePrompt) {
    s.ratePrompt->setDebug(false);
    s.ratePrompt->appLaunched(true);
  }
  return true;
}

void AppDelegate::setupAdjust() {
  step("setupAdjust");
  // The attribution service is optional; without it this step is only traced.
  if (!env_.services.attribution) return;
  // Environment and log level are the deployment's: a sandbox with verbose logging is for test builds.
  env_.services.attribution->appDidLaunch(
      {env_.configuration.attributionAppToken, env_.configuration.attributionEnvironment,
       env_.configuration.attributionLogLevel});
}

void AppDelegate::configureCacheLimits() {
  step("configureCacheLimits");
  if (env_.services.urlCache) env_.services.urlCache->configure(kUrlCacheMemory, kUrlCacheDisk);
}

void AppDelegate::registerSettingsInfo() {
  step("registerSettingsInfo");
  app::registerSettingsInfo();
}

void AppDelegate::setupLookback() {
  step("setupLookback");
  // Without a recorder, neither the token nor shake-to-record is set.
  if (!env_.services.userTestRecorder) return;
  env_.services.userTestRecorder->setupWithAppToken(env_.configuration.userTestRecorderToken);
  env_.services.userTestRecorder->setShakeToRecord(true);
}

void AppDelegate::configToSendCrashReport() {
  step("configToSendCrashReport");
  // The update checker is configured and started in this order; without one, all four calls are
  // skipped.
  auto& client = env_.services.updateCheck;
  if (!client) return;
  client->configureWithIdentifier(env_.configuration.updateCheckAppId);
  client->setUpdateManagerDisabled(false);
  client->setCrashManagerStatus(0);
  client->startManager();
}

void AppDelegate::deleteOldAppResourceFilesIfNeeded() {
  step("deleteOldAppResourceFiles");
  app::deleteOldAppResourceFilesIfNeeded(false);
}

void AppDelegate::launchApplication() {
  step("launchApplication");
  ScreenEnvironment::Parts parts;
  parts.theme = theme_;
  // Unknown reachability counts as offline as well, so screens treat a status that is not yet
  // known as no connection.
  parts.noInternet = [] {
    const auto status = platform::http::NetworkReachability::shared().status();
    return status == platform::http::NetworkReachabilityStatus::Unknown ||
           status == platform::http::NetworkReachabilityStatus::NotReachable;
  };
  parts.sharing = env_.sharing;
  parts.tracker = env_.screenTracker;
  parts.state = state_;
  parts.idiom = isiPad_ ? Idiom::Pad : Idiom::Phone;
  parts.window = env_.window;
  parts.context = context_;
  parts.configuration = std::make_shared<const LaunchConfiguration>(env_.configuration);
  parts.makeBannerView = env_.makeBannerView;
  // A factory from the host wins; otherwise a bare ScreenEnvironment is made from the same parts.
  screenEnvironment_ = env_.makeScreenEnvironment ? env_.makeScreenEnvironment(std::move(parts))
                                                 : std::make_shared<ScreenEnvironment>(std::move(parts));
  const auto& env = screenEnvironment_;
  // The platform's own screens (photo browser, picker, share sheets) speak the app's language.
  if (auto* application = ui::Application::shared())
    application->setSystemTextLookup(
        [weak = std::weak_ptr<ScreenEnvironment>(env)](const std::string& key) -> std::optional<std::string> {
          // The environment is held weakly, so the application's lookup does not keep it alive.
          // When it is gone, or when text gives the key back unchanged (no translation), the
          // lookup yields nothing and the platform keeps its own text.
          const auto environment = weak.lock();
          if (!environment) return std::nullopt;
          auto text = environment->text(key);
          if (text == key) return std::nullopt;
          return text;
        });
  auto tabs = std::make_shared<TabBarViewController>(env);
  auto stack = [](std::shared_ptr<ui::ViewController> root) {
    return std::make_shared<ui::NavigationController>(std::move(root));
  };
  auto& screens = env_.screens;
  std::weak_ptr<TabBarViewController> weakTabs = tabs;
  // The tabs sit at the TabBarIndex positions 0, 1 and 2, and each tab falls back to a placeholder
  // screen.
  tabs->setViewControllers(
      {stack(makeOr(screens.home, env, [&] { return std::make_shared<EmptyHomeViewController>(env); })),
       stack(makeOr(screens.insertion, env,
                    [&] { return std::make_shared<EmptyScreenViewController>(env, "apps.insertion"); })),
       stack(makeOr(screens.myArea, env,
                    [&] { return std::make_shared<EmptyScreenViewController>(env, "apps.account"); }))});
  // Must be set before homeScreen() below, which reads tabBar_.
  tabBar_ = tabs;
  // Whichever screen is home titles the tabs once its data is there.
  if (auto* home = homeScreen())
    home->setupTabs = [weakTabs] {
      // The tab bar is captured weakly: it owns the home screen that stores this callback, so a
      // strong capture would form a cycle.
      if (auto t = weakTabs.lock()) t->setupTabBars();
    };
  // The member-area root is looked up on each call and is null when the tab bar is gone or has
  // fewer than three tabs.
  env->navigator().setMemberAreaRoot([weakTabs]() -> std::shared_ptr<ui::ViewController> {
    auto t = weakTabs.lock();
    if (!t || t->viewControllers().size() <= TabBarIndexMyArea) return nullptr;
    return t->viewControllers()[TabBarIndexMyArea];
  });
  // Only tabs that are navigation stacks get the themed bar; all three are built as stacks above.
  for (const auto& tab : tabs->viewControllers())
    if (auto* nav = dynamic_cast<ui::NavigationController*>(tab.get()))
      BaseNavigationController::applyAppearance(nav->navigationBar(), env->theme(), isiPad_);
  split_ = std::make_shared<ui::SplitViewController>();
  std::vector<std::shared_ptr<ui::ViewController>> columns{tabs};
  // Only the tablet layout gets a second column, the detail pane.
  if (isiPad_)
    columns.push_back(makeOr(screens.detail, env, [&] { return std::make_shared<EmptyDetailViewController>(env); }));
  split_->setViewControllers(std::move(columns));
  // Without a window the controllers exist, but nothing is attached, shown or hidden.
  if (!env_.window) return;
  env_.window->setRootViewController(split_);
  env_.window->show();
  // Hidden until the data initialisation shows it.
  split_->view()->setHidden(true);
  env_.window->rootView().setBackgroundColor(theme_->backgroundColor());
  env_.window->contentLayer().setBackgroundColor(theme_->backgroundColor());
}

// Always builds the root UI first. It then either shows the language alert, leaving initData to
// the alert's button, or runs initData at once; both paths return true.
bool AppDelegate::launchLanguageSelectionOnStartup() {
  launchApplication();
  step("languageSelection");
  if (!LocalizationHelper::isLanguageSelectionCompleted() && LocalizationHelper::shouldShowLanguageSelector()) {
    std::vector<std::string> titles;
    for (const auto& [code, title] : LocalizationHelper::supportedSettingsLanguages()) titles.push_back(title);
    auto alert = std::make_shared<ui::AlertView>(
        "Choose Language",
        "Unfortunately this app is not available in your device language. Please choose from following options. "
        "Your choice will be saved.",
        "", titles);
    alert->setAccessibilityIdentifier("LanguageAlert");
    // The handler captures `this`, so the weak token turns a click after the delegate is destroyed
    // into a no-op.
    std::weak_ptr<int> alive = alive_;
    alert->onClicked = [this, alive](ui::AlertView&, int index) {
      if (alive.expired()) return;
      // A negative index is past the end as well: French.
      const bool saved = LocalizationHelper::didSelectLanguageAtIndex(static_cast<std::size_t>(index));
      // initData runs whether or not the choice was saved, so the app still starts.
      initData();
      // The alert promised the choice would be saved: one that could not be is said, in that language.
      if (!saved && screenEnvironment_ && env_.window) {
        auto notSaved = std::make_shared<ui::AlertView>("", screenEnvironment_->text("apps.language.notsaved"),
                                                        screenEnvironment_->text("apps.action.ok"),
                                                        std::vector<std::string>{});
        notSaved->setAccessibilityIdentifier("LanguageNotSavedAlert");
        notSaved->show(env_.window);
      }
    };
    alert->show(env_.window);
    step("languageAlert");
  } else {
    initData();
  }
  return true;
}

void AppDelegate::initData() {
  // Once per process, whichever way it is reached.
  if (dataInitialised_ || failed_) return;
  // The flag is set before the client is opened, so a failed opening is never retried.
  dataInitialised_ = true;
  step("initData");
  context_ = apiClient();
  // A failed opening has already gone through fail(): the root view stays hidden and the home
  // screen loads nothing.
  if (!context_) return;
  if (screenEnvironment_) screenEnvironment_->setContext(context_);
  step("language");
  // The chosen language is applied before tracking starts and before the home screen loads its
  // data.
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(LocalizationHelper::currentSettingsLanguage());
  appStartTracking();
  step("showRootView");
  // Reveals the root that launchApplication hid; this is skipped when the view was never loaded,
  // for example without a window.
  if (split_ && split_->isViewLoaded()) split_->view()->setHidden(false);
  if (auto* home = homeScreen()) {
    step("homeInitAllData");
    home->initAllData();
  }
}

std::shared_ptr<velmo::VLContext> AppDelegate::apiClient() {
  // Repeat calls return the same context and leave the client's settings as they are.
  if (context_) return context_;
  step("apiClient");
  std::string error;
  // The client with the app's paging, and the user database at the current schema (rebuilt from the
  // shipped copy when it cannot be migrated).
  auto context = setUpClientAndDatabase(env_.startUp, error);
  if (!context) {
    fail(error);
    return nullptr;
  }
  auto client = context->apiClient();
  // The app's prefetch and page-size constants are applied only to a freshly opened client.
  client->setAdvertDetailIdsToPrefetch(velmo::VLApiClient::kAppAdvertDetailIdsToPrefetch);
  client->setAdvertListPageSize(velmo::VLApiClient::kAppAdvertListPageSize);
  return context;
}

void AppDelegate::appStartTracking() {
  step("appStartTracking");
  if (!env_.services.tracker) return;
  std::weak_ptr<int> alive = alive_;
  // The tag manager reports readiness through this callback; the start screen is tracked only
  // while the delegate is still alive.
  env_.services.tracker->enableGoogleTagManager(true, launchURL_, [this, alive] {
    if (!alive.expired()) trackStartScreen();
  });
}

void AppDelegate::trackStartScreen() {
  auto& tracker = env_.services.tracker;
  // Tracks nothing unless the tag manager is present by the time the callback runs.
  if (!tracker || !tracker->hasTagManager()) return;
  tracker->trackGoogleEvent("app_Interaction_PI-Static", "Startup_Screen",
                            Tracker::Parameters{{"englishScreenName", "startup_screen"},
                                                {"screenCategory", "Standard"},
                                                {"screenType", "Standard"}},
                            nullptr, nullptr);
}

HomeScreen* AppDelegate::homeScreen() const {
  // Returns null when there are no tabs, when the first stack is empty, or when its root is not a
  // HomeScreen.
  if (!tabBar_ || tabBar_->viewControllers().empty()) return nullptr;
  ui::ViewController* first = tabBar_->viewControllers().front().get();
  // A stack's root is the home screen, on every system.
  if (auto* nav = dynamic_cast<ui::NavigationController*>(first))
    first = nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
  return dynamic_cast<HomeScreen*>(first);
}

void AppDelegate::configStatusOverlay() {
  step("configStatusOverlay");
  if (!env_.window) return;
  auto& overlay = env_.window->statusOverlay();
  overlay.setBackgroundColor(ui::Color::black());
  overlay.setForegroundColor(ui::Color::white());
  overlay.setFont(theme_->boldFont14());
}

namespace {

// One run of the background dispatch. Its flags are read on the tracker's thread.
struct BackgroundDispatch {
  std::weak_ptr<Tracker> tracker;
  std::weak_ptr<BackgroundTasks> tasks;
  std::atomic<BackgroundTasks::TaskId> task{BackgroundTasks::kInvalidTask};
  // Cleared by the expiration handler; a good dispatch chains another only while this is set.
  std::atomic<bool> okToWait{true};
  // Becomes true on the first good dispatch and stays true; this is what done receives.
  std::atomic<bool> sent{false};
  std::atomic<bool> ended{false};
  std::function<void(bool)> done;

  // Ends the task and reports, once, whichever comes first: the last dispatch or the expiration.
  static void finish(const std::shared_ptr<BackgroundDispatch>& run) {
    // exchange returns the previous value, so only the first caller gets past this line.
    if (run->ended.exchange(true)) return;
    if (auto tasks = run->tasks.lock()) tasks->end(run->task.load());
    if (run->done) run->done(run->sent.load());
  }

  static void dispatch(const std::shared_ptr<BackgroundDispatch>& run) {
    auto tracker = run->tracker.lock();
    // With the tracker gone, the run ends at once and reports whatever was sent so far.
    if (!tracker) return finish(run);
    tracker->dispatch([run](int result) {
      if (result == Tracker::kDispatchGood) run->sent = true;
      // For example, the results good, good, other mean three dispatches and done(true), while a
      // first result that is not good means one dispatch and done(false).
      if (result == Tracker::kDispatchGood && run->okToWait && !run->ended) return dispatch(run);
      finish(run);
    });
  }
};

}  // namespace

void AppDelegate::sendHitsInBackground(std::function<void(bool sent)> done) {
  auto& tracker = env_.services.tracker;
  auto& tasks = env_.services.backgroundTasks;
  // Reports false at once when there is no tracker, no tag manager or no background-task service.
  if (!tracker || !tracker->hasTagManager() || !tasks) {
    if (done) done(false);
    return;
  }
  // Each call has its own flags and handler: a second request leaves the first one's alone.
  auto run = std::make_shared<BackgroundDispatch>();
  run->tracker = tracker;
  run->tasks = tasks;
  run->done = std::move(done);
  std::weak_ptr<BackgroundDispatch> weak = run;
  // The expiration handler holds the run weakly; the dispatch chain's captures keep it alive while
  // a dispatch is pending.
  const auto task = tasks->begin([weak] {
    auto r = weak.lock();
    if (!r) return;
    r->okToWait = false;
    // Time is up: the task ends now, not when a running dispatch happens to return.
    BackgroundDispatch::finish(r);
  });
  // When no task could be begun, nothing is dispatched and done gets false.
  if (task == BackgroundTasks::kInvalidTask) {
    if (run->done) run->done(false);
    return;
  }
  run->task = task;
  BackgroundDispatch::dispatch(run);
}

void AppDelegate::applicationDidEnterBackground() {
  // The current member is saved before the hits are dispatched; without a context nothing is
  // saved.
  if (context_)
    if (auto member = context_->currentMember()) member->save();
  sendHitsInBackground();
}

void AppDelegate::performFetchWithCompletionHandler(std::function<void(BackgroundFetchResult)> completion) {
  // Reported once the dispatch is over, by what it did.
  sendHitsInBackground([completion = std::move(completion)](bool sent) {
    if (completion) completion(sent ? BackgroundFetchResult::NewData : BackgroundFetchResult::NoData);
  });
}

void AppDelegate::applicationWillEnterForeground() {
  if (env_.services.ratePrompt) env_.services.ratePrompt->appEnteredForeground(true);
}

void AppDelegate::applicationDidBecomeActive() {
  // The system has posted its own did-become-active notification; posting it again would run every
  // observer twice.
  if (!env_.services.appEvents) return;
  // The app id is set again before each activation.
  env_.services.appEvents->setDefaultAppID(env_.configuration.facebookAppId);
  env_.services.appEvents->activateApp();
}

void AppDelegate::applicationWillResignActive() {
  platform::NotificationCenter::shared().post(ui::Application::WillResignActiveNotification{});
}

void AppDelegate::applicationWillTerminate() {
  platform::NotificationCenter::shared().post(ui::Application::WillTerminateNotification{});
  // The notification is posted first, then the current member is saved.
  if (context_)
    if (auto member = context_->currentMember()) member->save();
}

void AppDelegate::applicationDidReceiveMemoryWarning() {
  // As above: the system's memory-warning notification is not posted a second time.
  freeUpMemory();
}

void AppDelegate::freeUpMemory() {
  if (env_.services.urlCache) env_.services.urlCache->removeAllCachedResponses();
}

bool AppDelegate::openURL(const std::string& url) {
  auto& s = env_.services;
  if (s.attribution) s.attribution->appWillOpenUrl(url);
  const auto& c = env_.configuration;
  // For example, with the app id 123 the marker is "fb123". A URL containing it, or the
  // A/B-testing marker, is not treated as a campaign link.
  const std::string facebookMarker = "fb" + c.facebookAppId;
  const std::string abTestingMarker = "optly" + c.abTestingProjectId();
  const bool marked = url.find(facebookMarker) != std::string::npos || url.find(abTestingMarker) != std::string::npos;
  // Empty and marked URLs skip the campaign set-up, but all URLs are still routed below.
  if (!url.empty() && !marked && s.tracker) s.tracker->setupGoogleCampaign(url);
  // The A/B-testing client gets the first claim; the tag manager's preview handling answers only
  // for URLs the client did not take.
  if (s.abTesting && s.abTesting->handleUrl(url)) return true;
  if (s.tracker && s.tracker->hasTagManager()) return s.tracker->handlePreviewURL(url);
  return false;
}

int AppDelegate::supportedInterfaceOrientations() {
  // A rotation request is used once: the first query after it allows every orientation and clears
  // it. Later queries give landscape on the tablet and portrait on the phone.
  if (state_->shouldRotate()) {
    state_->setShouldRotate(false);
    return OrientationMaskAll;
  }
  return isiPad_ ? OrientationMaskLandscape : OrientationMaskPortrait;
}

}  // namespace app
