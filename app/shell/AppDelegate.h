#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppServices.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/shell/RootScreens.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/startup/StartUp.h"

namespace ui {
class SplitViewController;
class View;
class ViewController;
class Window;
class NavigationBar;
}  // namespace ui

namespace velmo {
class VLAdvertDetail;
class VLContext;
}  // namespace velmo

namespace app {

class AdtechBannerView;
class AppState;
class DetailPane;
class HomeScreen;
class ScreenEnvironment;
class SharingClient;
class TabBarViewController;
class TrackerManager;

// The tabs of the main tab bar.
enum TabBarIndex { TabBarIndexSearch = 0, TabBarIndexInsertion = 1, TabBarIndexMyArea = 2 };

// The platform's orientation masks.
enum InterfaceOrientationMask { OrientationMaskPortrait = 2, OrientationMaskLandscape = 24, OrientationMaskAll = 30 };

// The platform's background-fetch results.
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// The application delegate and the holder of app-wide state: runs the launch (outside services, settings,
// stale database copies, root split view and tab bar, the language choice, the data initialisation once
// per process), answers the life-cycle calls, routes URLs and answers orientation queries. It builds the
// one environment every screen is made with; screens never reach the delegate itself. Main thread,
// except where a comment says otherwise.
class AppDelegate {
 public:
  struct Environment {
    ui::Window* window = nullptr;
    AppServices services;
    LaunchConfiguration configuration;
    StartUpOptions startUp;  // data folder, base URL, configuration file, log file
    RootScreens screens;
    // What the screens track through (null: no tracking).
    std::shared_ptr<TrackerManager> screenTracker;
    // Makes the screens' environment from its parts (the screens' library gives the one factory);
    // null: a bare environment, for tests of the shell.
    std::function<std::shared_ptr<ScreenEnvironment>(ScreenEnvironment::Parts)> makeScreenEnvironment;
    // What the screens share through (required: the screens' environment is made with it).
    std::shared_ptr<SharingClient> sharing;
    // The banner slots of the screens (null: no banners).
    std::function<std::shared_ptr<AdtechBannerView>(double width)> makeBannerView;
    // Told each step of the launch and of the data initialisation by name (tests follow the order).
    std::function<void(const std::string& step)> trace;
    // The data initialisation failed (no usable database, no configuration): the app cannot go on.
    std::function<void(const std::string& error)> onFatalError;
  };

  explicit AppDelegate(Environment environment);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Application-delegate calls.
  bool didFinishLaunchingWithOptions(const LaunchOptions& options);
  // Each posts the platform's notification of the same name (ui::Application), without a sender.
  void applicationWillResignActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // The completion reports after the dispatch, by what it did.
  void performFetchWithCompletionHandler(std::function<void(BackgroundFetchResult)> completion);
  void applicationDidBecomeActive();
  void applicationWillTerminate();
  void applicationDidReceiveMemoryWarning();
  bool openURL(const std::string& url);
  int supportedInterfaceOrientations();

  // Own operations.
  void launchApplication();
  bool launchLanguageSelectionOnStartup();
  void initData();
  std::shared_ptr<velmo::VLContext> apiClient();
  void appStartTracking();
  void trackStartScreen();
  void setupAdjust();
  void configureCacheLimits();
  void registerSettingsInfo();
  void setupLookback();
  void configToSendCrashReport();
  void deleteOldAppResourceFilesIfNeeded();
  void configStatusOverlay();
  // Dispatches pending tag-manager hits inside a background task while each dispatch sends hits and time
  // is left; done (on the thread of the last dispatch) says whether any hits were sent.
  void sendHitsInBackground(std::function<void(bool sent)> done = {});
  void freeUpMemory();

  // The home screen: the root of the first tab (always the stack's root when the tab is a stack).
  HomeScreen* homeScreen() const;

  // App-wide state.
  ui::Window* window() const { return env_.window; }
  const AppServices& services() const { return env_.services; }
  const LaunchConfiguration& configuration() const { return env_.configuration; }
  bool isOS8() const { return isOS8_; }
  bool isiPad() const { return isiPad_; }
  const std::shared_ptr<ui::SplitViewController>& splitViewController() const { return split_; }
  const std::shared_ptr<TabBarViewController>& tabBarViewController() const { return tabBar_; }
  // The state screens pass to one another, and the environment every screen is made with (made by the
  // launch, before the root screens).
  AppState& state() const { return *state_; }
  const std::shared_ptr<ScreenEnvironment>& screenEnvironment() const { return screenEnvironment_; }
  const std::optional<std::string>& appLaunchOptionsURL() const { return launchURL_; }
  // The model layer's root once the data initialisation ran; null before.
  const std::shared_ptr<velmo::VLContext>& context() const { return context_; }
  bool isDataInitialised() const { return dataInitialised_; }
  // Why the launch or the data initialisation failed; empty while nothing failed.
  const std::string& failure() const { return failure_; }

 private:
  void step(const std::string& name) const;
  void fail(const std::string& error);

  Environment env_;
  bool isOS8_ = false;
  bool isiPad_ = false;
  std::shared_ptr<ui::SplitViewController> split_;
  std::shared_ptr<TabBarViewController> tabBar_;
  std::optional<std::string> launchURL_;
  std::shared_ptr<AppState> state_;
  // The app's one theme, handed to its screens through their environment.
  std::shared_ptr<ApplicationThemeDelegate> theme_;
  std::shared_ptr<ScreenEnvironment> screenEnvironment_;
  std::shared_ptr<velmo::VLContext> context_;
  bool dataInitialised_ = false;
  bool failed_ = false;
  std::string failure_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // callbacks check it after the delegate is gone
};

}  // namespace app
