#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/ServiceConfiguration.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/Device.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "tests/support/screen/RecordingRoutes.h"

namespace app {
class ApplicationThemeDelegate;
class RecordingPingSender;
class Routes;
class RecordingTagManager;
class Services;
class TagManager;
}  // namespace app

namespace standin {
class BackendStandin;
struct RecordedRequest;
}  // namespace standin

namespace ui {
class NavigationController;
class TabBarController;
class ViewController;
class Window;
}  // namespace ui

namespace platform::http {
struct HttpRequest;
}

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace screentest {

// One fixture for a screen test: a fresh data folder and model context whose client talks to the
// in-process back-end stand-in on 127.0.0.1, the offscreen window of the chosen device, the driver, the
// shell's real tracker over a recording tag manager and ping sender, and the screen environment built
// from them (German texts). Make screens with make<T>(...) and show them with show(...).
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest();
  ~ScreenTest() override;

  void SetUp() override;
  void TearDown() override;
  // The services' hosts and tokens (none by default: the tracker sends no pings).
  virtual app::ServiceConfiguration serviceConfiguration() const { return {}; }
  // How many sample adverts the stand-in generates (few, so that it starts fast).
  virtual int standinAdvertCount() const { return 60; }
  // The stand-in's "today" when the test starts (Monday 2 March 2026, 10:00 GMT), from which its clock for
  // the adverts' dates runs on: the sample adverts' dates, a new advert's posting and an activation's
  // period never depend on the day a test runs.
  static std::chrono::system_clock::time_point standinToday();
  // The tag manager the tracker pushes to, made once the stand-in runs; null (the default) keeps the
  // recording one whose pushes tagPushes() lists.
  virtual std::shared_ptr<app::TagManager> makeTagManager() { return nullptr; }

  // The device the window and the environment lay out for (phone by default); call before make/show.
  void useDevice(const ui::Device& device);
  // The routes the screens open one another through (the app's by default); made with each environment.
  virtual std::shared_ptr<app::Routes> makeRoutes(app::ScreenEnvironment& environment);
  // Every route the screens called since the test began (in every environment it built).
  const std::vector<RouteCall>& routeCalls() const { return routeLog_->calls; }
  // From now on the log-in and account requests are recorded in the returned object instead of shown.
  std::shared_ptr<LoginRouter> holdAccountRequests();
  // What the screens' reachability check answers (reachable by default).
  void setNoInternet(bool noInternet) { noInternet_ = noInternet; }

  template <class Screen, class... Args>
  std::shared_ptr<Screen> make(Args&&... args) {
    return std::make_shared<Screen>(env_, std::forward<Args>(args)...);
  }
  // The screen at the root of a navigation stack filling the window (the tablet's left column on the
  // pad when `inColumn`); appears at once.
  std::shared_ptr<ui::NavigationController> show(std::shared_ptr<ui::ViewController> screen);

  // The app's three tabs, each screen the root of a navigation stack (an AskingScreen where none is
  // given); on the tablet in the split view's left column beside `detail` (an AskingScreen when none).
  // A given member area receives the screens' log-in requests, as the app's third tab does. Shown with
  // the first tab selected; the main queue has run until idle.
  struct AppTabs {
    std::shared_ptr<ui::ViewController> search{}, insertion{}, memberArea{}, detail{};
  };
  std::shared_ptr<ui::TabBarController> showTabs(AppTabs tabs);

  // Logs a member of the stand-in in through the model, as the log-in screen would: max (member 42)
  // unless named. Fails the test when the back-end refuses.
  void logIn();
  void logIn(const std::string& username, const std::string& password);
  // Logs max in through the environment's member session, as the log-in screen does, so that the screens
  // that follow the member hear of it; for max already logged in, the member area's silent refresh.
  void logInThroughSession();
  // Logs the member out through the member session, as the account screen does.
  void logOutThroughSession();

  // Pumps the main queue until `done` or the bound (by default only a guard against a hang); false when
  // the bound passed.
  bool pumpUntil(const std::function<bool()>& done, double seconds = testsupport::kPatienceSeconds);
  // Until no transfer or picture load is in flight and the main queue and layout are settled.
  void settle();
  // Settled, then a second of the manual clock for pushes, pops and presentations to finish, settled
  // again.
  void settleAll();

  // What a snapshot of a form or list is for, checked: each label that shows lies inside the window, is
  // not cut at a side by a view around it, and shows its whole text (no ellipsis, no line left out). One
  // line per fault; empty when the window looks right.
  std::vector<std::string> layoutFaults();

  // Taps the dimmed background beside the top popup, as a person closes a popup on the tablet; false when
  // no popup shows or none of the background lies beside it.
  bool tapBesideThePopup();

  // The navigation stack `presenter` showed last as a modal screen: the top popup on the tablet, the
  // presenter's presented screen on the phone; null when it is not a navigation stack.
  ui::NavigationController* presentedStack(ui::ViewController& presenter);

  // Binds `list` to a search that found exactly these ids (all of its hits) and fetches `pages` pages of
  // adverts, as a results list does; the adverts it holds then.
  std::vector<std::shared_ptr<velmo::VLAdvertDetail>> fetchFound(velmo::VLAdvertDetailList& list,
                                                                  const std::vector<std::int32_t>& ids, int pages = 1);

  // The tag-manager pushes so far (compact JSON each) and the screen views among them.
  const std::vector<std::string>& tagPushes() const;
  int screenViews() const;
  // The attribution events so far ("search" is configured as "k7wpzu"), each with the number of
  // tag-manager pushes made before it.
  struct AttributionCall {
    std::string token;
    std::size_t tagPushesBefore = 0;
  };
  const std::vector<AttributionCall>& attributionCalls() const;
  // What the services sent outside the back-end API (audience, pixel, ads), in order; attribution events
  // are recorded by the fixture's client instead (attributionCalls).
  std::vector<platform::http::HttpRequest> pings() const;
  // The stand-in's requests to a path below its base path ("searchcounts"), in arrival order.
  std::vector<standin::RecordedRequest> requestsTo(const std::string& method, const std::string& path) const;

  const app::ScreenEnvironmentPtr& env() const { return env_; }
  ui::testing::Driver& driver() { return *driver_; }
  ui::Window& window() { return *window_; }
  standin::BackendStandin& standin() { return *standin_; }
  testsupport::FreshContext& context() { return context_; }

 private:
  void rebuildEnvironment();

  ui::Device device_ = ui::Device::phone();
  bool noInternet_ = false;
  testsupport::ScopedDataDir data_;
  testsupport::FreshContext context_;
  std::unique_ptr<standin::BackendStandin> standin_;
  std::shared_ptr<app::RecordingTagManager> tagManager_;
  std::shared_ptr<app::RecordingPingSender> pings_;
  class Attribution;
  std::shared_ptr<Attribution> attribution_;
  std::shared_ptr<app::Services> services_;
  std::shared_ptr<RouteLog> routeLog_ = std::make_shared<RouteLog>();
  // The fixture's theme, handed to each environment it builds.
  std::shared_ptr<app::ApplicationThemeDelegate> theme_;
  app::ScreenEnvironmentPtr env_;
  ui::Window* window_ = nullptr;
  std::unique_ptr<ui::testing::Driver> driver_;
};

}  // namespace screentest
