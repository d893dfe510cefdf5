/*
 * Tests the shared base of every screen: what it pushes for tracking, how its environment supplies
 * the tablet idiom, text and model context, and how observation tokens tie operation callbacks to
 * screen lifetimes. Screens are built through the fixture's make so each gets the fixture's
 * environment, and settle is what delivers pending replies. Death tests check that missing
 * environment parts stop a screen or an environment at construction. The parameterized lifetime
 * cases and the bare Observation test show that a token removes its observer exactly once and
 * never keeps its screen alive.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppState.h"
#include "app/shell/BaseTableViewController.h"
#include "app/shell/BaseViewController.h"
#include "kit/operations/Observation.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/screen/ScreenTest.h"
#include "velmo/models/geo/VLLocationList.h"

namespace {

using screentest::ScreenTest;

class PlainScreen : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
  void viewDidLoad() override {
    // The name is set before the base viewDidLoad because the base pushes the tracking identity
    // while the view loads, and the test below expects "plain_screen" in that push.
    screenName() = "plain_screen";
    app::BaseViewController::viewDidLoad();
    // addSubview hands back a reference to the label it made and placed inside the view, so the
    // text can be set directly.
    auto& title = view()->addSubview<ui::Label>(ui::Rect{15, 80, 290, 40});
    title.setText(text("apps.search"));
  }
};

// Looks up places for a zip and counts what it hears, bound weakly through its observation token.
class PlaceScreen : public app::BaseViewController {
 public:
  PlaceScreen(app::ScreenEnvironmentPtr env, std::shared_ptr<std::vector<std::string>> heard)
      : BaseViewController(std::move(env)), heard_(std::move(heard)) {}

  // Replaces any earlier token, so each screen holds at most one observation of the lookup at a
  // time.
  void observe(const std::shared_ptr<velmo::VLLocationList>& list) {
    using List = velmo::VLLocationList;
    // selfAs hands the binding this screen's shared pointer; the lifetime tests show the token
    // does not keep the screen alive, and callbacks stop once it is gone.
    token = kit::Observation::observe(
        list, &List::addObserverForGetLocationsOperation, &List::removeObserverForGetLocationsOperation,
        kit::Observation::bind(selfAs<PlaceScreen>(),
                               kit::OwnerCallbacks<PlaceScreen>{
                                   .success = [](PlaceScreen& self, const auto&, std::int32_t status) {
                                     // Records the status as text, so one successful reply with
                                     // status 200 appears as "success 200".
                                     self.heard_->push_back("success " + std::to_string(status));
                                   },
                                   .failure = [](PlaceScreen& self, const auto&, std::int32_t status,
                                                 const kit::DVOptionalError&) {
                                     self.heard_->push_back("failure " + std::to_string(status));
                                   }}));
  }
  // Public so a test can reset it and end the observation while the screen still lives.
  kit::Observation token;

 private:
  // Shared with the test, so what was heard stays readable after the screen is destroyed.
  std::shared_ptr<std::vector<std::string>> heard_;
};

class ScreenFoundation : public ScreenTest {};

TEST_F(ScreenFoundation, AScreenTracksItsScreenViewAndIdentityThroughItsEnvironment) {
  auto screen = make<PlainScreen>();
  show(screen);
  // Showing the screen loads and presents it, and exactly one screen view is counted.
  EXPECT_EQ(screenViews(), 1);
  EXPECT_NE(std::find(tagPushes().begin(), tagPushes().end(), R"({"englishScreenName":"plain_screen"})"),
            tagPushes().end());
  driver().snapshot("foundation-plain-screen");
}

class CategoryScreen : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
};

TEST_F(ScreenFoundation, TheTrackingIdentityIsPushedWithItsDefaultsAndTheScreenViewOnce) {
  auto screen = make<CategoryScreen>();
  screen->screenCategory() = "Search";
  // Touching view() loads it, which is the first of the two pushes counted below.
  screen->view();
  screen->viewWillAppear(false);
  EXPECT_EQ(screenViews(), 1);
  // Each parameter is pushed on its own, once when the view loads and once when it appears.
  auto count = [&](const std::string& push) { return std::count(tagPushes().begin(), tagPushes().end(), push); };
  // No name was set, so the name is pushed as an empty string; the type falls back to "Standard".
  EXPECT_EQ(count(R"({"englishScreenName":""})"), 2);
  EXPECT_EQ(count(R"({"screenCategory":"Search"})"), 2);
  EXPECT_EQ(count(R"({"screenType":"Standard"})"), 2);
  EXPECT_EQ(screen->screenType(), "Standard");
  EXPECT_EQ(screen->screenName(), "");
}

TEST_F(ScreenFoundation, TheTabletIdiomComesFromTheEnvironmentOnly) {
  EXPECT_FALSE(env()->isPad());
  useDevice(ui::Device::pad());
  EXPECT_TRUE(env()->isPad());
  // A screen made after the device switch reads the idiom through its environment, not from the
  // device directly.
  EXPECT_TRUE(make<PlainScreen>()->env().isPad());
}

using ScreenFoundationDeathTest = ScreenFoundation;

TEST_F(ScreenFoundationDeathTest, AScreenMadeWithoutAnEnvironmentFailsAtOnce) {
  // Construction itself dies, before any view is loaded, for both the plain and the table base.
  EXPECT_DEATH(std::make_shared<PlainScreen>(nullptr), "made without a screen environment");
  EXPECT_DEATH(std::make_shared<app::BaseTableViewController>(nullptr), "made without a screen environment");
}

// What every environment must be given; the screens find no global stand-in for any of them.
app::ScreenEnvironment::Parts requiredParts(const app::ScreenEnvironment& from) {
  // Each field is taken from the fixture's environment, so one environment can differ from a
  // working one by exactly one missing part.
  app::ScreenEnvironment::Parts parts;
  parts.theme = from.sharedTheme();
  parts.window = from.window();
  parts.noInternet = [] { return false; };
  parts.sharing = from.sharingClient();
  return parts;
}

TEST_F(ScreenFoundationDeathTest, AnEnvironmentWithoutThemeWindowReachabilityOrSharingFailsAtOnce) {
  auto withoutTheme = requiredParts(*env());
  withoutTheme.theme = nullptr;
  EXPECT_DEATH(app::ScreenEnvironment{withoutTheme}, "without a theme");
  auto withoutWindow = requiredParts(*env());
  withoutWindow.window = nullptr;
  EXPECT_DEATH(app::ScreenEnvironment{withoutWindow}, "without a window");
  auto withoutReachability = requiredParts(*env());
  withoutReachability.noInternet = nullptr;
  EXPECT_DEATH(app::ScreenEnvironment{withoutReachability}, "without reachability");
  auto withoutSharing = requiredParts(*env());
  withoutSharing.sharing = nullptr;
  EXPECT_DEATH(app::ScreenEnvironment{withoutSharing}, "without a sharing client");
}

TEST_F(ScreenFoundationDeathTest, AskingForTheModelContextBeforeItExistsFailsAtOnce) {
  // Built from its parts alone, this environment has no model context yet.
  app::ScreenEnvironment early(requiredParts(*env()));
  EXPECT_FALSE(early.hasContext());
  // Without a context, text lookup answers with the key itself.
  EXPECT_EQ(early.text("apps.search"), "apps.search");
  EXPECT_DEATH(early.context(), "before the data initialisation");
}

// What each observer heard after one place lookup, by what happened to the tokens before the reply.
struct LifetimeCase {
  const char* name;
  // Reset after the request goes out but before settle delivers the reply.
  bool destroyFirstScreen;  // the first screen goes before the reply
  bool resetFirstToken;     // the first screen ends its observation before the reply
  bool secondObserver;      // a second screen observes the same operation
  // The exact messages each screen should have recorded; an empty list means it heard nothing.
  std::vector<std::string> firstHeard, secondHeard;
};

class ObservationLifetimes : public ScreenFoundation, public ::testing::WithParamInterface<LifetimeCase> {};

TEST_P(ObservationLifetimes, CallbacksReachOnlyLivingObservers) {
  const auto& c = GetParam();
  auto list = velmo::VLLocationList::create();
  auto firstHeard = std::make_shared<std::vector<std::string>>();
  auto secondHeard = std::make_shared<std::vector<std::string>>();
  auto first = make<PlaceScreen>(firstHeard);
  auto second = make<PlaceScreen>(secondHeard);
  first->observe(list);
  // The second screen observes only in cases that ask for it; otherwise its list must stay empty.
  if (c.secondObserver) second->observe(list);
  // The request goes out while both observers are attached; its reply waits until settle.
  list->asyncGetLocationsWithZip("8001");
  if (c.resetFirstToken) first->token.reset();
  // Taken before any reset, so the check below can tell whether the screen really died.
  std::weak_ptr<PlaceScreen> firstGone = first;
  if (c.destroyFirstScreen) first.reset();
  // If the token held its screen strongly, the pointer would not expire after first.reset().
  EXPECT_EQ(firstGone.expired(), c.destroyFirstScreen) << "the token must not keep its screen alive";
  // The reply is delivered here, after every token or screen change the case asked for.
  settle();
  EXPECT_EQ(*firstHeard, c.firstHeard);
  EXPECT_EQ(*secondHeard, c.secondHeard);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ObservationLifetimes,
    ::testing::Values(LifetimeCase{"ObserverHearsTheReply", false, false, false, {"success 200"}, {}},
                      LifetimeCase{"ScreenGoneBeforeTheReply", true, false, true, {}, {"success 200"}},
                      LifetimeCase{"TokenResetEarly", false, true, true, {}, {"success 200"}},
                      LifetimeCase{"TwoObserversOfOneOperation", false, false, true, {"success 200"}, {"success 200"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Observation, AMovedTokenRemovesOnceAndAModelGoneFirstNeedsNoRemoval) {
  int removed = 0;
  // A bare model whose remove counts calls, so removals can be counted without any screen.
  struct Model {
    int* removed;
    void add(const kit::DVOperationObserverAdapterPtr&) {}
    void remove(const kit::DVOperationObserverAdapterPtr&) { ++*removed; }
  };
  auto model = std::make_shared<Model>(Model{&removed});
  {
    auto token = kit::Observation::observe(model, &Model::add, &Model::remove, kit::ObserverCallbacks{});
    // Moving hands the registration to the new token and leaves the old one inactive.
    kit::Observation moved = std::move(token);
    EXPECT_FALSE(token.isActive());
    EXPECT_TRUE(moved.isActive());
  }
  // Both tokens leave scope here, yet only the active one removes, giving exactly one removal.
  EXPECT_EQ(removed, 1);
  auto token = kit::Observation::observe(model, &Model::add, &Model::remove, kit::ObserverCallbacks{});
  // The model goes before the token; resetting the token afterwards must not call remove again.
  model.reset();
  token.reset();
  EXPECT_EQ(removed, 1);
}

}  // namespace
