/*
 * Supports the search screen tests by standing in for some app screens and by reading back what
 * the app sent out. RecordingRoutes wraps the app's real routes. It passes most calls through
 * unchanged. For the results list, the menu-mode search form, the about screen and the feedback
 * form it opens a bare OpenedScreen instead, which keeps an identifier and the request fields the
 * test checks. SetUp and TearDown install and remove a URL-opening callback around each test, so
 * openedUrls holds only that test's URLs. The other helpers turn tag pushes and count requests
 * into plain string lists, and scriptCounts sets the reply to count requests based on the
 * request's category.
 */
#include "tests/app/screens/search/SearchScreenTest.h"

#include <nlohmann/json.hpp>

#include "app/screens/AppRoutes.h"
#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/Navigator.h"
#include "app/shell/AppState.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UrlOpener.h"
#include "tools/standin/BackendStandin.h"

namespace searchtest {

OpenedScreen::OpenedScreen(app::ScreenEnvironmentPtr env, std::string id)
    : BaseViewController(std::move(env)), identifier(std::move(id)) {}

namespace {

// The app's routes, except that the results list, the search form in menu mode, the about screen and the
// feedback form are shown as stand-ins that note what the opener's request carried.
class RecordingRoutes final : public app::Routes {
 public:
  // The real routes are built on the same environment, so forwarded calls act exactly as in the
  // app; env_ is held by reference, so the environment must outlive these routes.
  explicit RecordingRoutes(app::ScreenEnvironment& env) : env_(env), real_(app::makeAppRoutes(env)) {}

  void showAdvertPager(ui::ViewController& from, app::AdvertPagerRequest request) override {
    real_->showAdvertPager(from, std::move(request));
  }
  void showSellerList(ui::ViewController& from, app::SellerListRequest request) override {
    real_->showSellerList(from, std::move(request));
  }
  void showResultsList(ui::ViewController& from, app::ResultsListRequest request) override {
    // Only openedFrom is copied from the request; every other field is dropped.
    auto standIn = opened("AdvertSearchResultsViewController");
    standIn->listIsOpenedFromScreen = request.openedFrom;
    push(from, standIn);
  }
  void showSearchForm(ui::ViewController& from, app::SearchFormRequest request) override {
    if (!request.menu) return real_->showSearchForm(from, std::move(request));
    auto standIn = opened("SearchViewController");
    standIn->menu = request.menu;
    push(from, standIn);
  }
  void showCategoryBrowser(ui::ViewController& from, app::CategoryBrowserRequest request) override {
    real_->showCategoryBrowser(from, std::move(request));
  }
  void showEmailForm(ui::ViewController& from, app::EmailFormRequest request) override {
    real_->showEmailForm(from, std::move(request));
  }
  void showContactCard(ui::ViewController& from, app::ContactCardRequest request) override {
    real_->showContactCard(from, std::move(request));
  }
  void showSort(ui::ViewController& from, app::SortRequest request) override {
    real_->showSort(from, std::move(request));
  }
  void showHitCounts(ui::ViewController& from, app::HitCountsRequest request) override {
    real_->showHitCounts(from, std::move(request));
  }
  void showSearchJobForm(ui::ViewController& from, app::SearchJobFormRequest request) override {
    real_->showSearchJobForm(from, std::move(request));
  }
  void showSearchJob(ui::ViewController& from, app::SearchJobRequest request) override {
    real_->showSearchJob(from, std::move(request));
  }
  void showSettings(ui::ViewController& from, app::SettingsRequest request) override {
    real_->showSettings(from, std::move(request));
  }
  void showRangeInput(ui::ViewController& from, app::RangeInputRequest request) override {
    real_->showRangeInput(from, std::move(request));
  }
  void showLogIn(ui::ViewController& from, app::LogInRequest request) override {
    real_->showLogIn(from, std::move(request));
  }
  void showAccount(ui::ViewController& from, app::LogInRequest request) override {
    real_->showAccount(from, std::move(request));
  }
  void showAttributeEntries(ui::ViewController& from, app::AttributeEntriesRequest request) override {
    real_->showAttributeEntries(from, std::move(request));
  }
  void showRangeOptions(ui::ViewController& from, app::RangeOptionsRequest request) override {
    real_->showRangeOptions(from, std::move(request));
  }
  void showAttributeInput(ui::ViewController& from, app::AttributeInputRequest request) override {
    real_->showAttributeInput(from, std::move(request));
  }
  void showNumberInput(ui::ViewController& from, app::NumberInputRequest request) override {
    real_->showNumberInput(from, std::move(request));
  }
  void showAddressForm(ui::ViewController& from, app::AddressFormRequest request) override {
    real_->showAddressForm(from, std::move(request));
  }
  void showChoiceList(ui::ViewController& from, app::ChoiceListRequest request) override {
    real_->showChoiceList(from, std::move(request));
  }
  void showPlaceSearch(ui::ViewController& from, app::PlaceSearchRequest request) override {
    real_->showPlaceSearch(from, std::move(request));
  }
  void showPublishedAdvert(ui::ViewController& from, app::PublishedAdvertRequest request) override {
    real_->showPublishedAdvert(from, std::move(request));
  }
  void showAdvertManagement(ui::ViewController& from, app::AdvertManagementRequest request) override {
    real_->showAdvertManagement(from, std::move(request));
  }
  void showFavourites(ui::ViewController& from) override { real_->showFavourites(from); }
  void showOwnAdverts(ui::ViewController& from) override { real_->showOwnAdverts(from); }
  void showSearchJobs(ui::ViewController& from) override { real_->showSearchJobs(from); }
  void showAbout(ui::ViewController& from) override {
    push(from, opened("AboutViewController"));
  }
  void showFeedbackForm(ui::ViewController& from) override {
    env_.navigator().present(from, app::BaseControllerDuties::navigationController(env_, opened("FeedBackViewController"), "FeedBackNavigationController", "/Feedback"));
  }

