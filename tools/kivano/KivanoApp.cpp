#include "tools/kivano/KivanoApp.h"

#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/services/AdtechBannerViewMaker.h"
#include "app/services/LocalAdBannerClient.h"
#include "app/services/LocalBackgroundTasks.h"
#include "app/services/LocalRatePrompt.h"
#include "app/services/LocalUrlCache.h"
#include "app/services/LocalUserTestRecorder.h"
#include "app/services/ServiceConfiguration.h"
#include "app/services/Services.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppDelegate.h"
#include "app/startup/StartUp.h"
#include "app/toolbox/Helper.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/Window.h"
#include "tools/standin/BackendStandin.h"

namespace kivano {
namespace {

// The endpoints of `c`, changeable or not as `c` is.
template <typename Configuration>
auto endpointsOf(Configuration& c) {
  return std::vector{&c.tagManager.endpoint,     &c.analytics.endpoint,  &c.attribution.endpoint,
                     &c.ads.endpoint,            &c.crashReporting.endpoint, &c.abTesting.endpoint,
                     &c.conversion.endpoint,     &c.appEvents.endpoint,  &c.updateCheck.endpoint,
                     &c.userTest.endpoint};
}

// The embedded stand-in speaks plain HTTP: routed to it, the pings take its scheme (real hosts keep the
// configured one, as nothing is routed then).
void useSchemeOfStandin(app::ServiceConfiguration& c, const std::string& scheme) {
  for (auto* endpoint : endpointsOf(c)) endpoint->scheme = scheme;
  c.netMetrix.scheme = scheme;
  c.pixel.scheme = scheme;
}

// The services' hosts without port: pictures they name (the ad banner's) are fetched from the stand-in
// that answers for them, as their pings are.
std::vector<std::string> serviceHosts(const app::ServiceConfiguration& c) {
  std::vector<std::string> hosts;
  for (const auto* endpoint : endpointsOf(c)) {
    const std::string host = endpoint->host.substr(0, endpoint->host.find(':'));
    if (!host.empty()) hosts.push_back(host);
  }
  return hosts;
}

// The shell's services are the local ones of `services`, plus the URL cache and the background time.
app::AppServices localServices(const app::Services& services) {
  app::AppServices s;
  s.abTesting = services.abTesting();
  s.attribution = services.attribution();
  s.ratePrompt = services.ratePrompt();
  s.urlCache = std::make_shared<app::LocalUrlCache>();
  s.userTestRecorder = services.userTestRecorder();
  s.conversionPing = services.conversion();
  s.adBanner = services.adBannerClient();
  s.updateCheck = services.updateChecker();
  s.crashReporter = services.crashReporter();
  s.appEvents = services.appEvents();
  s.backgroundTasks = std::make_shared<app::LocalBackgroundTasks>();
  s.tracker = services.tracker();
  return s;
}

}  // namespace

KivanoApp::KivanoApp(Options options) : options_(std::move(options)) {}

KivanoApp::~KivanoApp() {
  delegate_.reset();
  if (services_ && app::Services::current() == services_) app::Services::setCurrent(nullptr);
  services_.reset();
  // What the app asked to be written is on disk before the program goes on without it.
  if (launching_) platform::UserDefaults::standard().setWriteQueue(nullptr);
  if (standin_) standin_->stop();
}

bool KivanoApp::launch(ui::Window& window, std::string& error) {
  const std::filesystem::path configFile =
      options_.configFile.empty() ? kit::DVConfiguration::defaultPath() : std::filesystem::path(options_.configFile);
  auto configuration = app::LaunchConfiguration::load(configFile);
  if (!configuration) {
    error = "cannot read the configuration " + configFile.string();
    return false;
  }
  // Set at once: what the launch creates before the start-up proper (the picture loader's cache folder, say)
  // belongs in the data folder given too.
  if (!options_.dataDir.empty()) platform::Paths::setDataDir(options_.dataDir);
  // The preferences written without waiting on them (the launch's count and settings, the rate prompt's
  // answers) go to disk on the background queue: the main thread never syncs the disk for them.
  platform::UserDefaults::standard().setWriteQueue(&platform::SerialQueue::background());
  launching_ = true;
  const std::filesystem::path dataDir = platform::Paths::dataDir();
  baseUrl_ = options_.baseUrl;
  backEnd_ = "back-end " + baseUrl_;
  if (baseUrl_.empty()) {
    if (const auto chosen = app::chosenBaseUrl(dataDir)) {
      baseUrl_ = *chosen;
      backEnd_ = "back-end " + baseUrl_ + " (chosen before for this data folder)";
    }
  }
  if (!options_.standinLog.empty() && !baseUrl_.empty()) {
    error = "--standin-log needs the embedded stand-in, but the back-end is " + baseUrl_;
    return false;
  }
  if (baseUrl_.empty()) {
    // The embedded stand-in keeps its data in the data folder, so what one run did the next one sees.
    standin::StandinOptions standinOptions;
    standinOptions.configFile = configFile;
    standinOptions.dataDir = dataDir / "standin";
    standinOptions.requestLog = options_.standinLog;
    // Nothing in the app reads the recorded requests, and any local process could fill them. Its pings are
    // read only by the launch's tests; a session sends some every minute (about 2 kB each kept), and the
    // default 1,024 grew the app by 2 MB over a long session.
    standinOptions.maxRecordedRequests = 0;
    standinOptions.maxRecordedPings = 64;
    // A worker serves one connection until it idles out, and the app keeps up to six connections to the
    // back-end and one to each service host (a dozen, all routed here): with fewer workers, requests
    // waited behind idle connections and some got no reply. A worker starts when a connection needs it.
    standinOptions.threads = 24;
    standinOptions.startWorkersAsNeeded = true;
    // Its data is opened while the window comes up; the first requests wait for it in its queue. The
    // adverts themselves are read at the first request that needs them: the home screen's two counts do
    // not, and a run that never searches never reads them.
    standinOptions.readDataInBackground = true;
    standinOptions.readAdvertsAtFirstUse = true;
    // The picture addresses stored on the folder stay valid for the next run and for kivano-cli's stand-in,
    // each on a port of its own: they name a host that is routed to whichever serves (below).
    standinOptions.pictureOrigin = std::string("http://") + standin::kPortlessPictureHost;
    standin_ = std::make_unique<standin::BackendStandin>(standinOptions);
    if (!standin_->start(&error)) {
      error = "the back-end stand-in did not start: " + error;
      return false;
    }
    baseUrl_ = standin_->baseUrl();
    backEnd_ = "back-end: the embedded stand-in at " + baseUrl_ + " (its data in " + standinOptions.dataDir.string() + ")";
  }
  if (!options_.language.empty()) platform::DeviceInfo::setPreferredLanguages({options_.language});

  const auto fileConfiguration = kit::DVConfiguration::load(configFile);
  if (!fileConfiguration) {
    error = "cannot read the configuration " + configFile.string();
    return false;
  }
  app::Services::Options serviceOptions;
  serviceOptions.configuration = app::ServiceConfiguration::fromJsonText(fileConfiguration->services);
  // Against a stand-in on this machine the pings reach it under their own URLs.
  serviceOptions.configuration.connectTo = app::ServiceConfiguration::connectToForBaseUrl(baseUrl_);
  if (!serviceOptions.configuration.connectTo.empty() && baseUrl_.rfind("http://", 0) == 0)
    useSchemeOfStandin(serviceOptions.configuration, "http");
  if (!serviceOptions.configuration.connectTo.empty()) {
    // A stand-in on this machine: the pictures it names without a port come from it too.
    auto hosts = serviceHosts(serviceOptions.configuration);
    hosts.emplace_back(standin::kPortlessPictureHost);
    ui::ImageLoader::shared().routeHosts(std::move(hosts), serviceOptions.configuration.connectTo);
  }
  serviceOptions.isPad = window.device().isPad();
  serviceOptions.appShortVersion = platform::BundleInfo::shortVersion();
  serviceOptions.dataDir = dataDir;
  serviceOptions.fileWrites = &platform::SerialQueue::background();
  // The launch's pings (attribution, conversion, update check, tags, ...) leave once the first frame is
  // drawn: nothing on it waits for them, and sending them loads the HTTP library and its TLS stack.
  serviceOptions.holdPings = true;
  services_ = std::make_shared<app::Services>(std::move(serviceOptions));
  app::Services::setCurrent(services_);

  // Web links leave through the toolkit's opener, which records them (and starts a browser only when asked).
  app::Helper::setUrlOpener([](const std::string& url) { return ui::UrlOpener::shared().openURL(url); });

  app::AppDelegate::Environment env;
  env.window = &window;
  env.services = localServices(*services_);
  env.configuration = *configuration;
  env.screenTracker = services_->tracker();
  const auto screen = window.bounds();
  env.makeBannerView = app::adtechBannerViewMaker(services_, screen.width(), screen.height());
  env.sharing = services_->sharing();
  env.makeScreenEnvironment = app::makeScreenEnvironment;
  env.screens = app::rootScreens();
  if (!options_.dataDir.empty()) env.startUp.dataDir = options_.dataDir;
  env.startUp.baseUrl = baseUrl_;
  env.startUp.configFile = configFile.string();
  env.startUp.logFileName = "kivano.log";
  env.onFatalError = [this](const std::string& message) {
    // During the launch itself the failure is returned instead.
    if (launched_ && onFatalError) onFatalError(message);
  };
  delegate_ = std::make_unique<app::AppDelegate>(std::move(env));
  delegate_->didFinishLaunchingWithOptions({});
  if (!delegate_->failure().empty()) {
    error = delegate_->failure();
    return false;
  }
  launched_ = true;
  delegate_->applicationDidBecomeActive();
  // A window started minimised sends them once it is first shown; the queued tracking hits and an
  // unanswered conversion ping stay for the next start if it never is.
  // They go behind what the main queue holds by then: a count reply handled there sends the home screen's
  // next request, which would otherwise wait on the network thread behind half a dozen new connections.
  window.afterFirstFrame([services = std::weak_ptr<app::Services>(services_)] {
    platform::MainQueue::shared().post([services] {
      if (auto s = services.lock()) s->releasePings();
    });
  });
  return true;
}

}  // namespace kivano
