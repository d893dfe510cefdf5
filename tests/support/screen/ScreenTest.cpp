#include "tests/support/screen/ScreenTest.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "app/screens/AppRoutes.h"
#include "app/screens/Screens.h"
#include "app/services/AdtechBannerViewMaker.h"
#include "app/services/AttributionClient.h"
#include "app/services/Services.h"
#include "app/services/TrackerManager.h"
#include "app/shell/MemberSession.h"
#include "app/shell/Navigator.h"
#include "app/shell/theme/KivanoTheme.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/support/fakes/RecordingPingSender.h"
#include "tests/support/fakes/RecordingTagManager.h"
#include "tests/support/screen/TestDoubles.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace screentest {

namespace {
constexpr const char* kApiKey = "test-key";
constexpr const char* kSecret = "test-secret";
}  // namespace

// Records each attribution event with how many tag-manager pushes came before it.
class ScreenTest::Attribution final : public app::AttributionClient {
 public:
  explicit Attribution(std::shared_ptr<app::RecordingTagManager> tags) : tags_(std::move(tags)) {}
  void appDidLaunch(const app::AttributionConfig&) override {}
  void appWillOpenUrl(const std::string&) override {}
  // Reads the shared recorder's push count when the event arrives: an event after two pushes is
  // recorded with tagPushesBefore 2.
  void trackEvent(const std::string& eventToken) override { calls.push_back({eventToken, tags_->pushes.size()}); }
  std::vector<AttributionCall> calls;

 private:
  std::shared_ptr<app::RecordingTagManager> tags_;
};

std::chrono::system_clock::time_point ScreenTest::standinToday() {
  return std::chrono::system_clock::from_time_t(1772445600);  // 2026-03-02 10:00:00 GMT
}

// One theme per fixture, handed to each rebuilt environment.
ScreenTest::ScreenTest() : theme_(std::make_shared<app::KivanoTheme>()) {}
ScreenTest::~ScreenTest() = default;

void ScreenTest::SetUp() {
  // Drops tasks a previous test left on the process-wide main queue.
  platform::MainQueue::shared().clear();
  // A loader made after the last test's teardown (a view of that test let go of its picture) would cache
  // into that test's data folder and take its pictures from there: this test's starts in its own.
  ui::ImageLoader::setShared(nullptr);
  standin::StandinOptions options;
  options.apiKey = kApiKey;
  options.sharedSecret = kSecret;
  // A virtual hook read here, so a subclass's override applies to every test of that subclass.
  options.advertCount = standinAdvertCount();
  options.threads = 8;
  options.today = [start = std::chrono::system_clock::now()] {
    return standinToday() + (std::chrono::system_clock::now() - start);
  };
  standin_ = std::make_unique<standin::BackendStandin>(options);
  std::string error;
  // A failed ASSERT returns from SetUp at once and leaves the later members unset; TearDown checks
  // window_, driver_ and standin_ before using them.
  ASSERT_TRUE(standin_->start(&error)) << error;
  platform::UserDefaults::standard().setString("preferredBaseUrl", standin_->baseUrl());
  context_.withClient(standin_->baseUrl(), kApiKey, kSecret).withLanguage(1);
  // Without keep-alive the stand-in stops at once instead of waiting out idle connections.
  context_.client()->setDefaultHeader("Connection", "close");

  tagManager_ = std::make_shared<app::RecordingTagManager>();
  pings_ = std::make_shared<app::RecordingPingSender>();
  app::Services::Options services;
  services.dataDir = data_.path();
  services.configuration = serviceConfiguration();
  const auto tags = makeTagManager();
  services.tagManager = tags ? tags : std::shared_ptr<app::TagManager>(tagManager_);
  services.pingSender = pings_;
  attribution_ = std::make_shared<Attribution>(tagManager_);
  services.attribution = attribution_;
  // Set after the configuration hook has run, so every test has this search token whatever the
  // hook returns.
  services.configuration.attribution.eventTokens["search"] = "k7wpzu";
  services_ = std::make_shared<app::Services>(std::move(services));
  // Held by shared pointer because the callback may run after this function has returned.
  auto containerReady = std::make_shared<bool>(false);
  services_->tracker()->enableGoogleTagManager(true, std::nullopt, [containerReady] { *containerReady = true; });
  // A supplied manager readies its container through the main queue, so the queue is pumped until
  // the callback fires; the recording one is made available at once.
  if (tags) {
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return *containerReady; }, testsupport::kPatienceSeconds));
  } else {
    tagManager_->makeContainerAvailable();
  }
  platform::MainQueue::shared().runPending();
  rebuildEnvironment();
}

