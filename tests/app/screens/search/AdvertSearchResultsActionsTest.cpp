/*
 * Tests the actions the search results screen offers: favouriting an advert while logged in or
 * out, saving the search as a search job, opening an advert on the phone and the tablet, the sort,
 * hit-count and refine screens, the seller's list and the banner in the first footer. The
 * ResultsActions fixture builds on ResultsListTest with helpers that open a list of 45 hits,
 * either on its own or inside the tablet's tab column beside the detail pane, and that read the
 * tracking pushes. Each test scripts the server through standin(), opens the screen and acts
 * through driver() taps or direct delegate calls. It then runs settle() and driver().advance() so
 * pending requests, timers and transitions finish before it checks requests, events, presented
 * controllers and snapshots. Replies are scripted before the screen opens so that the first fetch
 * already receives them.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/screens/search/CategorySelectionView.h"
#include "app/screens/common/FooterLoadMoreView.h"
#include "app/screens/search/HeaderSearchResultsView.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/SortViewController.h"
#include "app/services/AdtechBannerView.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/EmptyScreens.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace {

using app::AdvertSearchResultsViewController;
using resultstest::Json;

// The fixture adds helpers for opening the results screen in a given layout, tapping its sort
// button, reading tracking pushes, and seeding favourites and search jobs on the server; tabs_ is
// set only by the tab-column opener.
class ResultsActions : public resultstest::ResultsListTest {
 protected:
  // A list of 45 hits of the stand-in, its first page shown.
  std::shared_ptr<AdvertSearchResultsViewController> openFortyFive() {
    // Scripts 45 ids with a total of 45. The first page holds 20 of them (the pager test finds 20
    // adverts), so later pages exist for the tests that scroll on.
    scriptIds(standinIds(45), 45);
    return open();
  }

  // The same list on the tablet as the app lays it out: in the search tab's stack, the tab column beside
  // the detail pane.
  std::shared_ptr<AdvertSearchResultsViewController> openFortyFiveInTheTabColumn() {
    // The tablet is chosen before any view is built, so every layout below uses tablet sizes.
    usePad();
    scriptIds(standinIds(45), 45);
    list()->save();
    auto screen = make<AdvertSearchResultsViewController>();
    // Set before the screen appears, as the search form does when it opens the list.
    screen->listIsOpenedFromScreen = app::ListOpenedFromSearchForm;
    tabs_ = std::make_shared<ui::TabBarController>();
    // The results screen sits in the first tab's stack; the other two tabs hold plain controllers
    // that only fill the bar.
    tabs_->setViewControllers({std::make_shared<ui::NavigationController>(screen),
                               std::make_shared<ui::NavigationController>(make<app::BaseViewController>()),
                               std::make_shared<ui::NavigationController>(make<app::BaseViewController>())});
    auto pane = make<app::AdvertDetailViewController>();
    // The pane is registered in the app state, where the results screen looks for it; later tests
    // read it back through the same getter.
    env()->state().setAdvertDetailViewController(pane);
    auto split = std::make_shared<ui::SplitViewController>();
    // Tab column on the left and pane on the right; the tests below expect the column to be 320
    // points wide.
    split->setViewControllers({tabs_, std::make_shared<ui::NavigationController>(pane)});
    window().setRootViewController(split);
    window().show();
    // The first page must arrive before the one-second advance, which lets the screen hand its
    // first result to the pane; the final settle then flushes whatever that step started.
    waitForList();
    driver().advance(1);
    settle();
    return screen;
  }
  // Converting to a nullptr target gives window coordinates, so controllers with different parents
  // can be compared frame to frame.
  static ui::Rect frameInWindow(ui::ViewController& controller) {
    return controller.view()->convertRect(controller.view()->bounds(), nullptr);
  }
  // Taps the list's sort button in its navigation bar.
  void tapSort(AdvertSearchResultsViewController& screen) {
    // The sort button is taken to be the last view on the right of the bar; the assert stops the
    // test instead of indexing an empty list.
    const auto& right = screen.navigationController()->navigationBar().rightViews();
    ASSERT_FALSE(right.empty());
    driver().tap(*right.back());
    // Settle, one second, settle: the sort screen's presentation completes before the caller
    // inspects it.
    settle();
    driver().advance(1);
    settle();
  }

  // Null unless openFortyFiveInTheTabColumn ran; only the tablet tests that use that layout read
  // it.
  std::shared_ptr<ui::TabBarController> tabs_;

  // The advert id the data layer held when the last event of that name went out ("" for none).
  std::optional<std::string> listingIdOf(const std::string& name) {
    const auto& pushes = tagPushes();
    // The i-- > 0 form counts from size-1 down to 0 without an unsigned value ever dropping below
    // zero.
    for (std::size_t i = pushes.size(); i-- > 0;) {
      // Parsing with exceptions off yields a discarded value for text that is not JSON; that value
      // is not an object, so such pushes are skipped.
      const auto json = Json::parse(pushes[i], nullptr, false);
      if (!json.is_object() || json.value("event", "") != name) continue;
      for (std::size_t j = i; j-- > 0;) {
        const auto layer = Json::parse(pushes[j], nullptr, false);
        if (layer.is_object() && layer.contains("listingId")) return layer.value("listingId", "");
      }
      return std::string();
    }
    return std::nullopt;
  }

  // Max's jobs on the server gain one for that query.
  void storeJobOnServer(const std::string& query) {
    // The member is looked up in the server's own store; the assert ends the test at once if it is
    // absent.
    auto max = standin().store().member(standin::kMemberMax.id);
    ASSERT_TRUE(max);
    const auto reply =
        standin().store().addSearchJob(*max, Json{{"Name", "Wohnung Zürich"}, {"SearchParameters", query}});
    ASSERT_EQ(reply.status, 200);
  }

  std::shared_ptr<velmo::VLAdvertDetailFavoriteList> favourites() {
    return context().client()->advertDetailFavoriteList();
  }
};

// ---- favourites ----

struct FavouriteCase {
  // Used both as the test-name suffix and inside the snapshot names.
  const char* name;
  // The advert is a favourite before the action; the test adds it through the favourites list
  // first.
  bool held;
  bool fromDetail;       // the change comes from the tablet's pane, not from the list's button
  int failStatus;        // > 0: the request answers this
  const char* method;    // the request expected
  // Every list interaction event expected after the action, in push order; events from other
  // screens are not compared.
  std::vector<std::string> events;
  // Whether the cell's favourite button is selected once the action has settled.
  bool markAfter;
};

class FavouriteToggle : public ResultsActions, public ::testing::WithParamInterface<FavouriteCase> {};

// Each case sets the starting favourite state, may script a failure, acts from the list's button
// or from the pane, and then checks the one request, the list events, the listing ids sent with
// them and the final mark.
TEST_P(FavouriteToggle, RequestsEventsAndMark) {
  const auto& c = GetParam();
  logIn();
  auto screen = openFortyFive();
  // The advert in item 1 is used; its id forms the request path favorites/<id>.
  auto advert = list()->advertAtIndex(1);
  const int id = advert->id();
  if (c.held) {
    favourites()->asyncAddToFavorites(velmo::AdvertId(id));
    settle();
  }
  const std::string path = "favorites/" + std::to_string(id);
  // The failure is scripted only for the expected method and path, so the list's other requests
  // are answered as usual.
  if (c.failStatus > 0) standin().script(c.method, path, {.status = c.failStatus, .body = "{}"});
  // Only pushes after this count mark the action's own events.
  const auto before = tagPushes().size();
  // The cell is looked up again after the action, because the list redraws and this pointer may no
  // longer be the shown cell.
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(1, 0));
  ASSERT_NE(cell, nullptr);
  if (c.held) {
    EXPECT_TRUE(cell->btnFavorite().isSelected());
  }
  driver().snapshot(*cell, std::string("results-favourite-before-") + c.name);

  if (c.fromDetail) {
    // The pane starts the change and says so; the list redraws but leaves the tracking to the pane.
    env()->state().setIsFavoritingFromDetail(true);
    favourites()->asyncAddToFavorites(velmo::AdvertId(id), advert);
  } else {
    driver().tap(cell->btnFavorite());
  }
  settle();

  // Exactly one request: the action must neither repeat nor skip the call, including in the case
  // from the pane.
  EXPECT_EQ(requestsTo(c.method, path).size(), 1u);
  std::vector<std::string> heard;
  for (std::size_t i = before; i < tagPushes().size(); ++i) {
    const auto json = Json::parse(tagPushes()[i], nullptr, false);
    const auto name = json.is_object() ? json.value("event", "") : "";
    // rfind with position 0 is a starts-with test; only the list's interaction events are
    // gathered.
    if (name.rfind("app_Interaction_PI-List", 0) == 0) heard.push_back(name);
  }
  EXPECT_EQ(heard, c.events);
  // The try event must be preceded by a push that carries the tapped advert's id.
  if (auto tried = listingIdOf("app_Interaction_PI-List-Try_Add_Favourite")) {
    EXPECT_EQ(*tried, std::to_string(id)) << "the tried advert goes with the event";
  }
  // For the done events the nearest earlier listingId must be empty (or absent), so the layer has
  // been cleared after the try.
  for (const char* done : {"app_Interaction_PI-List-Add_Favourite", "app_Interaction_PI-List-Delete_Favourite"}) {
    if (auto listing = listingIdOf(done)) {
      EXPECT_EQ(*listing, "") << done << " names no advert";
    }
  }
  cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(1, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->btnFavorite().isSelected(), c.markAfter);
  // A refused request also shows the error overlay with some text; the mark stays off, as
  // markAfter says.
  if (c.failStatus > 0) {
    EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
    EXPECT_FALSE(window().statusOverlay().status().empty());
  }
  driver().snapshot(*cell, std::string("results-favourite-after-") + c.name);
}

// Add: PUT, the try and add events, marked. Remove: DELETE, only the delete event, unmarked.
// FromThePane: PUT, no list events, marked. Refused: a PUT answered 401, only the try event,
// unmarked. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FavouriteToggle,
    ::testing::Values(
        FavouriteCase{"Add", false, false, 0, "PUT",
                      {"app_Interaction_PI-List-Try_Add_Favourite", "app_Interaction_PI-List-Add_Favourite"}, true},
        FavouriteCase{"Remove", true, false, 0, "DELETE", {"app_Interaction_PI-List-Delete_Favourite"}, false},
        FavouriteCase{"FromThePane", false, true, 0, "PUT", {}, true},
        FavouriteCase{"Refused", false, false, 401, "PUT", {"app_Interaction_PI-List-Try_Add_Favourite"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Logged out: the log-in first, then the add, only for an advert not held yet.
struct LoggedOutCase {
  const char* name;
  // True when the member's favourites already hold the advert, which shows only after the log-in.
  bool heldOnceLoggedIn;
  bool closeInstead;  // the log-in is closed without success; a later log-in follows
  // The number of PUTs expected after the log-in delay: 1 when the advert must still be added, 0
  // when it is held or the pending add was dropped.
  std::size_t puts;
};

class FavouriteLoggedOut : public ResultsActions, public ::testing::WithParamInterface<LoggedOutCase> {};

// A logged-out tap asks the router for the log-in and sends nothing; after the log-in and
// kAfterLoginDelay the add goes out only if it is still needed, and a favourite revealed by the
// log-in is never deleted.
TEST_P(FavouriteLoggedOut, LogsInFirstAndAddsOnlyWhatIsNotHeld) {
  const auto& c = GetParam();
  // The installed router records log-in requests instead of showing a screen; the test reads
  // calls, lastFromScreen and lastRequester.
  auto router = installRouter();
  auto screen = openFortyFive();
  const int id = list()->advertAtIndex(0)->id();
  const std::string path = "favorites/" + std::to_string(id);
  // The member logs in, adds the advert and logs out again, so the device's list holds it while
  // nobody is logged in.
  if (c.heldOnceLoggedIn) {
    // The member's favourites on the device hold it; it shows only once the member is logged in.
    logIn();
    favourites()->asyncAddToFavorites(velmo::AdvertId(id));
    settle();
    context().client()->currentMember()->logout();
  }
  const auto putsBefore = requestsTo("PUT", path).size();
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  // Logged out, the mark is off even when the device's list holds the advert.
  EXPECT_FALSE(cell->btnFavorite().isSelected());
  driver().tap(cell->btnFavorite());
  EXPECT_EQ(router->calls, 1);
  EXPECT_EQ(router->lastFromScreen, app::AccountOpenedFromList);
  // lastRequester is weak; locking it must give this screen, which is the log-in's delegate.
  EXPECT_EQ(router->lastRequester.lock(), screen);
  EXPECT_EQ(requestsTo("PUT", path).size(), putsBefore) << "nothing before the log-in";

  // Closing the log-in first drops the pending add, so the later log-in adds nothing (puts is 0).
  if (c.closeInstead) screen->loginViewDidClose();
  logIn();
  // The log-in reads the member's favourites.
  favourites()->asyncUpdateFavorites();
  settle();
  screen->loginViewDidLogin();
  settle();
  EXPECT_EQ(requestsTo("PUT", path).size(), putsBefore) << "not before the delay";
  // The add waits for this delay after the log-in; the check just above confirms nothing went out
  // earlier.
  driver().advance(AdvertSearchResultsViewController::kAfterLoginDelay);
  settle();
  EXPECT_EQ(requestsTo("PUT", path).size() - putsBefore, c.puts);
  EXPECT_TRUE(requestsTo("DELETE", path).empty()) << "a favourite the log-in revealed stays";
  // Held when it was held before or a PUT went out: NotHeld true, AlreadyHeld true,
  // ClosedThenLaterLogIn false.
  EXPECT_EQ(favourites()->contains(velmo::AdvertId(id)), c.heldOnceLoggedIn || c.puts > 0);
}

// One case per path: a plain add, a favourite the log-in reveals, and a closed log-in followed by
// a later one.
INSTANTIATE_TEST_SUITE_P(Cases, FavouriteLoggedOut,
                         ::testing::Values(LoggedOutCase{"NotHeld", false, false, 1},
                                           LoggedOutCase{"AlreadyHeld", true, false, 0},
                                           LoggedOutCase{"ClosedThenLaterLogIn", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- save as search job ----

TEST_F(ResultsActions, AStoredSearchJobGivesTheAlertAndOpensNothing) {
  logIn();
  search()->setSearchText("Wohnung");
  auto screen = open();
  // The job stores the search's query string, which is how the same search is recognised as
  // already saved.
  storeJobOnServer(search()->toString());
  context().client()->searchJobList()->asyncUpdateSearchJobs();
  settle();
  ASSERT_NE(screen->headerSearchResultView(), nullptr);
  driver().tap(screen->headerSearchResultView()->btnSavedSearch());
  ASSERT_NE(driver().visibleAlert(), nullptr);
  EXPECT_EQ(driver().visibleAlert()->message(), env()->text("apps.message.searchjobexists"));
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  driver().snapshot("results-phone-search-job-exists");
}

// On the tablet a search not yet saved opens the search-job form as one popup, 320 wide, 20 points
// from the window's top and as tall as heightOfView gives, with no alert.
TEST_F(ResultsActions, ANewSearchOpensTheSearchJobFormAsATabletPopup) {
  usePad();
  logIn();
  auto screen = openFortyFive();
  driver().tap(screen->headerSearchResultView()->btnSavedSearch());
  settle();
  ASSERT_EQ(window().popupPresenter().count(), 1u);
  const auto& popup = window().popupPresenter().popups().front();
  EXPECT_EQ(popup.view->frame().size.width, 320);
  EXPECT_EQ(popup.view->convertRect(popup.view->bounds(), nullptr).origin.y, 20);
  EXPECT_EQ(popup.view->frame().size.height, app::SearchJobViewController::heightOfView(*env()));
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  driver().snapshot("results-save-search-job-form-pad");
}

// Logged out: the log-in first, then the form; a search the member's jobs already hold gives the alert.
struct SaveLoggedOutCase {
  const char* name;
  bool storedOnServer;  // max's jobs on the server hold this search (the device does not know yet)
  bool formOpens;
};

class SaveLoggedOut : public ResultsActions, public ::testing::WithParamInterface<SaveLoggedOutCase> {};

// A logged-out save requests the log-in and keeps the job pending; after the log-in and the delay
// the member's jobs are read once from the server, and that decides between the form and the
// alert. The pending flag is cleared in both cases.
TEST_P(SaveLoggedOut, LogsInThenChecksTheMembersJobsFromTheServer) {
  const auto& c = GetParam();
  auto router = installRouter();
  auto screen = openFortyFive();
  // The job exists only on the server, so the device learns of it only from the read that follows
  // the log-in.
  if (c.storedOnServer) storeJobOnServer(search()->toString());
  ASSERT_NE(screen->headerSearchResultView(), nullptr);
  screen->saveAsSearchJob();
  EXPECT_EQ(router->calls, 1);
  EXPECT_TRUE(screen->shouldAddSearchJob());
  logIn();
  screen->loginViewDidLogin();
  driver().advance(AdvertSearchResultsViewController::kAfterLoginDelay);
  settle();
  // Exactly one read of the job list, which is what lets the HeldByTheServer case end in the
  // alert.
  EXPECT_EQ(requestsTo("GET", "searchjobs").size(), 1u) << "the member's jobs are read after the log-in";
  EXPECT_EQ(screen->presentedViewController() != nullptr, c.formOpens);
  EXPECT_EQ(driver().visibleAlert() != nullptr, !c.formOpens);
  EXPECT_FALSE(screen->shouldAddSearchJob());
}

// NewSearch ends with the form presented; HeldByTheServer ends with the alert and no form.
INSTANTIATE_TEST_SUITE_P(Cases, SaveLoggedOut,
                         ::testing::Values(SaveLoggedOutCase{"NewSearch", false, true},
                                           SaveLoggedOutCase{"HeldByTheServer", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the log-in clears the pending job, so a later log-in followed by the delay presents
// nothing.
TEST_F(ResultsActions, AClosedLogInDropsThePendingSearchJob) {
  installRouter();
  auto screen = openFortyFive();
  screen->saveAsSearchJob();
  screen->loginViewDidClose();
  EXPECT_FALSE(screen->shouldAddSearchJob());
  logIn();
  screen->loginViewDidLogin();
  driver().advance(AdvertSearchResultsViewController::kAfterLoginDelay);
  settle();
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// ---- opening an advert ----

TEST_F(ResultsActions, OnThePhoneThePagerGetsTheResultOrderAndTheTappedPosition) {
  // On the phone a tap on item 3 pushes the pager with the 20 loaded adverts in list order, item 3
  // selected, the bottom bar hidden, and one opening event.
  auto screen = openFortyFive();
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(3, 0));
  ASSERT_NE(cell, nullptr);
  driver().tap(*cell);
  settle();
  auto* pager = dynamic_cast<app::AdvertDetailCollectionViewController*>(stack_->topViewController());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->openFromScreen(), app::DetailOpenedFromSearchResults);
  ASSERT_EQ(pager->adverts().size(), 20u);
  for (int i = 0; i < 20; ++i) {
    ASSERT_NE(pager->adverts()[static_cast<std::size_t>(i)], nullptr);
    EXPECT_EQ(pager->adverts()[static_cast<std::size_t>(i)]->id(), list()->advertAtIndex(i)->id()) << i;
  }
  ASSERT_TRUE(pager->selectedIndexPath());
  EXPECT_EQ(pager->selectedIndexPath()->item(), 3);
  EXPECT_TRUE(pager->hidesBottomBarWhenPushed());
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), 1u);
  // Only the tapped advert is fetched whole; the pager does not build the first page on its way to it.
  for (int i = 0; i < 20; ++i) {
    const auto path = "advertdetails/" + std::to_string(list()->advertAtIndex(i)->id());
    // Only advert 3's detail is requested, once; the 19 others in the pager are not fetched.
    EXPECT_EQ(requestsTo("GET", path).size(), i == 3 ? 1u : 0u) << i;
  }
}

// On the tablet the pane is created and its view loaded before the list opens; after a tick it
// holds the first result. The title is position over total, so item 2 shows "3 / 45".
TEST_F(ResultsActions, OnThePadThePaneTakesTheAdvertItsPositionAndTheList) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  pane->view();
  auto screen = openFortyFive();
  driver().advance(0.01);
  settle();
  EXPECT_EQ(pane->title(), "1 / 45");
  const auto opened = events("app_Detail_KPI-From_List").size();

  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(2, 0));
  ASSERT_NE(cell, nullptr);
  driver().tap(*cell);
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), list()->advertAtIndex(2)->id());
  EXPECT_EQ(pane->title(), "3 / 45");
  EXPECT_EQ(pane->openFromScreen(), app::DetailOpenedFromSearchResults);
  // The pane reports back to the results screen, so the pane's delegate must be this same object.
  EXPECT_EQ(pane->detailDelegate(), std::static_pointer_cast<app::AdvertDetailViewDelegate>(screen));
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 1);
  driver().snapshot("results-pad-pane-third");

  // The selected advert again: nothing; the first one again: opened anew.
  screen->didSelectItem(screen->collectionView(), ui::IndexPath::forItem(2, 0));
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 1);
  screen->didSelectItem(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  screen->didSelectItem(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 3);
  EXPECT_EQ(pane->title(), "1 / 45");
}

// The pane could not have an advert in full (its fetch failed): a tap on it in the list tries again, the
// first result as any other. An advert the pane has in full is not reloaded by a tap on it (the first
// result excepted), nor by the list's own selection when the list shows again after a screen covered
// the whole window (the gallery, a share sheet).
TEST_F(ResultsActions, OnThePadATapRetriesAnAdvertThePaneCouldNotLoadInFullAndTheListsReturnDoesNot) {
  const auto ids = standinIds(45);
  const std::string first = "advertdetails/" + std::to_string(ids[0]);
  const std::string third = "advertdetails/" + std::to_string(ids[2]);
  // once(500) fails only the first request to each of these paths, so each advert loads in full on
  // its second try.
  standin().script("GET", first, servicestest::once(500));
  standin().script("GET", third, servicestest::once(500));
  // Opening sends the first result to the pane, which uses up the single failure scripted for it.
  auto screen = openFortyFiveInTheTabColumn();
  auto pane = std::dynamic_pointer_cast<app::AdvertDetailViewController>(env()->state().advertDetailViewController());
  ASSERT_NE(pane, nullptr);
  auto tapItem = [&](int item) {
    auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(item, 0));
    ASSERT_NE(cell, nullptr);
    driver().tap(*cell);
    settle();
  };
  ASSERT_NE(pane->shownAdvert(), nullptr);
  EXPECT_EQ(pane->shownAdvert()->id(), ids[0]) << "the first result goes to the pane";
  EXPECT_EQ(requestsTo("GET", first).size(), 1u);
  EXPECT_FALSE(pane->shownAdvert()->isFullyPopulated()) << "its fetch failed";
  // Trace: tap 0 gives +1; tap 2 (failing) gives +2; tap 2 again (retried, now full) gives +3; a
  // further tap 2 leaves it at +3.
  const auto opened = events("app_Detail_KPI-From_List").size();

  // The first result again: fetched again, now in full, and counted.
  tapItem(0);
  EXPECT_EQ(requestsTo("GET", first).size(), 2u);
  EXPECT_TRUE(pane->shownAdvert()->isFullyPopulated());
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 1);

  // The third, whose fetch fails, then tapped again: tried again.
  tapItem(2);
  EXPECT_EQ(requestsTo("GET", third).size(), 1u);
  EXPECT_FALSE(pane->shownAdvert()->isFullyPopulated());
  tapItem(2);
  EXPECT_EQ(requestsTo("GET", third).size(), 2u);
  EXPECT_EQ(pane->shownAdvert()->id(), ids[2]);
  EXPECT_TRUE(pane->shownAdvert()->isFullyPopulated());
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 3);
  // Now in full: tapped again, nothing happens.
  tapItem(2);
  EXPECT_EQ(requestsTo("GET", third).size(), 2u);
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 3);

  // A screen over the whole window closes: the list selects its advert again, which the pane shows.
  auto cover = make<app::EmptyScreenViewController>("apps.search");
  // A screen presented over the whole window and then dismissed makes the list select its advert
  // again; the pane keeps it without a new fetch and without an event.
  window().rootViewController()->presentViewController(cover, false);
  settle();
  driver().advance(1);
  settle();
  cover->dismissViewController(false);
  driver().advance(1);
  settle();
  EXPECT_EQ(pane->shownAdvert()->id(), ids[2]);
  EXPECT_EQ(requestsTo("GET", third).size(), 2u) << "not reloaded";
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), opened + 3) << "not counted";
}

// An advert number's advert goes to the tablet's pane as a tap on it would: title 1 / 1, opened as a
// single advert, the list as the pane's delegate, and counted as an opening.
TEST_F(ResultsActions, OnThePadAnAdvertNumberShowsItsAdvertInThePane) {
  // A search for an advert's number gives one hit, which reaches the pane as a single advert
  // titled "1 / 1" and counted once; the list selects item 0 and is titled "1 Treffer".
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  pane->view();
  const int id = standinIds(1).at(0);
  // The second argument is the search text, here the id of the only scripted advert.
  auto screen = open(app::ListOpenedFromSearchForm, std::to_string(id));
  driver().advance(1);
  settle();
  ASSERT_NE(pane->selectedAdvertDetail(), nullptr) << "the pane is not left empty";
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), id);
  EXPECT_EQ(pane->title(), "1 / 1");
  EXPECT_EQ(pane->openFromScreen(), app::DetailOpenedFromSingleAdvert);
  EXPECT_EQ(pane->detailDelegate(), std::static_pointer_cast<app::AdvertDetailViewDelegate>(screen));
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), 1u);
  ASSERT_TRUE(screen->selectedIndexPath());
  EXPECT_EQ(*screen->selectedIndexPath(), ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(screen->title(), "1 Treffer");
  driver().snapshot("results-pad-advert-number-pane");
}

TEST_F(ResultsActions, BackFromTheAdvertAtThirtySevenShowsItemSeventeenOfTheSecondPage) {
  // 40 hits make two pages of 20; once the second arrives it forms section 1, so index 37 is item
  // 17 of that section (37 - 20).
  scriptIds(standinIds(40), 40);
  auto screen = open();
  // The pager covers the list and fetches the second page, which the covered list does not hear.
  stack_->pushViewController(make<app::EmptyScreenViewController>("apps.search"), false);
  settle();
  list()->asyncGetAdvertDetails();
  waitForList();
  auto& cv = screen->collectionView();
  EXPECT_EQ(cv.numberOfSections(), 1);
  // Going back at advert 37, the pager tells the list before it pops itself.
  screen->scrollToAdvertAtIndex(37);
  stack_->popViewController(false);
  settle();
  cv.layoutIfNeeded();
  EXPECT_EQ(cv.numberOfSections(), 2);
  const auto target = ui::IndexPath::forItem(17, 1);
  const auto attributes = cv.layoutAttributesForItem(target);
  ASSERT_TRUE(attributes);
  // Centred as far as the end of the content allows: wholly in view, well below the top.
  const double top = cv.contentOffset().y, bottom = top + cv.bounds().size.height;
  // The item's top must lie at least a quarter of the height below the visible top, and its bottom
  // inside the view.
  EXPECT_GE(attributes->frame.minY(), top + cv.bounds().size.height / 4);
  EXPECT_LE(attributes->frame.maxY(), bottom);
  driver().snapshot("results-phone-back-at-37");
}

// ---- sort, hit counts, refine ----

// On the tablet the sort screen covers the list's column, beside the detail pane, not a popup over the
// window; a new choice closes it and searches with that sort, the option in force only closes it.
TEST_F(ResultsActions, OnTheTabletTheSortScreenCoversTheListsColumnAndAChoiceSearchesAgain) {
  // On the tablet the sort screen is presented from the list's stack over exactly that column (320
  // wide, x 330 left uncovered for the pane); picking the option in force only closes it, while
  // another option closes it and searches once with that field and order.
  auto screen = openFortyFiveInTheTabColumn();
  const auto searches = requestsTo("POST", "search").size();
  tapSort(*screen);
  auto stack = screen->sortNavigationController();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(window().popupPresenter().count(), 0u) << "no popup, no dimmed window";
  EXPECT_EQ(screen->navigationController()->presentedViewController(), stack.get());
  EXPECT_EQ(frameInWindow(*stack), frameInWindow(*screen->navigationController())) << "the list's column";
  EXPECT_EQ(frameInWindow(*stack).size.width, 320);
  EXPECT_FALSE(frameInWindow(*stack).contains({330, 300})) << "the pane stays uncovered";
  driver().snapshot("results-pad-sort-column");
  auto* sort = dynamic_cast<app::SortViewController*>(stack->viewControllers().front().get());
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->searchParameters, search());
  ASSERT_GE(sort->sortOptions().size(), 2u);

  // The option in force: closed, nothing sent.
  if (sort->selectedIndex() < sort->sortOptions().size()) {
    ASSERT_TRUE(driver().tapRow(*sort->tableView(), ui::IndexPath::forRow(static_cast<int>(sort->selectedIndex()), 0)));
    settle();
    driver().advance(1);
    settle();
    EXPECT_EQ(screen->navigationController()->presentedViewController(), nullptr);
    EXPECT_EQ(requestsTo("POST", "search").size(), searches);
    tapSort(*screen);
    ASSERT_EQ(screen->navigationController()->presentedViewController(), stack.get()) << "the same stack again";
  }

  // Takes an option other than the one in force: with index 1 selected it picks 0, otherwise it
  // picks 1.
  const std::size_t choice = sort->selectedIndex() == 1 ? 0 : 1;
  const auto field = sort->sortOptions()[choice]->sortField();
  const bool ascending = sort->sortOptions()[choice]->isAscending();
  ASSERT_TRUE(driver().tapRow(*sort->tableView(), ui::IndexPath::forRow(static_cast<int>(choice), 0)));
  waitForList();
  driver().advance(1);
  settle();
  EXPECT_EQ(screen->navigationController()->presentedViewController(), nullptr) << "a choice closes it";
  EXPECT_FALSE(stack->view()->superview()) << "its view left the column";
  EXPECT_FALSE(screen->navigationController()->view()->isHidden());
  ASSERT_EQ(requestsTo("POST", "search").size(), searches + 1);
  const auto body = Json::parse(requestsTo("POST", "search").back().body);
  // An option without a field expects the body's SortField to be absent or "".
  EXPECT_EQ(body.value("SortField", ""), field.value_or(""));
  // The default is the opposite of the expected value, so a missing SortOrder fails the check.
  EXPECT_EQ(body.value("SortOrder", !ascending), ascending);
  // A search started by the sort is marked ListOpenedFromNewSort.
  EXPECT_EQ(screen->listIsOpenedFromScreen, app::ListOpenedFromNewSort);
  driver().snapshot("results-pad-sort-closed");
}

// On the tablet the hit counts cover the tab column (presented from the tab bar), not a popup over the
// window; Cancel closes them unchanged, a category closes them and searches in it sorted by date.
TEST_F(ResultsActions, OnTheTabletTheHitCountsCoverTheTabColumnAndACategorySearchesInIt) {
  // The hit counts reply gives counts for categories 1501 and 4.
  standin().script("POST", "searchcounts", {.body = R"({"1501":3,"4":10})"});
  auto screen = openFortyFiveInTheTabColumn();
  // Taps the category button and returns the counts screen from the stack that tabs_ presents, or
  // null if nothing was presented there.
  auto openCounts = [&]() -> app::CategoryCountViewController* {
    driver().tap(screen->headerSearchResultView()->btnCategory());
    settle();
    driver().advance(1);
    settle();
    auto* stack = dynamic_cast<ui::NavigationController*>(tabs_->presentedViewController());
    if (!stack) return nullptr;
    return dynamic_cast<app::CategoryCountViewController*>(stack->viewControllers().front().get());
  };
  auto* counts = openCounts();
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(window().popupPresenter().count(), 0u) << "no popup, no dimmed window";
  auto* stack = counts->navigationController();
  EXPECT_EQ(frameInWindow(*stack), frameInWindow(*tabs_)) << "the tab column";
  EXPECT_EQ(frameInWindow(*stack).size.width, 320);
  EXPECT_EQ(counts->searchCounts(), screen->searchCounts());
  driver().snapshot("results-pad-counts-column");

  // Cancel: closed, the search unchanged, nothing sent.
  const auto searches = requestsTo("POST", "search").size();
  // Cancel is taken as the first view on the left of the counts stack's bar; null if that side is
  // empty.
  auto* cancel = stack->navigationBar().leftViews().empty() ? nullptr : stack->navigationBar().leftViews().front().get();
  ASSERT_NE(cancel, nullptr);
  driver().tap(*cancel);
  settle();
  driver().advance(1);
  settle();
  EXPECT_EQ(tabs_->presentedViewController(), nullptr);
  EXPECT_FALSE(tabs_->view()->isHidden());
  EXPECT_EQ(requestsTo("POST", "search").size(), searches);
  // The search keeps the category it started with.
  EXPECT_EQ(search()->categoryId(), 0);

  counts = openCounts();
  ASSERT_NE(counts, nullptr);
  int row = -1;
  // The table's rows sit one below categoryCounts, so the entry at index i is in row i+1; row
  // stays -1 if category 4 is missing.
  for (std::size_t i = 0; i < counts->categoryCounts().size(); ++i)
    if (counts->categoryCounts()[i].category() && counts->categoryCounts()[i].category()->id() == 4)
      row = static_cast<int>(i) + 1;
  ASSERT_GT(row, 0);
  ASSERT_TRUE(driver().tapRow(*counts->tableView(), {0, row}));
  waitForList();
  driver().advance(1);
  settle();
  EXPECT_EQ(tabs_->presentedViewController(), nullptr) << "a category closes them";
  ASSERT_EQ(requestsTo("POST", "search").size(), searches + 1);
  const auto body = Json::parse(requestsTo("POST", "search").back().body);
  EXPECT_EQ(body.value("CategoryId", 0), 4);
  // A category choice sends SortField "dpo" with SortOrder false; the default true makes a missing
  // key fail.
  EXPECT_EQ(body.value("SortField", ""), "dpo");
  EXPECT_EQ(body.value("SortOrder", true), false);
  // Unlike a new sort, a category choice leaves the list marked as opened from the search form.
  EXPECT_EQ(screen->listIsOpenedFromScreen, app::ListOpenedFromSearchForm);
  driver().snapshot("results-pad-counts-closed");
}

// Category 1501 gets a count of 3 from the server, but its cell shows no count; tapping it only
// shows the alert, keeps the category and sends no search.
TEST_F(ResultsActions, InTheHitCountsADescendantOfTheBlockedCategoryHasNoCountAndOnlyAlerts) {
  search()->setSearchText("Velo");
  standin().script("POST", "searchcounts", {.body = R"({"1501":3,"4":10})"});
  auto screen = openFortyFive();
  driver().tap(screen->headerSearchResultView()->btnCategory());
  settle();
  // On the phone the counts stack is presented by the results screen itself, not by a tab bar.
  auto* stack = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
  ASSERT_NE(stack, nullptr);
  auto* counts = dynamic_cast<app::CategoryCountViewController*>(stack->viewControllers().front().get());
  ASSERT_NE(counts, nullptr);
  int row = -1;
  for (std::size_t i = 0; i < counts->categoryCounts().size(); ++i)
    if (counts->categoryCounts()[i].category() && counts->categoryCounts()[i].category()->id() == 1501)
      row = static_cast<int>(i) + 1;
  ASSERT_GT(row, 0) << "Kontakte is listed";
  auto* cell = dynamic_cast<app::CategorySelectionCell*>(counts->tableView()->cellForRow({0, row}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->categorySelectionView().categoryCounter(), std::nullopt) << "no count for a blocked category";
  const auto searches = requestsTo("POST", "search").size();
  ASSERT_TRUE(driver().tapRow(*counts->tableView(), {0, row}));
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), env()->text("apps.message.noerotic"));
  EXPECT_EQ(search()->categoryId(), 0);
  EXPECT_EQ(requestsTo("POST", "search").size(), searches);
}

struct RefineCase {
  const char* name;
  bool pad;
};

class Refine : public ResultsActions, public ::testing::WithParamInterface<RefineCase> {};

// Tapping the search button stores a backup of the search, sends the inline-edit event and
// presents the form in refine mode (as a 320-wide popup on the tablet). A search from the form
// marks the list ListOpenedFromRefineSearch and sends the keyword event.
TEST_P(Refine, KeepsABackupOpensTheFormAndSearchesAgainWithCodeFive) {
  if (GetParam().pad) usePad();
  search()->setSearchText("Golf");
  auto screen = open(app::ListOpenedFromHomeKeyword);
  // The backup is computed before the tap, so it reflects the search as it was when the form
  // opened.
  const auto backup = app::SearchHelper::backupSearchParameters(search());
  driver().tap(screen->headerSearchResultView()->btnSearch());
  settle();
  EXPECT_EQ(env()->state().backupQueryString(), backup);
  EXPECT_EQ(events("app_Interaction_PI-List-Edit_Search_Inline").size(), 1u);
  auto* stack = presentedStack(*screen);
  ASSERT_NE(stack, nullptr);
  auto* form = dynamic_cast<app::SearchViewController*>(stack->viewControllers().front().get());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isRefineSearch());
  if (GetParam().pad) {
    // A 320-wide popup like the search-job form, its search button inside the popup and the window.
    const auto& popup = window().popupPresenter().popups().back();
    const auto frame = popup.view->convertRect(popup.view->bounds(), nullptr);
    EXPECT_EQ(frame.size.width, 320);
    EXPECT_EQ(frame.origin.y, 20);
    // The popup's bottom must stay inside the window, and the form's search button inside the
    // popup.
    EXPECT_LE(frame.maxY(), window().bounds().size.height);
    auto* button = ui::testing::Driver::find<ui::Button>(
        *form->view(), [](ui::Button& b) { return b.accessibilityIdentifier() == "btnSearch"; });
    ASSERT_NE(button, nullptr);
    const auto placed = button->convertRect(button->bounds(), nullptr);
    EXPECT_GE(placed.minY(), frame.minY());
    EXPECT_LE(placed.maxY(), frame.maxY());
    EXPECT_LE(placed.maxX(), frame.maxX());
    EXPECT_TRUE(ui::testing::Driver::isShowing(*button));
    for (auto* table : ui::testing::Driver::findAll<ui::TableView>(*form->view()))
      EXPECT_LE(table->bounds().size.width, 320) << "the rows keep to the popup";
    // The reset link under the rows too, at its first showing (no rebuild has made it anew).
    auto* reset = ui::testing::Driver::find<ui::Button>(
        *form->view(), [](ui::Button& b) { return b.accessibilityIdentifier() == "btnResetFilters"; });
    ASSERT_NE(reset, nullptr);
    EXPECT_LE(reset->bounds().size.width, 320);
  }
  driver().snapshot(GetParam().pad ? "results-pad-refine-popup" : "results-phone-refine-modal");

  const auto searches = requestsTo("POST", "search").size();
  // Opened from the home keyword, the list has sent no search event yet, so the event checked
  // below comes only from the refine search.
  EXPECT_TRUE(eventsStartingWith("app_Search_KPI").empty()) << "the home keyword sends no conditions";
  // Called as the form's delegate would be when its search button is tapped.
  screen->searchControllerDidTapSearch("");
  waitForList();
  EXPECT_EQ(requestsTo("POST", "search").size(), searches + 1);
  EXPECT_EQ(screen->listIsOpenedFromScreen, app::ListOpenedFromRefineSearch);
  EXPECT_EQ(eventsStartingWith("app_Search_KPI"), (std::vector<std::string>{"app_Search_KPI-Keyword"}));
}

INSTANTIATE_TEST_SUITE_P(Devices, Refine, ::testing::Values(RefineCase{"Phone", false}, RefineCase{"Pad", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no hits, the no-results view's buttons open the refine form (with its event) and start a
// search-job save, which waits for the log-in when logged out.
TEST_F(ResultsActions, TheNoResultsButtonsRefineAndSave) {
  installRouter();
  search()->setSearchText("zzqx-gibt-es-nicht");
  auto screen = open();
  ASSERT_TRUE(screen->isNoSearchResultsViewVisible());
  screen->noSearchResultsViewController()->openNewSearch();
  settle();
  EXPECT_NE(screen->presentedViewController(), nullptr) << "the refine form";
  EXPECT_EQ(events("app_Interaction_PI-List-Edit_Search_Inline").size(), 1u);
  // The form is dismissed first, so the second button acts on an uncovered screen.
  screen->dismissViewController(false);
  settle();
  screen->noSearchResultsViewController()->saveSearchJob();
  EXPECT_TRUE(screen->shouldAddSearchJob()) << "logged out: the save waits for the log-in";
}

// ---- the seller's list from the results ----

TEST_F(ResultsActions, TheMoreListingsOfThePaneOpenTheSellersListOnTheResultsStack) {
  // The pane's "more listings" call pushes the seller's list onto the results stack with this
  // screen as its searchOpener; the search it sends carries the seller as MemberId and yields
  // items.
  auto screen = openFortyFive();
  auto seller = list()->advertAtIndex(0)->userId();
  auto memberList = context().client()->advertDetailMemberList();
  screen->showMoreListing(seller);
  settle();
  // Waits until both of the member list's fetches have finished and been cleared.
  pumpUntil([&] { return !memberList->getAdvertDetailsIdsOperation() && !memberList->getAdvertDetailsOperation(); });
  settle();
  auto* sellers = dynamic_cast<app::AdvertListMemberViewController*>(stack_->topViewController());
  ASSERT_NE(sellers, nullptr);
  EXPECT_EQ(sellers->searchOpener.lock(), screen);
  const auto body = Json::parse(requestsTo("POST", "search").back().body);
  EXPECT_EQ(body.value("MemberId", 0), seller);
  EXPECT_GT(sellers->collectionView().numberOfItems(0), 0);
}

// ---- the banner of the first footer ----

class ResultsBanner : public ResultsActions {
 protected:
  // Uses servicestest::testConfiguration(), under which the test below expects exactly one ad
  // request.
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }
};

// Footer height trace: kHeight before any ad; kHeight + 50 + 10 after a 50-point ad, the banner
// sitting 10 down in the footer; 50 + 10 once page 2 takes the load-more part; 0 when the banner
// reports no ad.
TEST_F(ResultsBanner, TheFirstFooterCarriesTheBannerOnceAnAdCame) {
  auto screen = openFortyFive();
  auto adRequests = [this] {
    std::size_t n = 0;
    // Counts the pings whose URL contains "/ads/request"; the bool adds 1 for each match.
    for (const auto& r : pings()) n += r.url.find("/ads/request") != std::string::npos;
    return n;
  };
  EXPECT_EQ(adRequests(), 1u) << "the first page asks for the list's banner";
  auto* banner = screen->bannerView();
  ASSERT_NE(banner, nullptr);
  auto& cv = screen->collectionView();
  auto footerHeight = [&] { return screen->referenceSizeForFooter(cv, cv.collectionViewLayout(), 0).height; };
  EXPECT_EQ(footerHeight(), app::FooterLoadMoreView::kHeight) << "no ad came: the footer keeps only its load-more part";

  // The banner view reports an ad of 50 points.
  screen->adtechBannerViewResize(cv.bounds().size.width, 50);
  screen->adtechBannerViewDidFetchAd(true);
  settle();
  EXPECT_EQ(footerHeight(), app::FooterLoadMoreView::kHeight + 50 + 10);
  // Item 19 is the last of the first page, so scrolling to it lays out section 0's footer, which
  // can then be read.
  cv.scrollToItem(ui::IndexPath::forItem(19, 0), ui::ScrollPositionTop, false);
  cv.layoutIfNeeded();
  auto* footer = cv.supplementaryView(ui::CollectionView::kElementKindSectionFooter, 0);
  ASSERT_NE(footer, nullptr);
  // The footer holds the banner under kBannerTag, and it is the screen's own banner view.
  EXPECT_EQ(footer->viewWithTag(AdvertSearchResultsViewController::kBannerTag), banner);
  EXPECT_FALSE(banner->isHidden());
  EXPECT_EQ(banner->frame().origin.y, 10);

  // Page 2 moves the load-more part to its own footer; the banner stays with the first.
  scrollToEnd(*screen);
  EXPECT_EQ(adRequests(), 1u) << "only the first page asks for a banner";
  EXPECT_EQ(footerHeight(), 50 + 10);
  cv.scrollToItem(ui::IndexPath::forItem(19, 0), ui::ScrollPositionTop, false);
  cv.layoutIfNeeded();
  driver().snapshot("results-phone-banner-slot");

  screen->adtechBannerViewDidFetchAd(false);
  EXPECT_EQ(footerHeight(), 0) << "a banner without an ad takes no room";
}

}  // namespace