 private:
  std::shared_ptr<OpenedScreen> opened(const char* identifier) const {
    return std::make_shared<OpenedScreen>(env_.shared_from_this(), identifier);
  }
  static void push(ui::ViewController& from, std::shared_ptr<ui::ViewController> screen) {
    if (auto* nav = from.navigationController()) nav->pushViewController(std::move(screen), true);
  }

  app::ScreenEnvironment& env_;
  std::shared_ptr<app::Routes> real_;
};

}  // namespace

// Each call wraps a fresh set of real routes, so no route state carries over between environments.
std::shared_ptr<app::Routes> SearchScreenTest::makeRoutes(app::ScreenEnvironment& environment) {
  return std::make_shared<RecordingRoutes>(environment);
}

void SearchScreenTest::SetUp() {
  ScreenTest::SetUp();
  // Cleared first so URLs opened in an earlier test do not show up in openedUrls.
  ui::UrlOpener::shared().clear();
  app::Helper::setUrlOpener([](const std::string& url) { return ui::UrlOpener::shared().openURL(url); });
}

void SearchScreenTest::TearDown() {
  // The callback is removed before the base teardown so the helper stops routing URLs to the
  // shared opener once the test ends.
  app::Helper::setUrlOpener(nullptr);
  ScreenTest::TearDown();
}

std::vector<std::string> SearchScreenTest::events() const {
  std::vector<std::string> names;
  for (const auto& push : tagPushes()) {
    // Parsing without exceptions turns bad JSON into a non-object, which the next check skips. For
    // example, {"event":"search"} adds "search", {"event":"screenView"} is dropped and {"event":3}
    // is skipped.
    const auto json = nlohmann::json::parse(push, nullptr, false);
    if (!json.is_object() || !json.contains("event") || !json["event"].is_string()) continue;
    const auto name = json["event"].get<std::string>();
    if (name != "screenView") names.push_back(name);
  }
  return names;
}

std::vector<std::string> SearchScreenTest::countRequestBodies() const {
  std::vector<std::string> bodies;
  // Re-serialising gives compact text with object keys sorted, so a test can compare against a
  // fixed string whatever spacing or key order the app used.
  for (const auto& request : requestsTo("POST", "searchcounts")) bodies.push_back(nlohmann::json::parse(request.body, nullptr, false).dump());
  return bodies;
}

void SearchScreenTest::scriptCounts(const std::string& forRealEstate, const std::string& forAll) {
  standin::ScriptedReply reply;
  reply.bodyFor = [forRealEstate, forAll](const std::string& body) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    // A missing CategoryId reads as -1. So {"CategoryId":16} gets forRealEstate, while
    // {"CategoryId":2}, {} or a non-object body gets forAll.
    const bool realEstate = request.is_object() && request.value("CategoryId", -1) == 16;
    return realEstate ? forRealEstate : forAll;
  };
  standin().script("POST", "searchcounts", std::move(reply));
}

// Returns the shared opener's list by reference; it holds what was opened since SetUp cleared it.
const std::vector<std::string>& SearchScreenTest::openedUrls() const { return ui::UrlOpener::shared().openedURLs(); }

}  // namespace searchtest