void ScreenTest::TearDown() {
  // Saved first, so the calls of a failing test are written as well.
  appendRouteCalls(routeLog_->calls);
  if (window_) {
    // A loop, because dismissing one alert can reveal another; the handlers are cleared first so
    // dismissing runs none of a screen's code, with -1 passed as the button index.
    while (auto* alert = window_->visibleAlertView()) {
      alert->onClicked = nullptr;
      alert->onDismissed = nullptr;
      alert->dismissWithClickedButtonIndex(-1, false);
    }
    while (window_->popupPresenter().count() > 0) window_->popupPresenter().dismissTop(ui::PopupAnimation::Fade);
    // The app-wide notification mode of popup backgrounds, which a screen may have switched on.
    window_->popupPresenter().setNotifiesOnBackgroundTap(false);
    window_->statusOverlay().dismiss();
    // One second of the manual clock lets the dismissal animations end before the root is cleared;
    // driver_ is null when SetUp stopped before building the environment.
    if (driver_) driver_->advance(1);
    window_->setRootViewController(nullptr);
  }
  // Drain: no transfer in flight, the reply queue idle, its outcomes run. An outcome may start the next
  // request of a chain (a page after its ids), so drain until a round starts nothing.
  for (int round = 0; round < 10; ++round) {
    platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                                          testsupport::kPatienceSeconds);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    platform::MainQueue::shared().runPending();
    if (platform::http::HttpSession::shared().activeCount() == 0 && !platform::MainQueue::shared().hasReadyTasks()) break;
  }
  // The environment, built from the services' parts, is dropped before the services.
  env_.reset();
  services_.reset();
  // Cleared again to drop tasks posted while the environment and services were destroyed.
  platform::MainQueue::shared().clear();
  // The process's picture loader would outlive the test: loads whose completions were just dropped with
  // the main queue stay pending, and a later test in the same process that waits for the pictures to
  // arrive would wait out its whole guard. Each test starts with a loader of its own, as in a process of
  // its own.
  ui::ImageLoader::waitForDiskWork();
  ui::ImageLoader::setShared(nullptr);
  if (standin_) standin_->stop();
}

void ScreenTest::useDevice(const ui::Device& device) {
  device_ = device;
  rebuildEnvironment();
}

void ScreenTest::rebuildEnvironment() {
  // The window is the application's shared one; a new driver is made for it each time the
  // environment is rebuilt.
  auto* application = ui::Application::shared();
  application->setDevice(device_);
  window_ = &application->window();
  driver_ = std::make_unique<ui::testing::Driver>(*window_);
  app::ScreenEnvironment::Parts parts;
  parts.theme = theme_;
  parts.tracker = services_->tracker();
  parts.idiom = device_.isPad() ? app::Idiom::Pad : app::Idiom::Phone;
  parts.window = window_;
  // Reads the flag at every check, so setNoInternet works after the environment has been built.
  parts.noInternet = [this] { return noInternet_; };
  parts.context = context_.get();
  // The banner maker gets the window's size at build time, so a later device change needs this
  // rebuild.
  parts.makeBannerView =
      app::adtechBannerViewMaker(services_, window_->bounds().width(), window_->bounds().height());
  parts.sharing = services_->sharing();
  // Each environment's routes come from the virtual makeRoutes and are wrapped to record into the
  // fixture's one log.
  parts.makeRoutes = [this](app::ScreenEnvironment& environment) {
    return recordingRoutes(makeRoutes(environment), routeLog_);
  };
  env_ = app::makeScreenEnvironment(std::move(parts));
}

std::shared_ptr<app::Routes> ScreenTest::makeRoutes(app::ScreenEnvironment& environment) {
  return app::makeAppRoutes(environment);
}

std::shared_ptr<LoginRouter> ScreenTest::holdAccountRequests() {
  // Created once and returned again on later calls, so every caller shares the same counter.
  if (!routeLog_->accountStandIn) routeLog_->accountStandIn = std::make_shared<LoginRouter>();
  return routeLog_->accountStandIn;
}

std::shared_ptr<ui::NavigationController> ScreenTest::show(std::shared_ptr<ui::ViewController> screen) {
  auto stack = std::make_shared<ui::NavigationController>(std::move(screen));
  window_->setRootViewController(stack);
  window_->show();
  // Runs the driver until idle, so the screen has appeared when this returns.
  driver_->runUntilIdle();
  return stack;
}

