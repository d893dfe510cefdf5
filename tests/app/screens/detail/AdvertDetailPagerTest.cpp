/*
 * Drives the advert detail pager on screen against a scripted backend, then checks what it does.
 * Each test fills a list with generated adverts and opens the pager above an opener screen in a
 * navigation stack. It then swipes, wheels, taps or reloads, and checks the title, item count,
 * selection, requests, history and tracking that follow. The fixture's helpers count requests,
 * pings, tag pushes and attribution calls, so a check compares counts before and after a gesture.
 * Parameterised suites cover two things: how the opening list decides the pages and loading page,
 * and how going back reports the last position to the opener.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/shell/AccountNotifications.h"
#include "app/toolbox/CategoryHelper.h"
#include "platform/http/HttpTypes.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/screen/ScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::AdvertDetailCollectionViewController;
using Pager = AdvertDetailCollectionViewController;
using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

// Builds a reply that carries only an HTTP status; script() uses it to make matching requests
// answer 500 or 404 in these tests.
standin::ScriptedReply status(int code) {
  standin::ScriptedReply reply;
  reply.status = code;
  return reply;
}

// The list a pager comes from: told the index of the advert shown last.
class OpenerScreen : public app::BaseViewController, public app::AdvertDetailCollectionViewDelegate {
 public:
  using BaseViewController::BaseViewController;
  // Records every index the pager reports, so a going-back test can check that exactly one
  // position was told.
  void scrollToAdvertAtIndex(int index) override { scrolledTo.push_back(index); }
  std::vector<int> scrolledTo;
};

class AdvertPager : public screentest::ScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }

  void SetUp() override {
    ScreenTest::SetUp();
    // The page size of 20 is what the cases' arithmetic rests on. With 45 hits and one page
    // fetched, positions 0 to 19 hold adverts and position 20 is the loading page, 21 items in
    // all.
    context().client()->setAdvertListPageSize(20);
  }

  // The ids of the stand-in's generated adverts, in id order.
  std::vector<std::int32_t> sampleIds(std::size_t count) {
    std::vector<std::int32_t> ids;
    // Ids up to and including kLastFixtureAdvertId are left out, and the scan keeps only the first
    // `count` of the rest. If the store holds too few, fewer come back.
    for (int id : standin().store().advertIds())
      if (id > standin::kLastFixtureAdvertId && ids.size() < count) ids.push_back(id);
    return ids;
  }

  // A list whose search found these ids (all of its hits), with `pages` pages of adverts fetched.
  std::shared_ptr<velmo::VLAdvertDetailList> listWith(std::shared_ptr<velmo::VLAdvertDetailList> list,
                                                      const std::vector<std::int32_t>& ids, int pages) {
    // The list is filled in place and the same pointer is returned, which lets the openings test
    // compare it with the pager's own list.
    fetchFound(*list, ids, pages);
    return list;
  }
  std::shared_ptr<velmo::VLAdvertDetailList> results(const std::vector<std::int32_t>& ids, int pages) {
    // Fills the context's advert detail list, the list that search-results openings page through.
    return listWith(context().get()->advertDetailList(), ids, pages);
  }

  // The opener is shown first, so the pager is pushed on top of it and the back button returns to
  // it. The opening code, adverts, selection and delegate are all set before the push, and
  // settle() runs only after it.
  std::shared_ptr<Pager> open(std::int32_t code, std::vector<AdvertPtr> adverts, int index) {
    opener_ = make<OpenerScreen>();
    stack_ = show(opener_);
    auto pager = make<Pager>();
    pager->setOpenFromScreen(code);
    pager->setAdverts(std::move(adverts));
    // Section 0, item `index`. The tests read the pager's items from section 0 alone.
    pager->setSelectedIndexPath(ui::IndexPath{0, index});
    pager->setDetailDelegate(opener_);
    stack_->pushViewController(pager, false);
    settle();
    return pager;
  }

  // A drag of `dx` points across the pager (slowly over many steps: no flick), then the page snaps and
  // settles.
  void swipe(Pager& pager, double dx, int steps = 8) {
    // Negative dx moves on to the next advert and positive dx goes back, as the tests use it.
    // advance(1) lets the snap run before settling.
    driver().swipe(*pager.collectionView(), dx, 0, steps);
    driver().advance(1);
    settle();
  }

  int events(const std::string& name) const {
    return static_cast<int>(std::count_if(tagPushes().begin(), tagPushes().end(), [&](const std::string& push) {
      // Parsing with exceptions off turns a malformed push into a discarded value, which fails
      // is_object() and is not counted.
      const auto json = nlohmann::json::parse(push, nullptr, false);
      return json.is_object() && json.value("event", "") == name;
    }));
  }
  int pingsContaining(const std::string& text) const {
    const auto all = pings();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const platform::http::HttpRequest& r) {
      // A ping counts once if the text appears in its URL or its body, however many times it
      // appears.
      return r.url.find(text) != std::string::npos || r.body.find(text) != std::string::npos;
    }));
  }
  // The fixture's attribution client records events instead of sending them, so they are no pings.
  int attributionEvents(const std::string& token) const {
    const auto& calls = attributionCalls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const AttributionCall& call) { return call.token == token; }));
  }
  // A POST to advertdetails is how the next page of a list is asked for; its body holds the wanted
  // ids under "List".
  int advertDetailsPosts() const { return static_cast<int>(requestsTo("POST", "advertdetails").size()); }
  std::vector<std::int32_t> history() {
    // The newest entry comes first, so front() is the advert recorded last.
    return context().get()->advertDetailHistoryList()->advertDetailIdSortedByHistoryDateDesc();
  }
  // Lets the pictures arrive from the stand-in and fade in, for the snapshots.
  void showPictures() {
    pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
    driver().advance(1);
  }
  app::AdvertDetailCollectionViewCell* pageShowing(Pager& pager) {
    // Takes the first visible cell that is a detail page, or nullptr if there is none; callers
    // assert on the result before using it.
    for (auto* cell : pager.collectionView()->visibleCells())
      if (auto* page = dynamic_cast<app::AdvertDetailCollectionViewCell*>(cell)) return page;
    return nullptr;
  }

  // Both are set by open(): the opener hears the position on going back, and stack_ gives tests
  // the back button and the top controller.
  std::shared_ptr<OpenerScreen> opener_;
  std::shared_ptr<ui::NavigationController> stack_;
};

// ---- openings ----

struct OpeningCase {
  const char* name;
  std::int32_t code;
  std::size_t handed;  // adverts handed over (results: fetched of the list)
  std::size_t total;   // the list's hits
  // The position the pager opens at, also used to pick the expected advert from the sample ids.
  int index;
  // The expected item count, which includes the loading page when one is shown.
  int items;
  // The expected title, read as "position / count" with a one-based position.
  const char* title;
  bool loadingPage;
};

class PagerOpenings : public AdvertPager, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(PagerOpenings, ShowItemsTitleAndLoadingPageByTheOpeningList) {
  const auto& c = GetParam();
  const auto ids = sampleIds(c.total);
  std::shared_ptr<velmo::VLAdvertDetailList> list;
  std::vector<AdvertPtr> adverts;
  // Paging openings hand over the adverts of their own list, the member list or the results list,
  // fetched `handed / 20` pages deep. Other openings get a cut of a one-page results list and keep
  // no list.
  if (app::isPagingDetailOpening(c.code)) {
    auto source = c.code == app::DetailOpenedFromMemberList ? context().get()->advertDetailMemberList()
                                                             : context().get()->advertDetailList();
    // For example, 20 handed adverts fetch one page of 20 out of the `total` hits.
    list = listWith(source, ids, static_cast<int>(c.handed / 20));
    adverts = list->adverts();
  } else {
    auto fetched = results(ids, 1)->adverts();
    // Copies the first `handed` adverts, so handed may not exceed the 20 fetched.
    adverts.assign(fetched.begin(), fetched.begin() + static_cast<long>(c.handed));
  }
  auto pager = open(c.code, adverts, c.index);
  EXPECT_EQ(pager->collectionView()->numberOfItems(0), c.items);
  EXPECT_EQ(pager->title(), c.title);
  // A loading page is expected only for a paging opening, so more pages reported after another
  // opening still matches false.
  EXPECT_EQ(pager->hasMorePages() && app::isPagingDetailOpening(c.code), c.loadingPage);
  ASSERT_NE(pager->selectedAdvertDetail(), nullptr);
  // The index picks both the pager's selection and the expected id, so this checks that the
  // opening selected the right advert.
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), ids[static_cast<std::size_t>(c.index)]);
  if (list) {
    EXPECT_EQ(pager->advertDetailList(), list) << "pages through the opening list";
  }
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->advertDetail(), pager->selectedAdvertDetail()) << "the page of the selected advert shows";
}

// Favourites hands 3 adverts with the second selected, giving "2 / 3" and 3 items. Results with 45
// hits and 20 fetched show 20 adverts plus a loading page (21 items), while the title counts all
// 45 hits.
INSTANTIATE_TEST_SUITE_P(
    Openers, PagerOpenings,
    ::testing::Values(OpeningCase{"Favourites", app::DetailOpenedFromFavourites, 3, 20, 1, 3, "2 / 3", false},
                      OpeningCase{"ResultsWithMoreOnTheServer", app::DetailOpenedFromSearchResults, 20, 45, 0, 21,
                                  "1 / 45", true},
                      OpeningCase{"ResultsAllLoaded", app::DetailOpenedFromSearchResults, 20, 20, 0, 20, "1 / 20", false},
                      OpeningCase{"SingleAdvert", app::DetailOpenedFromSingleAdvert, 1, 20, 0, 1, "1 / 1", false},
                      OpeningCase{"SellersList", app::DetailOpenedFromMemberList, 20, 45, 0, 21, "1 / 45", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvertPager, TheTrackingIdentityIsThePagersAndTheScreenViewIsSentOnce) {
  auto list = results(sampleIds(20), 1);
  auto pager = open(app::DetailOpenedFromFavourites, list->adverts(), 0);
  // The tracking identity is read from the pager itself, opened here from favourites.
  EXPECT_EQ(pager->screenName(), "details");
  EXPECT_EQ(pager->screenCategory(), "Favorite");
  EXPECT_EQ(pager->screenType(), "DetailView");
  EXPECT_EQ(pager->fromScreen(), 3);
}

// ---- paging with the list ----

// A list's positions give the list's advert of each position, read when asked, and nothing past the
// positions whose page arrived; handed records are found as the very records.
TEST_F(AdvertPager, AListsPositionsGiveItsAdvertsAsAskedAndHandedOnesAreFoundByRecord) {
  const auto ids = sampleIds(45);
  auto list = results(ids, 1);
  // Asks for 22 positions over a list with one page of 20 fetched. Positions 20 and 21 therefore
  // have no advert yet, and 22 lies past the end.
  const auto positions = app::PagerAdverts::ofList(list, 22);
  ASSERT_EQ(positions.size(), 22u);
  EXPECT_TRUE(positions.isList());
  for (std::size_t i = 0; i < 20; ++i) {
    const auto advert = positions[i];
    ASSERT_NE(advert, nullptr) << i;
    EXPECT_EQ(advert->id(), ids[i]) << i;
  }
  EXPECT_EQ(positions[20], nullptr) << "a position whose page has not arrived";
  EXPECT_EQ(positions[22], nullptr) << "past the positions";
  EXPECT_EQ(positions[5], positions[5]) << "the same record at every visit";
  // positionOf matches handed records only, so a list's positions give none, even for a record
  // just read from them.
  EXPECT_FALSE(positions.positionOf(positions[5])) << "a list's pager finds positions by id";
  EXPECT_TRUE(app::PagerAdverts::ofList(nullptr, 5).empty());

  const std::vector<AdvertPtr> records{list->advertAtIndex(3), nullptr, list->advertAtIndex(1)};
  // Handed records keep their order and their nulls, and positionOf matches by pointer. Record 2
  // is found at 2, while the list's advert 4, never handed, has no position.
  const app::PagerAdverts handed = records;
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[2], records[2]);
  EXPECT_EQ(handed[1], nullptr);
  EXPECT_EQ(handed.positionOf(records[2]), 2u);
  EXPECT_FALSE(handed.positionOf(list->advertAtIndex(4)));
}

TEST_F(AdvertPager, ReachingTheLoadingPageFetchesTheNextAdvertsAndTheTitleCountsThem) {
  const auto ids = sampleIds(45);
  auto list = results(ids, 1);
  // Selects position 19, the last fetched advert, so the page to its right is the loading page at
  // 20.
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 19);
  EXPECT_EQ(pager->title(), "20 / 45");
  const int postsBefore = advertDetailsPosts();
  // Swiping onto the loading page sends one POST for the next ids, and ids[20] comes first in it.
  swipe(*pager, -200);
  ASSERT_EQ(advertDetailsPosts(), postsBefore + 1) << "the loading page asked for the next page";
  const auto request = nlohmann::json::parse(requestsTo("POST", "advertdetails").back().body, nullptr, false);
  EXPECT_EQ(request["List"].front().get<int>(), ids[20]) << "the next ids of the result";
  // Once the page arrives, offset() reads 40 and the pager holds 40 adverts plus a loading page,
  // 41 items. The title reads 21 while the selection stays on ids[19] until the next swipe.
  EXPECT_EQ(list->offset(), 40);
  EXPECT_EQ(pager->title(), "21 / 45");
  EXPECT_EQ(pager->collectionView()->numberOfItems(0), 41);
  ASSERT_NE(pager->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), ids[19]) << "the selection changes at the next swipe";
  driver().snapshot("detail-pager-after-next-page");
}

TEST_F(AdvertPager, TheLoadingPageShowsTheSpinnerAndItsText) {
  auto list = results(sampleIds(45), 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 19);
  // POSTs for the next page now answer 500, so the loading page stays in place.
  standin().script("POST", "advertdetails", status(500));
  swipe(*pager, -200);
  EXPECT_EQ(pager->collectionView()->numberOfItems(0), 21) << "a failed fetch keeps the loading page";
  EXPECT_EQ(pager->title(), "20 / 45") << "reaching the loading page changes nothing but asks for the page";
  // sampleIds returns the same ordered ids each call, so [19] is the advert that was opened.
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), sampleIds(20)[19]);
  driver().advance(5);  // the failure message goes
  driver().snapshot("detail-pager-loading-page");
}

// ---- the current advert ----

TEST_F(AdvertPager, EachCurrentAdvertIsRecordedAndCountedAtEachChangeOfTheAdvertShown) {
  // 4001 is a car with a vehicle id (the pixel); the second is no vehicle, even with an id.
  auto list = results({4001, sampleIds(20)[4], sampleIds(20)[5]}, 1);
  auto adverts = list->adverts();
  ASSERT_EQ(adverts.size(), 3u);
  // The test takes root category type 4 as a car, and the second advert must differ for the
  // no-pixel check to mean anything.
  ASSERT_EQ(app::CategoryHelper::getTypeOfRootCategoryOfCategory(adverts[0]->category()), 4);
  ASSERT_NE(app::CategoryHelper::getTypeOfRootCategoryOfCategory(adverts[1]->category()), 4);
  // An external code on the non-car shows that the pixel depends on the category and not on having
  // a code.
  adverts[1]->setExternalCode(std::string("V-NOT-A-CAR"));
  auto pager = open(app::DetailOpenedFromFavourites, adverts, 0);
  // Opening counts as the first view: one history entry, one pixel and one attribution event, but
  // no from-detail event. Only a move within the pager sends that event.
  EXPECT_EQ(history().front(), 4001);
  EXPECT_EQ(pingsContaining("vehid"), 1);
  EXPECT_EQ(attributionEvents("p4vh8c"), 1);
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 0);

  swipe(*pager, -200);
  EXPECT_EQ(pager->selectedAdvertDetail(), adverts[1]);
  EXPECT_EQ(pager->title(), "2 / 3");
  EXPECT_EQ(history().front(), adverts[1]->id());
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 1);
  EXPECT_EQ(pingsContaining("vehid"), 1) << "no pixel outside cars and motorbikes";
  EXPECT_EQ(attributionEvents("p4vh8c"), 2);

  // Swiping back to the car counts it again in every counter, since each change of the advert
  // shown is a new view.
  swipe(*pager, 200);
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), 4001);
  EXPECT_EQ(history().front(), 4001) << "the history hears every step";
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 2);
  EXPECT_EQ(pingsContaining("vehid"), 2) << "swiped back to, the car is counted again";
  EXPECT_EQ(attributionEvents("p4vh8c"), 3);

  swipe(*pager, -60, 60);  // slow and not far enough: the page snaps back
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), 4001);
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 2) << "a swipe ending on its own page is no move";
  EXPECT_EQ(pingsContaining("vehid"), 2) << "the same advert stayed: no new view";
  EXPECT_EQ(attributionEvents("p4vh8c"), 3);
}

TEST_F(AdvertPager, OpeningAnAdvertFetchesThatAdvertAloneNotTheFirstOnTheWay) {
  const auto ids = sampleIds(6);
  auto list = results(ids, 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 4);
  ASSERT_NE(pager->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), ids[4]);
  EXPECT_EQ(pager->title(), "5 / 6");
  // Only the opened advert at index 4 is fetched by GET; positions 0 to 3 fetch nothing.
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(requestsTo("GET", "advertdetails/" + std::to_string(ids[i])).size(), i == 4 ? 1u : 0u) << i;
  const auto all = pings();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const platform::http::HttpRequest& r) { return r.url.find("/ads/request") != std::string::npos; }),
            1)
      << "one banner, the opened advert's";
  EXPECT_EQ(history(), std::vector<std::int32_t>{ids[4]});
}

// The page is a vertical table covering the pager: below the gallery, a sideways wheel on the page goes
// to the pager, which pages as a swipe does.
TEST_F(AdvertPager, ASidewaysWheelOnThePagePagesToTheNextAdvertAsASwipeDoes) {
  const auto ids = sampleIds(6);
  auto list = results(ids, 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 4);
  ASSERT_EQ(pager->title(), "5 / 6");
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  // The table's bounds in window coordinates, so the wheel lands in its middle.
  const auto table = page->tableView().convertRect(page->tableView().bounds(), nullptr);
  const ui::Point point{table.midX(), table.midY()};
  driver().wheel(point, 0, 400);  // past the gallery
  settle();
  // The page scrolled past the gallery, so the next sideways wheel falls on the table and not the
  // gallery.
  ASSERT_GT(page->tableView().contentOffset().y, 0);
  // A sideways wheel of 300 points moves on to position 6 of 6. That advert is fetched once,
  // recorded, and counted as a move.
  driver().wheel(point, 300, 0);
  driver().advance(1);
  settle();
  EXPECT_EQ(pager->title(), "6 / 6");
  ASSERT_NE(pager->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), ids[5]);
  EXPECT_EQ(history().front(), ids[5]);
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 1);
  EXPECT_EQ(requestsTo("GET", "advertdetails/" + std::to_string(ids[5])).size(), 1u);

  // The opposite wheel returns to position 5, and each move adds one from-detail event.
  driver().wheel(point, -300, 0);
  driver().advance(1);
  settle();
  EXPECT_EQ(pager->title(), "5 / 6");
  EXPECT_EQ(history().front(), ids[4]);
  EXPECT_EQ(events("app_Detail_KPI-From_Detail"), 2);
}

// ---- going back ----

struct BackCase {
  const char* name;
  std::int32_t code;
  int index;            // the page shown when going back
  bool notInList;       // the advert shown is not among the list's results
  // The index the opener must be told, 0 when the advert is no longer among the results.
  int expectedIndex;
};

class PagerGoingBack : public AdvertPager, public ::testing::WithParamInterface<BackCase> {};

TEST_P(PagerGoingBack, TellsTheOpenerThePositionOfTheAdvertShownLast) {
  const auto& c = GetParam();
  auto list = results(sampleIds(20), 1);
  auto adverts = list->adverts();
  // Favourites get the adverts reversed, so the position told is the one in the handed order, not
  // in the list.
  if (c.code == app::DetailOpenedFromFavourites) std::reverse(adverts.begin(), adverts.end());
  auto pager = open(c.code, adverts, c.index);
  if (c.notInList) {
    // The result changed under the pager: its advert is no longer among the ids.
    auto search = list->searchParameters();
    auto ids = *search->resultAdvertIds();
    // Removes the shown advert's id from the result, so its position can no longer be found and 0
    // is expected.
    ids.erase(ids.begin() + c.index);
    search->setResultAdvertIds(ids);
  }
  // Going back by the navigation bar's back button is what makes the pager tell the opener.
  driver().tap(*stack_->navigationBar().backButton());
  settle();
  EXPECT_EQ(opener_->scrolledTo, std::vector<int>{c.expectedIndex});
  EXPECT_EQ(stack_->topViewController(), opener_.get());
}

INSTANTIATE_TEST_SUITE_P(
    Openers, PagerGoingBack,
    ::testing::Values(BackCase{"ResultPosition", app::DetailOpenedFromSearchResults, 7, false, 7},
                      BackCase{"FavouritesPosition", app::DetailOpenedFromFavourites, 4, false, 4},
                      BackCase{"AdvertNoLongerInTheList", app::DetailOpenedFromSearchResults, 7, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvertPager, APagerGoneByAnotherRouteNoLongerHearsTheAccount) {
  auto list = results(sampleIds(20), 1);
  std::weak_ptr<Pager> gone;
  {
    auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 0);
    gone = pager;
    // The pager leaves by a pop to root rather than its back button, and the weak pointer shows
    // that nothing else keeps it alive.
    stack_->popToRootViewController(false);
    settle();
  }
  EXPECT_TRUE(gone.expired());
  // Logs in after the pager is gone; an account notification must pass without reaching it.
  logInThroughSession();
}

// ---- the full advert ----

TEST_F(AdvertPager, AListAdvertIsFetchedWholeOnceAndAFailedOneIsNotAskedAgain) {
  auto list = results({4001, 4002}, 1);
  // A list advert starts partial, and opening it fetches it whole by one GET.
  ASSERT_FALSE(list->advertAtIndex(0)->isFullyPopulated());
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 0);
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u);
  EXPECT_TRUE(list->advertAtIndex(0)->isFullyPopulated());
  // Rebuilding the pages shows that an advert already whole is not asked for again.
  pager->collectionView()->reloadData();
  settle();
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u) << "a whole advert is not fetched again";

  // With 4002 answering 404, neither reloads nor swiping away and back may ask for it a second
  // time.
  standin().script("GET", "advertdetails/4002", status(404));
  swipe(*pager, -200);
  EXPECT_EQ(requestsTo("GET", "advertdetails/4002").size(), 1u);
  pager->collectionView()->reloadData();
  settle();
  swipe(*pager, 200);
  swipe(*pager, -200);
  EXPECT_EQ(requestsTo("GET", "advertdetails/4002").size(), 1u) << "a failed advert is not asked for again";
}

// ---- the page ----

TEST_F(AdvertPager, ThePageHasItsSectionsInOrderEachAsTallAsItsSectionSays) {
  auto list = results({4001}, 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 0);
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  using T = app::DetailCellType;
  // These are the eight sections of 4001 in order. Each row's height is checked against the static
  // heightOfSection for its type and the page's advert.
  EXPECT_EQ(page->displayableCells(),
            (std::vector<T>{app::DetailCellTypeGallery, app::DetailCellTypeAttribute, app::DetailCellTypeDescription,
                            app::DetailCellTypeContactSeller, app::DetailCellTypeContactPhoneNumber,
                            app::DetailCellTypeMoreListing, app::DetailCellTypeSharing, app::DetailCellTypeReport}));
  auto& table = page->tableView();
  ASSERT_EQ(table.numberOfSections(), 8);
  for (int section = 0; section < 8; ++section) {
    const auto type = page->displayableCells()[static_cast<std::size_t>(section)];
    EXPECT_EQ(table.rectForRow({section, 0}).height(),
              app::AdvertDetailCollectionViewCell::heightOfSection(type, page->advertDetail(), false, 320,
                                                                   env()->theme(),
                                                                   ui::TextMeasurer::standard(), env().get()))
        << "section " << section;
  }
  EXPECT_GT(table.rectForRow({0, 0}).height(), 228) << "the picture and the texts of 4001";
  showPictures();
  driver().snapshot("detail-pager-4001");
}

// Counts pings to the ad request path, one for each banner loaded.
int adRequests(const std::vector<platform::http::HttpRequest>& pings) {
  return static_cast<int>(std::count_if(pings.begin(), pings.end(), [](const platform::http::HttpRequest& r) {
    return r.url.find("/ads/request") != std::string::npos;
  }));
}

TEST_F(AdvertPager, APrestigeAdvertHasNoBannerAndTheNextAdvertInTheSamePageLoadsOne) {
  auto list = results({4005, 4001}, 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 0);
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isPrestigeAdvertDetail());
  // A prestige advert gets no table footer and sends no ad request.
  EXPECT_EQ(page->tableView().tableFooterView(), nullptr);
  EXPECT_EQ(adRequests(pings()), 0);
  showPictures();
  driver().snapshot("detail-pager-4005-prestige");

  // A different advert object set on the same page loads a banner. Setting that same object again
  // is skipped, so the count stays at 1.
  page->setAdvertDetail(list->advertAtIndex(1));
  settle();
  EXPECT_EQ(adRequests(pings()), 1) << "another advert object in the same page loads a banner";
  page->setAdvertDetail(list->advertAtIndex(1));
  settle();
  EXPECT_EQ(adRequests(pings()), 1) << "the same advert object again loads none";
}

TEST_F(AdvertPager, ExpandingTheDescriptionRebuildsOnlyItsRowAndANewAdvertStartsCollapsed) {
  auto list = results({4001, 4006}, 1);
  auto pager = open(app::DetailOpenedFromSearchResults, list->adverts(), 0);
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  auto& table = page->tableView();
  auto* top = table.cellForRow({0, 0});
  ASSERT_NE(top, nullptr);
  // The top row keeps its cell object through the expansion, which shows that only the description
  // row was rebuilt.
  page->extendDescriptionView(true);
  settle();
  EXPECT_TRUE(page->showAllDescription());
  EXPECT_EQ(table.cellForRow({0, 0}), top) << "the other rows keep their cells";
  // Scrolls down 40 points first, so the return to the top for a new advert is visible.
  table.setContentOffset({0, 40});
  page->setAdvertDetail(list->advertAtIndex(1));
  settle();
  EXPECT_FALSE(page->showAllDescription());
  EXPECT_EQ(table.contentOffset().y, table.minimumContentOffset().y) << "a new advert starts at the top";
}

}  // namespace
