/*
 * Wraps the app's routes in a recorder: each route call is logged into a shared RouteLog with the
 * class name of the screen it came from, then passed on to the inner routes. Log-in and account
 * requests can instead be held in a LoginRouter that the log points to, and then never reach the
 * inner routes. The log is shared by pointer, so the routes of every environment a fixture
 * rebuilds append to the same list. screenClassName turns a screen's dynamic type into a bare
 * class name, and appendRouteCalls writes a finished test's calls to a per-process file that a
 * separate coverage test can read.
 */
#include "tests/support/screen/RecordingRoutes.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <utility>

#include "platform/ui/ViewController.h"

namespace screentest {

// typeid on a reference to a polymorphic class yields the dynamic type, so a subclass reports its
// own name rather than the base's.
std::string screenClassName(const ui::ViewController& screen) {
  const char* mangled = typeid(screen).name();
  int status = 0;
  // With a null buffer the demangler allocates the result with malloc; on failure status is
  // nonzero, the result is null, and the mangled name is used as it stands.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // Freeing null is a no-op, so this also holds when demangling failed.
  std::free(demangled);
  // Keeps what follows the last "::", e.g. "a::b::Foo" becomes "Foo"; a name without a namespace
  // is returned whole.
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

void appendRouteCalls(const std::vector<RouteCall>& calls) {
  const char* dir = std::getenv("KIVANO_ROUTE_LOG_DIR");
  // An unset or empty variable, or a test that called no route, writes nothing and creates no
  // folder or file.
  if (!dir || !*dir || calls.empty()) return;
  std::error_code error;
  // The error_code overload does not throw; if the folder cannot be made, the stream below fails
  // to open and the writes are dropped.
  std::filesystem::create_directories(dir, error);
  // The file is named by process id, so test processes running side by side never share a file;
  // append mode lets each later test in the same process add to it.
  std::ofstream out(std::filesystem::path(dir) / ("routes-" + std::to_string(::getpid()) + ".txt"), std::ios::app);
  for (const auto& call : calls) out << call.route << ' ' << call.opener << '\n';
}

namespace {

// Every override records first and forwards second, so a route that opens a screen which at once
// calls further routes is listed before those nested calls.
class RecordingRoutes final : public app::Routes {
 public:
  RecordingRoutes(std::shared_ptr<app::Routes> inner, std::shared_ptr<RouteLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  void showAdvertPager(ui::ViewController& from, app::AdvertPagerRequest request) override {
    record("showAdvertPager", from);
    inner_->showAdvertPager(from, std::move(request));
  }
  void showSellerList(ui::ViewController& from, app::SellerListRequest request) override {
    record("showSellerList", from);
    inner_->showSellerList(from, std::move(request));
  }
  void showResultsList(ui::ViewController& from, app::ResultsListRequest request) override {
    record("showResultsList", from);
    inner_->showResultsList(from, std::move(request));
  }
  void showSearchForm(ui::ViewController& from, app::SearchFormRequest request) override {
    record("showSearchForm", from);
    inner_->showSearchForm(from, std::move(request));
  }
  void showCategoryBrowser(ui::ViewController& from, app::CategoryBrowserRequest request) override {
    record("showCategoryBrowser", from);
    inner_->showCategoryBrowser(from, std::move(request));
  }
  void showEmailForm(ui::ViewController& from, app::EmailFormRequest request) override {
    record("showEmailForm", from);
    inner_->showEmailForm(from, std::move(request));
  }
  void showAttributeEntries(ui::ViewController& from, app::AttributeEntriesRequest request) override {
    record("showAttributeEntries", from);
    inner_->showAttributeEntries(from, std::move(request));
  }
  void showRangeOptions(ui::ViewController& from, app::RangeOptionsRequest request) override {
    record("showRangeOptions", from);
    inner_->showRangeOptions(from, std::move(request));
  }
  void showAttributeInput(ui::ViewController& from, app::AttributeInputRequest request) override {
    record("showAttributeInput", from);
    inner_->showAttributeInput(from, std::move(request));
  }
  void showNumberInput(ui::ViewController& from, app::NumberInputRequest request) override {
    record("showNumberInput", from);
    inner_->showNumberInput(from, std::move(request));
  }
  void showAddressForm(ui::ViewController& from, app::AddressFormRequest request) override {
    record("showAddressForm", from);
    inner_->showAddressForm(from, std::move(request));
  }
  void showChoiceList(ui::ViewController& from, app::ChoiceListRequest request) override {
    record("showChoiceList", from);
    inner_->showChoiceList(from, std::move(request));
  }
  void showPlaceSearch(ui::ViewController& from, app::PlaceSearchRequest request) override {
    record("showPlaceSearch", from);
    inner_->showPlaceSearch(from, std::move(request));
  }
  void showPublishedAdvert(ui::ViewController& from, app::PublishedAdvertRequest request) override {
    record("showPublishedAdvert", from);
    inner_->showPublishedAdvert(from, std::move(request));
  }
  void showAdvertManagement(ui::ViewController& from, app::AdvertManagementRequest request) override {
    record("showAdvertManagement", from);
    inner_->showAdvertManagement(from, std::move(request));
  }
  void showFavourites(ui::ViewController& from) override {
    record("showFavourites", from);
    inner_->showFavourites(from);
  }
  void showOwnAdverts(ui::ViewController& from) override {
    record("showOwnAdverts", from);
    inner_->showOwnAdverts(from);
  }
  void showSearchJobs(ui::ViewController& from) override {
    record("showSearchJobs", from);
    inner_->showSearchJobs(from);
  }
  void showAbout(ui::ViewController& from) override {
    record("showAbout", from);
    inner_->showAbout(from);
  }
  void showFeedbackForm(ui::ViewController& from) override {
    record("showFeedbackForm", from);
    inner_->showFeedbackForm(from);
  }
  void showContactCard(ui::ViewController& from, app::ContactCardRequest request) override {
    record("showContactCard", from);
    inner_->showContactCard(from, std::move(request));
  }
  void showSort(ui::ViewController& from, app::SortRequest request) override {
    record("showSort", from);
    inner_->showSort(from, std::move(request));
  }
  void showHitCounts(ui::ViewController& from, app::HitCountsRequest request) override {
    record("showHitCounts", from);
    inner_->showHitCounts(from, std::move(request));
  }
  void showSearchJobForm(ui::ViewController& from, app::SearchJobFormRequest request) override {
    record("showSearchJobForm", from);
    inner_->showSearchJobForm(from, std::move(request));
  }
  void showSearchJob(ui::ViewController& from, app::SearchJobRequest request) override {
    record("showSearchJob", from);
    inner_->showSearchJob(from, std::move(request));
  }
  void showSettings(ui::ViewController& from, app::SettingsRequest request) override {
    record("showSettings", from);
    inner_->showSettings(from, std::move(request));
  }
  void showRangeInput(ui::ViewController& from, app::RangeInputRequest request) override {
    record("showRangeInput", from);
    inner_->showRangeInput(from, std::move(request));
  }
  // The call is recorded even when it is held, so routeCalls and the LoginRouter both see it.
  void showLogIn(ui::ViewController& from, app::LogInRequest request) override {
    record("showLogIn", from);
    if (!heldInstead(request)) inner_->showLogIn(from, std::move(request));
  }
  // The account route takes a log-in request as well, so it can be held the same way.
  void showAccount(ui::ViewController& from, app::LogInRequest request) override {
    record("showAccount", from);
    if (!heldInstead(request)) inner_->showAccount(from, std::move(request));
  }

 private:
  // Called on the main thread only, as recordingRoutes requires; the vector has no lock.
  void record(const char* route, const ui::ViewController& from) { log_->calls.push_back({route, screenClassName(from)}); }
  // Reads accountStandIn at each call, so holdAccountRequests takes effect on routes made before
  // it. Two held requests leave calls at 2, with the opener and delegate of the second one.
  bool heldInstead(const app::LogInRequest& request) {
    const auto& standIn = log_->accountStandIn;
    if (!standIn) return false;
    ++standIn->calls;
    standIn->lastFromScreen = request.openedFrom;
    standIn->lastRequester = request.delegate;
    return true;
  }

  std::shared_ptr<app::Routes> inner_;
  std::shared_ptr<RouteLog> log_;
};

}  // namespace

// The concrete class stays in this file; callers see only the Routes interface.
std::shared_ptr<app::Routes> recordingRoutes(std::shared_ptr<app::Routes> inner, std::shared_ptr<RouteLog> log) {
  return std::make_shared<RecordingRoutes>(std::move(inner), std::move(log));
}

}  // namespace screentest