std::shared_ptr<ui::TabBarController> ScreenTest::showTabs(AppTabs tabs) {
  // A missing tab or detail screen becomes an AskingScreen.
  auto orFiller = [this](std::shared_ptr<ui::ViewController> screen) -> std::shared_ptr<ui::ViewController> {
    if (screen) return screen;
    return make<AskingScreen>();
  };
  // Taken before tabs.memberArea is moved into its stack below.
  const bool memberArea = tabs.memberArea != nullptr;
  auto bar = std::make_shared<ui::TabBarController>();
  bar->setViewControllers({std::make_shared<ui::NavigationController>(orFiller(std::move(tabs.search))),
                           std::make_shared<ui::NavigationController>(orFiller(std::move(tabs.insertion))),
                           std::make_shared<ui::NavigationController>(orFiller(std::move(tabs.memberArea)))});
  if (device_.isPad()) {
    auto split = std::make_shared<ui::SplitViewController>();
    split->setViewControllers({bar, orFiller(std::move(tabs.detail))});
    window_->setRootViewController(split);
  } else {
    window_->setRootViewController(bar);
  }
  window_->show();
  if (memberArea) {
    std::weak_ptr<ui::TabBarController> weak = bar;
    // Captures the bar weakly, so the navigator does not keep it alive; once the bar is gone the
    // lambda returns null instead of the third tab's stack.
    env_->navigator().setMemberAreaRoot([weak]() -> std::shared_ptr<ui::ViewController> {
      auto b = weak.lock();
      return b ? b->viewControllers()[2] : nullptr;
    });
  }
  driver_->runUntilIdle();
  return bar;
}

void ScreenTest::logIn() {
  logIn(std::string(standin::kMemberMax.username), std::string(standin::kMemberMax.password));
}

void ScreenTest::logIn(const std::string& username, const std::string& password) {
  auto member = context_.client()->currentMember();
  member->setUsername(username);
  member->setPassword(password);
  member->asyncLogin();
  settle();
  ASSERT_TRUE(member->isLoggedIn());
}

void ScreenTest::logInThroughSession() {
  // Goes through the member session, so screens listening to it are told, unlike logIn above.
  env_->memberSession().logIn(std::string(standin::kMemberMax.username), std::string(standin::kMemberMax.password));
  settle();
  ASSERT_TRUE(context_.client()->currentMember()->isLoggedIn());
}

void ScreenTest::logOutThroughSession() {
  env_->memberSession().logOut();
  settle();
}

bool ScreenTest::pumpUntil(const std::function<bool()>& done, double seconds) {
  return platform::MainQueue::shared().runUntil(done, seconds);
}

void ScreenTest::settle() {
  // Pictures too: a snapshot taken while they were still being decoded showed empty frames. Settling can
  // start more work (the layout of a list asks for the pictures of the cells it placed), so it goes round
  // until a round starts none; a round that ran out its bound ends it.
  const auto idle = [] {
    return platform::http::HttpSession::shared().activeCount() == 0 && ui::ImageLoader::shared().pendingCount() == 0;
  };
  for (;;) {
    // The bound ends the loop: if idleness was not reached in time, settled is false and settle
    // returns.
    const bool settled = pumpUntil(idle);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    driver_->runUntilIdle();
    // Running the driver can start new work, such as a list's layout asking for the pictures of
    // its cells; idle() is then false and another round follows.
    if (!settled || idle()) return;
  }
}

void ScreenTest::settleAll() {
  settle();
  // One second of the manual clock, between two settles, lets pushes, pops and presentations
  // finish and whatever they started come to rest.
  driver_->advance(1);
  settle();
}

