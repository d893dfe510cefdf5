/*
 * Drives the advert search results screen end to end against a scripted back end. Each test
 * scripts replies (hit ids with a total, advert pages, hit counts, failures, delays or held
 * replies), opens the screen through the shared ResultsListTest fixture and pumps the UI driver.
 * It then checks the collection view, titles, overlays, the requests sent and the tracking events.
 * The search reply carries every hit id and a total, and the adverts are then fetched by id
 * through advertdetails, one section per page. Parameterised suites cover the advert-number
 * lookup, tracking by how the list was opened, offline failure per device and language, and
 * hit-count failures. Tests that change the language set German back, because the other tests
 * expect German titles.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/common/FooterLoadMoreView.h"
#include "app/screens/search/HeaderSearchResultsView.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/shell/AppState.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/screens/search/NoSearchResultsCell.h"
#include "kit/localization/Language.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Image.h"
#include "kit/localization/DVLocalization.h"
#include "tests/support/Patience.h"
#include "tests/support/backend/HeldReply.h"
#include "platform/ui/testing/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tests/support/screen/ScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::AdvertSearchResultsViewController;
using Json = nlohmann::json;
constexpr const char* kHeader = ui::CollectionView::kElementKindSectionHeader;

using SearchResultsTest = resultstest::ResultsListTest;

// 45 hits in pages of at most 20 give three fetches of 20, 20 and 5. The search itself is posted
// only once, because its reply already holds all 45 ids.
TEST_F(SearchResultsTest, FortyFiveHitsArePagedInThreeSectionsEachStartedByTheLastFooter) {
  const auto ids = standinIds(45);
  // The second argument is the total the search reply reports. Here it matches the ids.
  scriptIds(ids, 45);
  auto screen = open();
  auto& cv = screen->collectionView();
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
  // Opening fetches only the first page. pageRequestSizes lists how many ids each advertdetails
  // request asked for.
  EXPECT_EQ(pageRequestSizes(), (std::vector<std::size_t>{20}));
  EXPECT_EQ(cv.numberOfSections(), 1);
  EXPECT_EQ(cv.numberOfItems(0), 20);
  // The title counts the reply's total, 45, not the 20 adverts shown so far.
  EXPECT_EQ(screen->title(), "45 Treffer");
  EXPECT_TRUE(screen->sortButton()->isEnabled());
  driver().snapshot("results-phone-first-page");

  // Page 2 takes a moment, so that the loading footer can be seen.
  standin().script("POST", "advertdetails",
                   {.body = standin().store().advertsJson({ids.begin() + 20, ids.begin() + 40}, false).dump(),
                    .delay = std::chrono::milliseconds(400),
                    .times = 1});
  // The false keeps the scroll from waiting for the page, so the snapshot catches the loading
  // footer during the 400 ms delay. waitForList then waits for it.
  scrollToEnd(*screen, false);
  driver().snapshot("results-phone-load-more-footer");
  waitForList();
  EXPECT_EQ(pageRequestSizes(), (std::vector<std::size_t>{20, 20}));
  EXPECT_EQ(cv.numberOfSections(), 2);
  // The footer stays after page 2 because 5 hits are still unfetched.
  ASSERT_NE(screen->footerLoadMoreView(), nullptr);
  EXPECT_EQ(screen->footerLoadMoreView()->lblLoadMore().text(), "Weitere Treffer laden");
  // This scroll fetches the last 5 ids.
  scrollToEnd(*screen);
  EXPECT_EQ(pageRequestSizes(), (std::vector<std::size_t>{20, 20, 5}));
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u) << "the ids of all pages came with the first reply";

  ASSERT_EQ(cv.numberOfSections(), 3);
  EXPECT_EQ(cv.numberOfItems(0), 20);
  EXPECT_EQ(cv.numberOfItems(1), 20);
  EXPECT_EQ(cv.numberOfItems(2), 5);
  // Each header numbers the hits of its section. Section 2 runs from 41 to the total 45, not to
  // 60.
  EXPECT_EQ(headerTitle(*screen, 1), "INSERATE 21 – 40");
  EXPECT_EQ(headerTitle(*screen, 2), "INSERATE 41 – 45");
  EXPECT_FALSE(screen->hasMorePages());
  // With no page left, the last section's footer has height 0, so no load-more footer shows.
  EXPECT_EQ(screen->referenceSizeForFooter(cv, cv.collectionViewLayout(), 2).height, 0);
  // A further scroll at the end must not ask for a fourth page.
  scrollToEnd(*screen);
  EXPECT_EQ(pageRequestSizes().size(), 3u) << "nothing is left to fetch";
  driver().snapshot("results-phone-last-page");

  std::vector<std::string> pages;
  // One page-number event comes per fetched page. Each carries the total as a string.
  for (const auto& e : events("app_List_KPI-pageNumber")) {
    pages.push_back(e.value("pageNumber", ""));
    EXPECT_EQ(e.value("numberOfHits", ""), "45");
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"Page_001", "Page_002", "Page_003"}));
}

TEST_F(SearchResultsTest, EachPictureOfTheFirstPageIsFetchedOnce) {
  // The memory cache is emptied so the first page's pictures are not served from it and their GETs
  // reach the back end.
  ui::ImageLoader::shared().clearMemory();
  scriptIds(standinIds(45), 45);
  auto screen = open();
  auto& cv = screen->collectionView();
  // The list reloads while its pictures load (a favourite mark, the search-job button): the loads go on.
  cv.reloadData();
  driver().runUntilIdle();
  cv.reloadData();
  // Waits until no picture load is pending before the requests are counted.
  pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });
  settle();
  std::map<std::string, int> fetched;
  for (const auto& r : standin().requests())
    if (r.method == "GET" && r.path.find("/img/") != std::string::npos) ++fetched[r.path];
  EXPECT_FALSE(fetched.empty()) << "the first page shows pictures";
  for (const auto& [path, times] : fetched) EXPECT_EQ(times, 1) << path;
}

// A 7900 x 4000 photo as an advert's first picture: its list cell and its advert page each get it decoded
// no larger than they show it, and the picture cache holds a few megabytes instead of the picture's 126.
TEST_F(SearchResultsTest, AHugePictureIsDecodedNoLargerThanTheListAndTheAdvertPageShowIt) {
  const int advertId = standin::kFirstFixtureAdvertId;
  // 7900 × 4000 pixels at 4 bytes each is 126,400,000 bytes once decoded, which is where the 126
  // megabytes come from.
  const std::string jpeg = ui::Image::filled(ui::Color::rgb(30, 120, 200), {7900, 4000})->jpegData(0.8);
  // The photo is stored as the advert's only picture, under the advert owner's user id.
  const auto stored = standin().store().storePictures(
      standin().store().advert(advertId)->userId, advertId,
      {standin::UploadPart{"huge.jpg", "huge.jpg", "image/jpeg", jpeg}},
      Json::array({Json{{"Id", 0}, {"ImageName", "huge.jpg"}, {"SortOrder", "1"}}}));
  ASSERT_EQ(stored.status, 200) << stored.body.dump();
  // Both caches are emptied and the disk work is waited for, so the photo must be fetched and
  // decoded anew rather than read back at an earlier size.
  ui::ImageLoader::shared().clearMemory();
  ui::ImageLoader::shared().clearDisk();
  ui::ImageLoader::waitForDiskWork();

  // The views showing the photo (recognised by its shape) once it has come.
  auto showingThePhoto = [&] {
    std::vector<ui::ImageView*> views;
    for (auto* view : ui::testing::Driver::findAll<ui::ImageView>(window().rootView())) {
      const auto& image = view->image();
      // Views without an image or under 20 pixels high are skipped.
      if (!image || image->pixelHeight() < 20) continue;
      // A copy decoded at any size keeps the ratio 7900 / 4000 = 1.975 within 0.03. That tells the
      // photo apart from the other pictures on screen.
      if (std::abs(static_cast<double>(image->pixelWidth()) / image->pixelHeight() - 7900.0 / 4000) < 0.03)
        views.push_back(view);
    }
    return views;
  };
  // Just large enough to cover its view, in one side or the other.
  auto coversNoMore = [](const ui::ImageView& view) {
    const auto& image = *view.image();
    const double scale = ui::Device::current().scale;
    const double byWidth = image.pixelWidth() / (view.bounds().size.width * scale);
    const double byHeight = image.pixelHeight() / (view.bounds().size.height * scale);
    // The smaller of the two ratios is the side that must just fill the view. 1.02 allows 2% for
    // rounding.
    return std::min(byWidth, byHeight) <= 1.02;
  };

  // The list holds only this advert, so item 0 of section 0 shows the photo.
  scriptIds({advertId}, 1);
  auto screen = open();
  ASSERT_TRUE(pumpUntil([&] { return !showingThePhoto().empty(); }, testsupport::kPatienceSeconds))
      << "the list shows the photo";
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->thumbView().image());
  EXPECT_TRUE(coversNoMore(cell->thumbView())) << cell->thumbView().image()->pixelWidth() << " x "
                                               << cell->thumbView().image()->pixelHeight() << " for a view of "
                                               << cell->thumbView().bounds().size.width << " x "
                                               << cell->thumbView().bounds().size.height;
  driver().snapshot("results-phone-huge-picture");

  // Tapping the cell opens the advert's page.
  driver().tap(*cell);
  settle();
  // Waits for a view at least 300 points wide that shows the photo. That picks the advert page's
  // large picture, not the list thumbnail.
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (auto* view : showingThePhoto())
          if (view->bounds().size.width >= 300) return true;
        return false;
      },
      testsupport::kPatienceSeconds))
      << "the advert page shows the photo";
  for (auto* view : showingThePhoto()) {
    EXPECT_TRUE(coversNoMore(*view)) << view->image()->pixelWidth() << " x " << view->image()->pixelHeight()
                                     << " for a view of " << view->bounds().size.width << " x "
                                     << view->bounds().size.height;
    // The cast forms width × height in 64 bits before the product is compared with
    // kMaxDecodedPixels.
    EXPECT_LE(static_cast<long long>(view->image()->pixelWidth()) * view->image()->pixelHeight(), ui::kMaxDecodedPixels);
  }
  // 8 × 1024 × 1024 = 8,388,608 bytes for everything the picture cache holds in memory.
  EXPECT_LT(ui::ImageLoader::shared().memoryCost(), 8u * 1024 * 1024) << "a few megabytes, not 126";
  driver().snapshot("detail-phone-huge-picture");
}

TEST_F(SearchResultsTest, ASearchWithoutHitsShowsTheNoResultsScreen) {
  // The search text is saved with the list, so the screen's one search is made with it. The back
  // end finds no advert for it.
  search()->setSearchText("zzqx-gibt-es-nicht");
  list()->save();
  auto screen = open();
  EXPECT_TRUE(screen->isNoSearchResultsViewVisible());
  EXPECT_EQ(screen->title(), "0 Treffer");
  // The sort button is disabled when there is nothing to sort.
  EXPECT_FALSE(screen->sortButton()->isEnabled());
  // Exactly one empty-page event is sent, carrying "0" hits.
  EXPECT_EQ(events("app_List_KPI-Page_Empty").size(), 1u);
  EXPECT_EQ(events("app_List_KPI-Page_Empty").at(0).value("numberOfHits", ""), "0");
  EXPECT_FALSE(screen->hasMorePages()) << "the answered empty search shows no loading footer";
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
  // A search answered with no ids fetches no page.
  EXPECT_TRUE(requestsTo("POST", "advertdetails").empty()) << "no page of nothing is asked for";
  auto* noResults = screen->noSearchResultsViewController();
  ASSERT_NE(noResults, nullptr);
  auto* title = ui::testing::Driver::find<ui::Label>(
      *noResults->view(), [](ui::Label& l) { return l.text() == "Keine Treffer – Suchauftrag erstellen?"; });
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(ui::testing::Driver::isShowing(*title));
  driver().snapshot("results-phone-no-results");
}

// The title's noun follows the count as the member's language does: French takes the singular for
// nought and one, German and Italian for one only.
TEST_F(SearchResultsTest, TheTitleTakesTheSingularAsTheLanguageDoes) {
  struct Case {
    kit::Language language;
    std::size_t hits;
    const char* title;
  };
  // Each case gives a language, the number of ids the search answers with (also the total) and the
  // expected title. French is singular at 0 and 1, Italian only at 1, and German "Treffer" does
  // not change.
  const Case cases[] = {{kit::Language::German, 0, "0 Treffer"},    {kit::Language::German, 1, "1 Treffer"},
                        {kit::Language::French, 0, "0 résultat"},   {kit::Language::French, 1, "1 résultat"},
                        {kit::Language::French, 2, "2 résultats"},   {kit::Language::Italian, 0, "0 risultati"},
                        {kit::Language::Italian, 1, "1 risultato"}, {kit::Language::Italian, 2, "2 risultati"}};
  // The localization belongs to the shared environment, so a change here outlives this test unless
  // it is set back.
  auto& localization = env()->context()->localization();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The language is set before opening, so the title is formed in it.
    localization.setCurrentLanguage(c.language);
    scriptIds(standinIds(c.hits), static_cast<int>(c.hits));
    auto screen = open();
    EXPECT_EQ(screen->title(), c.title);
    // Only the French singular cases are snapshotted.
    if (c.language == kit::Language::French && c.hits < 2) driver().snapshot("results-phone-french-" + std::to_string(c.hits));
  }
  // German is set back for the tests that follow. No ASSERT in the loop can skip this line.
  localization.setCurrentLanguage(kit::Language::German);
}

// A reply that leaves the total unknown (-1) still brought the adverts shown: the title counts them.
TEST_F(SearchResultsTest, AnUnknownTotalCountsTheAdvertsShownInTheTitle) {
  // Two ids with a total of -1. The title falls back to the two items shown.
  scriptIds(standinIds(2), -1);
  auto screen = open();
  EXPECT_EQ(screen->collectionView().numberOfItems(0), 2);
  EXPECT_EQ(screen->title(), "2 Treffer");
  driver().snapshot("results-phone-unknown-total");
}

// On the tablet the pane's "k / N" counts the adverts shown while the reply left the total unknown.
TEST_F(SearchResultsTest, OnTheTabletAnUnknownTotalCountsTheAdvertsShownInThePaneTitle) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  // Loads the pane's view before the list opens, so the list's selection reaches a live pane.
  pane->view();
  scriptIds(standinIds(3), -1);
  auto screen = open();
  // 0.01 s lets the list's delayed first selection into the pane pass before the tap.
  driver().advance(0.01);
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(2, 0));
  ASSERT_NE(cell, nullptr);
  // Taps the third advert, index 2.
  driver().tap(*cell);
  settle();
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), list()->advertAtIndex(2)->id());
  // The selected position 2 + 1 over the 3 adverts shown, since the total is unknown.
  EXPECT_EQ(pane->title(), "3 / 3");
  driver().snapshot("results-pad-unknown-total");
  driver().snapshot(*pane->view(), "results-pad-unknown-total-pane");
}

TEST_F(SearchResultsTest, TheNoResultsScreenOnTheTabletClearsThePane) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  pane->view();
  // The pane is given an advert beforehand, so clearing it can be seen.
  pane->setSelectedAdvertDetail(velmo::VLAdvertDetail::create());
  search()->setSearchText("zzqx-gibt-es-nicht");
  list()->save();
  auto screen = open();
  EXPECT_TRUE(screen->isNoSearchResultsViewVisible());
  // The empty answer clears the pane's advert.
  EXPECT_EQ(pane->selectedAdvertDetail(), nullptr);
  driver().snapshot("results-pad-no-results");
}

// The advert-number lookup, by what the back-end answers.
struct LookupCase {
  const char* name;
  std::string number;          // "" : an advert of the stand-in
  int scriptedState;           // > 0: the stand-in's advert answered with this state
  int scriptedStatus;          // > 0: the lookup answers this status
  bool found;
  bool requestExpected;
};

class AdvertNumberLookup : public SearchResultsTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(AdvertNumberLookup, ShowsTheOneAdvertOrSaysThatThereIsNone) {
  const auto& c = GetParam();
  std::string number = c.number;
  // An empty number looks up the first id the fixture provides, using its stored JSON as the
  // reply.
  if (number.empty()) {
    const int id = standinIds(1).at(0);
    number = std::to_string(id);
    auto json = *standin().store().advertJson(id, true);
    // The state is changed only in the scripted GET reply.
    if (c.scriptedState > 0) {
      json["State"] = c.scriptedState;
      standin().script("GET", "advertdetails/" + number, {.body = json.dump()});
    }
  }
  // A scripted status replaces the reply for the number's GET.
  if (c.scriptedStatus > 0) standin().script("GET", "advertdetails/" + number, {.status = c.scriptedStatus, .body = "{}"});
  // Opening from the search form with a number looks the advert up by number instead of posting a
  // search.
  auto screen = open(app::ListOpenedFromSearchForm, number);

  EXPECT_TRUE(requestsTo("POST", "search").empty());
  EXPECT_EQ(requestsTo("GET", "advertdetails/" + number).size(), c.requestExpected ? 1u : 0u);
  // The outcome is told by the list or the alert. The status overlay must not be visible.
  EXPECT_FALSE(window().statusOverlay().isVisible());
  auto& cv = screen->collectionView();
  if (c.found) {
    EXPECT_EQ(cv.numberOfSections(), 1);
    EXPECT_EQ(cv.numberOfItems(0), 1);
    EXPECT_EQ(screen->title(), "1 Treffer");
    EXPECT_EQ(driver().visibleAlert(), nullptr);
    EXPECT_FALSE(screen->isNoSearchResultsViewVisible());
    driver().snapshot("results-phone-single-advert");
  } else {
    ASSERT_NE(driver().visibleAlert(), nullptr);
    EXPECT_EQ(driver().visibleAlert()->message(), "Es gibt kein Inserat mit dieser Nummer.");
    // The not-found case still gets a hit-count title, 0, instead of an empty one.
    EXPECT_EQ(screen->title(), "0 Treffer") << "the screen keeps a title";
    EXPECT_TRUE(screen->isNoSearchResultsViewVisible());
    EXPECT_EQ(screen->singleAdvertDetail(), nullptr);
    // stoll, because the number may not fit an int.
    const auto id = std::stoll(number);
    // getById takes an int32, so only numbers up to 2,147,483,647 can be checked. 99999999999 is
    // beyond that.
    if (id <= INT32_MAX) {
      EXPECT_EQ(velmo::VLAdvertDetail::getById(static_cast<std::int32_t>(id)), nullptr)
          << "the lookup leaves no row for the number";
    }
    driver().snapshot(std::string("results-phone-not-found-") + c.name);
  }
}

// Online is found. Draft has State 6 scripted and is refused although its GET is sent. Unknown
// asks for an id the back end lacks. BeyondTheIdRange exceeds the int32 range and sends no request
// at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, AdvertNumberLookup,
    ::testing::Values(LookupCase{"Online", "", 0, 0, true, true},
                      LookupCase{"Draft", "", 6, 0, false, true},
                      LookupCase{"Unknown", "987654", 0, 0, false, true},
                      LookupCase{"BeyondTheIdRange", "99999999999", 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchResultsTest, AFailedLookupOtherThanNotFoundShowsTheErrorAndNoRowStays) {
  const int id = standinIds(1).at(0);
  const std::string path = "advertdetails/" + std::to_string(id);
  // The 500 is scripted only once, so the retry below gets the ordinary reply that finds the
  // advert.
  standin().script("GET", path, {.status = 500, .body = "{}", .times = 1});
  auto screen = open(app::ListOpenedFromSearchForm, std::to_string(id));
  // Told once, on the no-results screen: no overlay says it again, and the loading overlay has gone.
  EXPECT_FALSE(window().statusOverlay().isVisible());
  // The failed lookup reports no count, so the title falls back to the search text.
  EXPECT_EQ(screen->title(), env()->text("apps.search")) << "not answered: no number of hits, but a title";
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  EXPECT_TRUE(screen->isNoSearchResultsViewVisible());
  ASSERT_NE(screen->noSearchResultsViewController(), nullptr);
  EXPECT_EQ(screen->noSearchResultsViewController()->content().kind, app::NoSearchResultsContent::Kind::Failed)
      << "the error, not the offer to save a search";
  EXPECT_EQ(screen->noSearchResultsViewController()->content().message, env()->text("apps.message.servernotavailable"));
  // No row is left stored for the id after the failure.
  EXPECT_EQ(velmo::VLAdvertDetail::getById(id), nullptr);

  // Its retry asks again, and finds the advert now.
  auto* cell = dynamic_cast<app::NoSearchResultsCell*>(
      screen->noSearchResultsViewController()->tableView().cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(ui::testing::Driver::isShowing(cell->btnRetry()));
  driver().tap(cell->btnRetry());
  settle();
  // The tap sends the second GET, the one that finds the advert.
  EXPECT_EQ(requestsTo("GET", path).size(), 2u);
  EXPECT_FALSE(screen->isNoSearchResultsViewVisible());
  EXPECT_EQ(screen->title(), "1 Treffer");
}

TEST_F(SearchResultsTest, AStoredAdvertKeepsItsRowWhenTheLookupFindsItOffline) {
  const int id = standinIds(1).at(0);
  // A row for the id is stored before the lookup, under a title of its own.
  auto stored = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
  stored->setTitle("Eigener Entwurf");
  ASSERT_TRUE(stored->save());
  // The lookup answers 404 for that id.
  standin().script("GET", "advertdetails/" + std::to_string(id), {.status = 404, .body = "{}"});
  open(app::ListOpenedFromSearchForm, std::to_string(id));
  EXPECT_NE(driver().visibleAlert(), nullptr);
  EXPECT_NE(velmo::VLAdvertDetail::getById(id), nullptr) << "only the row the lookup made goes again";
}

// The search-conditions and search-job events, by how the list was opened.
struct ConditionsCase {
  const char* name;
  // code is how the list was opened, passed to open(). The three flags set the search's text,
  // category and location.
  std::int32_t code;
  bool text, category, filter;
  std::vector<std::string> expected;  // the "app_Search_KPI" and search-job events after two pages
};

class ConditionsTracking : public SearchResultsTest, public ::testing::WithParamInterface<ConditionsCase> {};

TEST_P(ConditionsTracking, FollowTheOpenerAndTheSearch) {
  const auto& c = GetParam();
  // Each flag adds one search condition before the list is saved and opened.
  if (c.text) search()->setSearchText("Golf");
  if (c.category) search()->setCategoryId(113);
  if (c.filter) search()->setSearchLocation("Bern");
  list()->save();
  scriptIds(standinIds(45), 45);
  auto screen = open(c.code);
  // One scroll fetches page 2. The expected events are the ones gathered after both pages.
  scrollToEnd(*screen);
  ASSERT_EQ(pageRequestSizes().size(), 2u);
  // Search-conditions events come first, then the search-job events, in the order compared with
  // expected.
  std::vector<std::string> heard = eventsStartingWith("app_Search_KPI");
  for (auto& e : eventsStartingWith("app_Interaction_PI-SearchJobs")) heard.push_back(e);
  EXPECT_EQ(heard, c.expected);
  // Only a list opened from a search job sends the search-job event with the total, 45.
  if (c.code == app::ListOpenedFromSearchJob) {
    EXPECT_EQ(events("app_Interaction_PI-SearchJobs-Search").at(0).value("numberOfHits", ""), "45");
  }
}

// Each expected list holds at most one event, although two pages were fetched. The home keyword
// opener expects none.
INSTANTIATE_TEST_SUITE_P(
    Openers, ConditionsTracking,
    ::testing::Values(
        ConditionsCase{"FormWithAll", 0, true, true, true, {"app_Search_KPI-Keyword_Category_Filter"}},
        ConditionsCase{"FormWithCategoryOnly", 0, false, true, false, {"app_Search_KPI-Category"}},
        ConditionsCase{"RefineWithText", 5, true, false, false, {"app_Search_KPI-Keyword"}},
        ConditionsCase{"HomeKeyword", 2, true, false, false, {}},
        ConditionsCase{"SearchJobFirstPageOnly", 1, true, false, false, {"app_Interaction_PI-SearchJobs-Search"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchResultsTest, AFailedPageIsRetriedOnlyByATapOnTheFooter) {
  scriptIds(standinIds(45), 45);
  auto screen = open();
  // Page 2 is scripted to fail with 500 once, after the first page has loaded.
  standin().script("POST", "advertdetails", {.status = 500, .body = "{}", .times = 1});
  scrollToEnd(*screen);
  // Two requests: page 1 and the failed page 2.
  ASSERT_EQ(pageRequestSizes().size(), 2u);
  EXPECT_TRUE(screen->isErrorSearch());
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  // A failed later page keeps the adverts already shown rather than switching to the no-results
  // screen.
  EXPECT_FALSE(screen->isNoSearchResultsViewVisible()) << "the adverts shown stay";

  // The reload shows the footer again; it must not start the next attempt by itself.
  driver().runUntilIdle();
  driver().advance(5);
  settle();
  scrollToEnd(*screen);
  EXPECT_EQ(pageRequestSizes().size(), 2u);
  auto* footer = screen->footerLoadMoreView();
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->lblLoadMore().text(), "Weitere Treffer laden");

  // Only the tap on the footer label starts the retry.
  driver().tap(footer->lblLoadMore());
  waitForList();
  // The third request of 20 is page 2 asked for again, and only once.
  EXPECT_EQ(pageRequestSizes(), (std::vector<std::size_t>{20, 20, 20})) << "the tap fetched page 2 once";
  EXPECT_FALSE(screen->isErrorSearch());
  // The retried page adds the second section.
  EXPECT_EQ(screen->collectionView().numberOfSections(), 2);
}

// Offline the search and its hit counts both fail: the results screen says so once, on the no-results
// screen in the error style, with the buttons back (try again, change the search) in reach, and no
// overlay says it a second time over them.
struct OfflineSearchCase {
  const char* name;
  bool pad;
  kit::Language language;
  // code is only the language tag used in the snapshot name.
  const char* code;
};

class OfflineSearch : public SearchResultsTest, public ::testing::WithParamInterface<OfflineSearchCase> {
 protected:
  // TearDown runs even when an ASSERT ends the test early, so German is always set back.
  void TearDown() override {
    env()->context()->localization().setCurrentLanguage(kit::Language::German);
    SearchResultsTest::TearDown();
  }
};

TEST_P(OfflineSearch, TheErrorIsSaidOnceWithTheWayBackInReach) {
  const auto& c = GetParam();
  // The device is switched to the tablet before the pane is made.
  if (c.pad) usePad();
  std::shared_ptr<app::EmptyDetailViewController> pane;
  if (c.pad) {
    pane = make<app::EmptyDetailViewController>();
    pane->view();
    pane->setSelectedAdvertDetail(velmo::VLAdvertDetail::create());
  }
  env()->context()->localization().setCurrentLanguage(c.language);
  // No internet, and the search and the hit counts both drop their connections.
  setNoInternet(true);
  standin::ScriptedReply dropped;
  dropped.fault = standin::Fault::CloseConnection;
  standin().script("POST", "search", dropped);
  standin().script("POST", "searchcounts", dropped);
  auto screen = open();
  // Waits until the hit-count request has gone too, so both failures have happened before the
  // checks.
  pumpUntil([this] { return !requestsTo("POST", "searchcounts").empty(); });
  settle();
  // Another second of time, then settling, before the checks.
  driver().advance(1);
  settle();

  EXPECT_TRUE(screen->isErrorSearch());
  ASSERT_TRUE(screen->isNoSearchResultsViewVisible());
  auto* noResults = screen->noSearchResultsViewController();
  EXPECT_EQ(noResults->content().kind, app::NoSearchResultsContent::Kind::Failed);
  EXPECT_FALSE(window().statusOverlay().isVisible()) << "said once, not again in the overlay";
  auto* cell = dynamic_cast<app::NoSearchResultsCell*>(noResults->tableView().cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->lblTitle().text(), env()->text("apps.search.failed"));
  EXPECT_EQ(cell->lblDescription().text(), env()->text("apps.message.nointernet"));
  auto& theme = env()->theme();
  const auto shown = cell->groupImageView().image();
  ASSERT_TRUE(shown);
  // The shown image is compared by its PNG bytes with the theme's alert-error image.
  EXPECT_EQ(shown->pngData(), theme.image(app::ImageTypeAlertError)->pngData()) << "in the error style";
  EXPECT_EQ(cell->lblTitle().textColor(), theme.redColor());
  EXPECT_TRUE(ui::testing::Driver::isShowing(cell->btnRetry()));
  EXPECT_TRUE(ui::testing::Driver::isShowing(cell->btnSearch()));
  // The save-as-search-job button would imply an answered search with no hits, so it stays hidden.
  EXPECT_FALSE(ui::testing::Driver::isShowing(cell->btnSaveSJ())) << "nothing says the search has no hits";
  EXPECT_EQ(cell->btnRetry().currentTitle(), env()->text("Noch einmal probieren"));
  // The retry and change-search buttons must not overlap in any of the six layouts.
  EXPECT_FALSE(cell->btnRetry().frame().intersects(cell->btnSearch().frame()));
  EXPECT_EQ(screen->title(), env()->text("apps.search"));
  if (pane) {
    EXPECT_EQ(pane->selectedAdvertDetail(), nullptr) << "the pane shows nothing of an earlier list";
  }
  // layoutFaults is printed on failure to show which constraints broke.
  EXPECT_TRUE(layoutFaults().empty()) << ::testing::PrintToString(layoutFaults());
  driver().snapshot(std::string("results-failed-search-") + (c.pad ? "pad" : "phone") + "-" + c.code);

  // Changing the search: the refine form opens from the list.
  driver().tap(cell->btnSearch());
  settleAll();
  ASSERT_FALSE(routeCalls().empty());
  EXPECT_EQ(routeCalls().back(), (screentest::RouteCall{"showSearchForm", "AdvertSearchResultsViewController"}));
  screen->dismissViewController();
  settleAll();

  // Back online, trying again searches again and shows the hits.
  setNoInternet(false);
  standin().clearScript("POST", "search");
  standin().clearScript("POST", "searchcounts");
  scriptIds(standinIds(3), 3);
  ASSERT_TRUE(ui::testing::Driver::isShowing(cell->btnRetry()));
  driver().tap(cell->btnRetry());
  waitForList();
  // The retry posts the second search.
  EXPECT_EQ(requestsTo("POST", "search").size(), 2u);
  EXPECT_FALSE(screen->isNoSearchResultsViewVisible());
  EXPECT_EQ(screen->collectionView().numberOfItems(0), 3);
  EXPECT_FALSE(window().statusOverlay().isVisible());
}

// Each language is checked on both the phone and the tablet.
INSTANTIATE_TEST_SUITE_P(DevicesAndLanguages, OfflineSearch,
                         ::testing::Values(OfflineSearchCase{"PhoneGerman", false, kit::Language::German, "de"},
                                           OfflineSearchCase{"PhoneFrench", false, kit::Language::French, "fr"},
                                           OfflineSearchCase{"PhoneItalian", false, kit::Language::Italian, "it"},
                                           OfflineSearchCase{"PadGerman", true, kit::Language::German, "de"},
                                           OfflineSearchCase{"PadFrench", true, kit::Language::French, "fr"},
                                           OfflineSearchCase{"PadItalian", true, kit::Language::Italian, "it"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hit-count failure that arrives while the search's first page is still on its way waits for it: told
// once the page came, never when the search itself failed.
TEST_F(SearchResultsTest, AHitCountFailureWaitsForThePageAndIsToldOnlyWhenTheSearchSucceeded) {
  // HeldReply keeps the search's reply back until release().
  testsupport::HeldReply held;
  standin().script("POST", "search", held.reply(Json{{"ObjectIds", standinIds(3)}, {"TotalCount", 3}}.dump()));
  standin().script("POST", "searchcounts", {.status = 500, .body = "{}"});
  list()->save();
  // The screen is shown directly instead of through open(), so the test can act while the search
  // is still held.
  auto screen = make<AdvertSearchResultsViewController>();
  stack_ = show(screen);
  // The hit counts have failed while the search (held) is the one transfer still on its way.
  ASSERT_TRUE(pumpUntil([this] {
    // activeCount() of 1 means only the held search is still in flight, so the hit-count reply has
    // arrived.
    return !requestsTo("POST", "searchcounts").empty() && platform::http::HttpSession::shared().activeCount() == 1;
  }));
  // An empty synchronous block returns only after the work queued before it on the response queue,
  // so the hit-count failure has been handled by then.
  kit::DVJsonRequestOperation::responseQueue().sync([] {});
  driver().runUntilIdle();
  EXPECT_FALSE(window().statusOverlay().isVisible()) << "the search has not answered yet";
  // Releasing the search lets its first page load, after which the held-back error is shown.
  held.release();
  ASSERT_TRUE(held.waitUntilAnswered());
  waitForList();
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), env()->text("apps.message.servernotavailable"));
}

// A 200 without a body answers nothing: the list shows the failure once and does not ask again by
// itself (before, each empty answer started the next search at once, hundreds a minute).
TEST_F(SearchResultsTest, AnEmptySearchReplyIsShownAsAFailureOnceAndNotAskedAgain) {
  // Status 200 with an empty body.
  standin().script("POST", "search", {.body = ""});
  auto screen = open();
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
  EXPECT_TRUE(screen->isErrorSearch());
  // Said once: on the no-results screen, not again in the overlay.
  EXPECT_TRUE(screen->isNoSearchResultsViewVisible());
  EXPECT_EQ(screen->noSearchResultsViewController()->content().kind, app::NoSearchResultsContent::Kind::Failed);
  EXPECT_FALSE(window().statusOverlay().isVisible());
  driver().snapshot("results-phone-empty-search-reply-error");

  // Time passes and the list is laid out and scrolled again: nothing starts another search.
  driver().runUntilIdle();
  driver().advance(5);
  settle();
  scrollToEnd(*screen);
  driver().advance(5);
  settle();
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
  EXPECT_TRUE(requestsTo("POST", "advertdetails").empty());
  driver().snapshot("results-phone-empty-search-reply");

  // The member asks again: one new search, which now finds the adverts.
  standin().clearScript("POST", "search");
  scriptIds(standinIds(3), 3);
  // loadMoreAdverts stands for the member asking again. It posts exactly one new search.
  screen->loadMoreAdverts();
  waitForList();
  EXPECT_EQ(requestsTo("POST", "search").size(), 2u);
  EXPECT_FALSE(screen->isErrorSearch());
  EXPECT_EQ(screen->collectionView().numberOfItems(0), 3);
}

TEST_F(SearchResultsTest, EveryResultPositionGetsACellAlsoForDuplicateAndMissingAdverts) {
  const auto ids = standinIds(2);
  // Four positions: ids[0] twice, ids[1], and 999999, which the back end does not have.
  scriptIds({ids[0], ids[0], ids[1], 999999}, 4);
  auto screen = open();
  auto& cv = screen->collectionView();
  ASSERT_EQ(cv.numberOfSections(), 1);
  EXPECT_EQ(cv.numberOfItems(0), 4);
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    auto* cell = dynamic_cast<app::AdvertListCollectionViewCell*>(cv.cellForItem(ui::IndexPath::forItem(i, 0)));
    ASSERT_NE(cell, nullptr) << i;
    // 0 marks a cell without an advert, which is how the missing advert's position shows.
    shown.push_back(cell->advertDetail() ? cell->advertDetail()->id() : 0);
  }
  // Duplicates each get their own cell, and the missing advert still has a cell, just without an
  // advert.
  EXPECT_EQ(shown, (std::vector<int>{ids[0], ids[0], ids[1], 0}));
  driver().snapshot("results-phone-duplicates-and-placeholder");
}

TEST_F(SearchResultsTest, OnTheTabletTheFirstAdvertGoesToThePaneAndPoppingClearsIt) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  pane->view();
  scriptIds(standinIds(45), 45);
  list()->save();
  // The list is pushed onto a root screen so it can later be popped.
  auto root = make<app::EmptyScreenViewController>("apps.search");
  stack_ = show(root);
  auto screen = make<AdvertSearchResultsViewController>();
  stack_->pushViewController(screen, false);
  waitForList();
  // The first advert goes to the pane only after a short delay. 0.01 s is enough for it.
  EXPECT_EQ(pane->selectedAdvertDetail(), nullptr) << "not before the delay";
  driver().advance(0.01);
  ASSERT_NE(pane->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), list()->advertAtIndex(0)->id());
  // The pane's title is the advert's title, or "" when the advert has none.
  EXPECT_EQ(pane->shownTitle(), list()->advertAtIndex(0)->title().value_or(""));
  driver().snapshot("results-pad-first-page");
  driver().snapshot(*pane->view(), "results-pad-pane");

  // A new search is on its way when the list goes; the stand-in answers it only afterwards.
  testsupport::HeldReply held;
  standin().script("POST", "search", held.reply(Json{{"ObjectIds", standinIds(45)}, {"TotalCount", 45}}.dump()));
  const auto searchesBefore = requestsTo("POST", "search").size();
  // Starts a new search whose reply stays held.
  screen->startNewSearch();
  // Waits until the new search has been posted before popping.
  ASSERT_TRUE(pumpUntil([&] { return requestsTo("POST", "search").size() > searchesBefore; }));
  const auto pagesBefore = requestsTo("POST", "advertdetails").size();
  // The list is popped before the held reply is released.
  stack_->popViewController(false);
  held.release();
  ASSERT_TRUE(held.waitUntilAnswered());
  // The late reply read or dropped, and whatever it would have sent on arrived too.
  settle();
  settle();
  EXPECT_EQ(pane->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(requestsTo("POST", "advertdetails").size(), pagesBefore) << "the abandoned search fetches no page";
  // The shared search keeps no result ids from the abandoned reply.
  EXPECT_EQ(search()->resultAdvertIds(), std::nullopt) << "its late reply writes nothing into the shared search";
}

TEST_F(SearchResultsTest, TheFirstPageHeaderShowsItsButtonsAndTheCategoryCount) {
  scriptIds(standinIds(45), 45);
  auto screen = open();
  auto* header = screen->headerSearchResultView();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(ui::testing::Driver::isShowing(header->btnSavedSearch()));
  EXPECT_TRUE(ui::testing::Driver::isShowing(header->btnSearch()));
  // The hit counts are asked for once on opening.
  EXPECT_EQ(requestsTo("POST", "searchcounts").size(), 1u);
  ASSERT_NE(screen->searchCounts(), nullptr);
  const auto categories = screen->searchCounts()->numberOfCategories();
  // The category button reads "N Rubriken", with N from the hit counts. It responds to taps only
  // when N > 0.
  EXPECT_EQ(header->btnCategory().currentTitle(), std::to_string(categories) + " Rubriken");
  EXPECT_EQ(header->btnCategory().isUserInteractionEnabled(), categories > 0);
  // Each of these accessibility identifiers must belong to some button in the header.
  for (const char* name : {"btnSaveAsSearchJob", "btnCategoryCount", "btnRefine"})
    EXPECT_NE(ui::testing::Driver::find<ui::Button>(
                  *header, [name](ui::Button& b) { return b.accessibilityIdentifier() == name; }),
              nullptr)
        << name;
  driver().snapshot(*header, "results-phone-header");
}

// A failed hit-count request refreshes the header; only a status other than 200 is shown as an error.
struct CountsFailureCase {
  const char* name;
  standin::ScriptedReply reply;
  bool errorShown;
};

class CountsFailure : public SearchResultsTest, public ::testing::WithParamInterface<CountsFailureCase> {};

// Each case scripts its hit-count reply and checks whether the error overlay shows.
TEST_P(CountsFailure, RefreshesTheHeaderAndShowsOnlyRealErrors) {
  standin().script("POST", "searchcounts", GetParam().reply);
  scriptIds(standinIds(45), 45);
  auto screen = open();
  ASSERT_EQ(requestsTo("POST", "searchcounts").size(), 1u);
  EXPECT_EQ(window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error, GetParam().errorShown);
  ASSERT_NE(screen->headerSearchResultView(), nullptr);
  // Every failure leaves the header at 0 categories, with the button not responding to taps.
  EXPECT_EQ(screen->headerSearchResultView()->btnCategory().currentTitle(), "0 Rubriken");
  EXPECT_FALSE(screen->headerSearchResultView()->btnCategory().isUserInteractionEnabled());
  // The failed counts leave the first page of 20 hits shown.
  EXPECT_EQ(screen->collectionView().numberOfItems(0), 20) << "the hits show all the same";
}

// A 500 is shown as an error. Unreadable JSON with status 200 is not. An empty body with status
// 200 is shown as an error.
INSTANTIATE_TEST_SUITE_P(
    Replies, CountsFailure,
    ::testing::Values(CountsFailureCase{"ServerError", {.status = 500, .body = "{}"}, true},
                      CountsFailureCase{"UnreadableWithStatus200",
                                        {.status = 200, .body = "{}", .fault = standin::Fault::MalformedJson}, false},
                      // No counts at all is a refusal, never "no hits in any category".
                      CountsFailureCase{"EmptyWithStatus200", {.status = 200, .body = ""}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchResultsTest, LeavingTheStackCancelsTheHitCountRequest) {
  testsupport::HeldReply held;
  // The held hit-count reply carries one category count.
  standin().script("POST", "searchcounts", held.reply("{\"11\": 3}"));
  scriptIds(standinIds(45), 45);
  list()->save();
  stack_ = show(make<app::EmptyScreenViewController>("apps.search"));
  auto screen = make<AdvertSearchResultsViewController>();
  stack_->pushViewController(screen, false);
  driver().runUntilIdle();
  // The counts object is kept before the pop, so it can be checked after the screen has gone.
  auto counts = screen->searchCounts();
  ASSERT_NE(counts, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !requestsTo("POST", "searchcounts").empty(); })) << "the hit counts are asked for";
  // The pop comes while the hit-count reply is still held.
  stack_->popViewController(false);
  waitForList();
  held.release();
  ASSERT_TRUE(held.waitUntilAnswered());
  settle();
  // The reply, released after the pop, must leave the dictionary unset.
  EXPECT_EQ(counts->categoriesCountsDictionary(), std::nullopt) << "the abandoned reply was not read";
}

}  // namespace