std::vector<std::string> ScreenTest::layoutFaults() {
  driver_->runUntilIdle();
  // Text is compared without whitespace, so wrapping at spaces is no fault: "Preis ab" shown as
  // "Preis" and "ab" squeezes to "Preisab" on both sides, while an ellipsis or a dropped line does
  // not match.
  auto squeezed = [](std::string_view text) {
    std::string out;
    for (const char c : text)
      if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
  };
  auto describe = [](const ui::Rect& r) {
    return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", " + std::to_string(r.width()) +
           " x " + std::to_string(r.height()) + ")";
  };
  // The root view's bounds in window coordinates; each check allows half a point for rounding.
  const ui::Rect inside = window_->rootView().convertRect(window_->rootView().bounds(), nullptr);
  std::vector<std::string> faults;
  for (const auto& entry : ui::testing::ViewTree::showing(*window_)) {
    auto* label = dynamic_cast<ui::Label*>(entry.view);
    // Skips labels with an item index of 0 or more, and labels whose text is only whitespace.
    if (!label || entry.item >= 0 || squeezed(label->text()).empty()) continue;
    const ui::Rect frame = label->convertRect(label->bounds(), nullptr);
    const std::string name = "\"" + label->text() + "\" at " + describe(frame);
    // A label gets at most one of the two side faults, while the whole-text check below runs in
    // every case.
    if (frame.minX() < inside.minX() - 0.5 || frame.maxX() > inside.maxX() + 0.5)
      faults.push_back(name + ": reaches past the window's side");
    else if (entry.visible.width() < frame.width() - 0.5)
      faults.push_back(name + ": cut at a side, " + describe(entry.visible) + " of it shows");
    std::string whole, shown;
    for (const auto& line : label->displayedLines()) {
      whole += line;
      shown += (shown.empty() ? "" : " / ") + line;
    }
    if (squeezed(whole) != squeezed(label->text())) faults.push_back(name + ": shows as \"" + shown + "\"");
  }
  return faults;
}

bool ScreenTest::tapBesideThePopup() {
  const auto* top = window_->popupPresenter().top();
  if (!top) return false;
  const ui::Rect popup = top->view->convertRect(top->view->bounds(), nullptr);
  const ui::Rect covered = top->overlay->convertRect(top->overlay->bounds(), nullptr);
  // Halfway between the popup and the overlay's edge: to its left, else below it.
  ui::Point point;
  // Needs a gap of at least 2 points. With the overlay starting at x 0 and the popup at x 100, the
  // tap lands at x 50, level with the popup's middle.
  if (popup.minX() - covered.minX() >= 2)
    point = {(covered.minX() + popup.minX()) / 2, popup.minY() + popup.height() / 2};
  else if (covered.maxY() - popup.maxY() >= 2)
    point = {popup.minX() + popup.width() / 2, (popup.maxY() + covered.maxY()) / 2};
  else
    return false;
  driver_->tapAt(point);
  return true;
}

ui::NavigationController* ScreenTest::presentedStack(ui::ViewController& presenter) {
  ui::ViewController* shown = nullptr;
  // On the tablet a modal screen shows as the newest popup; on the phone it is the presenter's
  // presented controller.
  if (device_.isPad()) {
    const auto& popups = window_->popupPresenter().popups();
    if (!popups.empty()) shown = popups.back().controller.get();
  } else {
    shown = presenter.presentedViewController();
  }
  return dynamic_cast<ui::NavigationController*>(shown);
}

std::vector<std::shared_ptr<velmo::VLAdvertDetail>> ScreenTest::fetchFound(velmo::VLAdvertDetailList& list,
                                                                           const std::vector<std::int32_t>& ids,
                                                                           int pages) {
  list.resetAndSave();
  auto search = list.searchParameters();
  search->setResultAdvertIds(ids);
  search->set__totalCount(static_cast<std::int32_t>(ids.size()));
  // Both the total and the start are set to the number of ids: 25 ids gives 25 and 25.
  search->set__resultStart(static_cast<std::int32_t>(ids.size()));
  list.save();
  // One fetch per page, each settled before the next, so every page's reply has been handled
  // before the adverts are read.
  for (int page = 0; page < pages; ++page) {
    list.asyncGetAdvertDetails();
    settle();
  }
  return list.adverts();
}

const std::vector<std::string>& ScreenTest::tagPushes() const { return tagManager_->pushes; }

const std::vector<ScreenTest::AttributionCall>& ScreenTest::attributionCalls() const { return attribution_->calls; }
std::vector<platform::http::HttpRequest> ScreenTest::pings() const { return pings_->requests(); }

int ScreenTest::screenViews() const {
  int n = 0;
  for (const auto& push : tagManager_->pushes) {
    // Parsing without exceptions makes a push that is not JSON come back as discarded; it fails
    // is_object and is not counted.
    const auto json = nlohmann::json::parse(push, nullptr, false);
    if (json.is_object() && json.value("event", "") == "screenView") ++n;
  }
  return n;
}

std::vector<standin::RecordedRequest> ScreenTest::requestsTo(const std::string& method, const std::string& path) const {
  std::vector<standin::RecordedRequest> found;
  for (auto& request : standin_->requests())
    if (request.method == method && request.path == "/v1/" + path) found.push_back(request);
  return found;
}

}  // namespace screentest
