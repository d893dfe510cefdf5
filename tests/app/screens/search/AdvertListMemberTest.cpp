/*
 * Tests the seller's advert list screen against scripted backend responses. openSeller pushes the
 * list over an empty root screen, asks it for a seller and waits until the member list has neither
 * an id request nor a detail request pending. The tests then check the title, pages of 20 shown as
 * sections, analytics events, request bodies, the error footer and its retry, the tablet's detail
 * pane, the phone's pager and a favourite deferred until login. The parameterised tests at the end
 * check AdvertListPaging alone: sections, items per section, header titles, index and path
 * mapping, and whether more pages can come.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/common/AdvertListPaging.h"
#include "app/screens/common/FooterLoadMoreView.h"
#include "app/screens/search/HeaderSectionView.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "kit/localization/DVLocalization.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"

namespace {

using app::AdvertListMemberViewController;
using resultstest::Json;

class SellersList : public resultstest::ResultsListTest {
 protected:
  // The client's member list, which the screen fills and the tests inspect for pending operations
  // and loaded adverts.
  std::shared_ptr<velmo::VLAdvertDetailList> memberList() { return context().client()->advertDetailMemberList(); }

  // As the seller-list route does: the list pushed, then asked for the seller.
  std::shared_ptr<AdvertListMemberViewController> openSeller(int sellerId = 77) {
    // stack_ keeps the navigation controller so later tests can find what the list pushed on top.
    auto screen = make<AdvertListMemberViewController>();
    stack_ = show(make<app::EmptyScreenViewController>("apps.search"));
    stack_->pushViewController(screen, false);
    // The seller is set after the push, as the route does, and waitForSeller blocks until its
    // search and detail loads finish.
    screen->showSeller(sellerId);
    waitForSeller();
    return screen;
  }
  // Settles once so requests start, pumps until both operations are gone, then settles again so
  // the screen applies the last response.
  void waitForSeller() {
    settle();
    pumpUntil([this] {
      return !memberList()->getAdvertDetailsIdsOperation() && !memberList()->getAdvertDetailsOperation();
    });
    settle();
  }
  void scrollToEndOf(AdvertListMemberViewController& screen) {
    auto& cv = screen.collectionView();
    cv.layoutIfNeeded();
    // Bottom offset is content height plus bottom inset minus visible height. For example 2000 +
    // 50 − 800 gives 1250, and content shorter than the view clamps to 0.
    const double end = cv.contentSize().height + cv.contentInset().bottom - cv.bounds().size.height;
    cv.setContentOffset({0, std::max(0.0, end)}, false);
    // Running until idle lets the scroll trigger the next page's load before waitForSeller waits
    // for it.
    driver().runUntilIdle();
    waitForSeller();
  }
  // Asks the screen's data source for a section's header. Returns "" if the view is not a
  // HeaderSectionView.
  std::string pageHeader(AdvertListMemberViewController& screen, int section) {
    auto view = screen.viewForSupplementaryElement(screen.collectionView(), resultstest::kHeader,
                                                   ui::IndexPath::forItem(0, section));
    auto* header = dynamic_cast<app::HeaderSectionView*>(view.get());
    return header ? header->lblTitle().text() : "";
  }
};

TEST_F(SellersList, TwentyOneAdvertsGiveTwoPagesUnderPlainHeaders) {
  // 21 ids with a total of 21 give one full page of 20 and one advert left over.
  scriptIds(standinIds(21), 21);
  auto screen = openSeller();
  auto& cv = screen->collectionView();
  EXPECT_EQ(screen->title(), "21 Treffer");
  EXPECT_EQ(cv.numberOfSections(), 1);
  // One page event fires per loaded page and carries the page label and the total hits.
  EXPECT_EQ(events("app_List_KPI-Page_001").size(), 1u);
  EXPECT_EQ(events("app_List_KPI-Page_001").at(0).value("pageNumber", ""), "Page_001");
  EXPECT_EQ(events("app_List_KPI-Page_001").at(0).value("numberOfHits", ""), "21");
  const auto body = Json::parse(requestsTo("POST", "search").back().body);
  EXPECT_EQ(body.value("MemberId", 0), 77);
  driver().snapshot("sellers-phone-first-page");

  // Scrolling to the end loads the second page as a new section holding the 21st advert.
  scrollToEndOf(*screen);
  ASSERT_EQ(cv.numberOfSections(), 2);
  EXPECT_EQ(cv.numberOfItems(1), 1);
  EXPECT_EQ(pageHeader(*screen, 1), "Inserate 21 – 21") << "page headers are not upper-cased";
  EXPECT_EQ(events("app_List_KPI-Page_002").size(), 1u);
  EXPECT_FALSE(screen->hasMorePages());
  // Once no page is left, the last section's footer collapses to zero height.
  EXPECT_EQ(screen->referenceSizeForFooter(cv, cv.collectionViewLayout(), 1).height, 0);
  // The first header is only a spacer whose height is the small padding rounded down.
  EXPECT_EQ(screen->referenceSizeForHeader(cv, cv.collectionViewLayout(), 0).height,
            std::floor(env()->theme().smallPadding()))
      << "the first header is a spacer";
  EXPECT_TRUE(screen->sortButton()->isEnabled());
  driver().snapshot("sellers-phone-second-page");
}

// The list binds the member list to the seller afresh: a previous seller's hits and total are gone before
// the search.
TEST_F(SellersList, ASellerIsSearchedAfreshOverThePreviousSellersResults) {
  // Stores another seller's results (seller 5, three ids, total 3) before the screen opens. This
  // checks that the list does not reuse them for seller 77.
  auto previous = memberList()->searchParameters();
  previous->setMemberId(5);
  previous->setResultAdvertIds(std::vector<std::int32_t>{1, 2, 3});
  previous->set__totalCount(3);
  memberList()->save();
  scriptIds(standinIds(21), 21);
  auto screen = openSeller(77);
  EXPECT_EQ(screen->title(), "21 Treffer");
  const auto body = Json::parse(requestsTo("POST", "search").back().body);
  EXPECT_EQ(body.value("MemberId", 0), 77);
  // Reloads the parameters from storage, so the check covers what was saved as well as what is in
  // memory.
  auto stored = velmo::VLSearchParameters::getById(memberList()->searchParameters()->id());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->attributeFilterId(), 1);
  EXPECT_EQ(stored->memberId(), 77);
}

// A seller with one advert: the title's noun in the singular, in French for none too.
TEST_F(SellersList, TheTitleTakesTheSingularForOneAdvert) {
  struct Case {
    kit::Language language;
    std::size_t adverts;
    const char* title;
  };
  // French uses the singular for 0 as well as 1, while Italian takes the plural for 0.
  const Case cases[] = {{kit::Language::French, 1, "1 résultat"},
                        {kit::Language::French, 0, "0 résultat"},
                        {kit::Language::Italian, 1, "1 risultato"},
                        {kit::Language::Italian, 0, "0 risultati"}};
  auto& localization = env()->context()->localization();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Each pass sets the language before scripting and opening a fresh screen, so the title is
    // built in that language.
    localization.setCurrentLanguage(c.language);
    scriptIds(standinIds(c.adverts), static_cast<int>(c.adverts));
    auto screen = openSeller();
    EXPECT_EQ(screen->title(), c.title);
  }
  // Sets German back, the language the other tests' titles expect.
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_F(SellersList, TwentyAdvertsFillOnePageWithoutAFooter) {
  scriptIds(standinIds(20), 20);
  auto screen = openSeller();
  auto& cv = screen->collectionView();
  EXPECT_EQ(cv.numberOfSections(), 1);
  // Exactly 20 adverts fill one section, so no further page is expected.
  EXPECT_EQ(cv.numberOfItems(0), 20);
  EXPECT_FALSE(screen->hasMorePages());
  EXPECT_EQ(screen->referenceSizeForFooter(cv, cv.collectionViewLayout(), 0).height, 0);
  scrollToEndOf(*screen);
  // Scrolling to the end with no page left makes no second details request.
  EXPECT_EQ(requestsTo("POST", "advertdetails").size(), 1u);
}

TEST_F(SellersList, AFailedFirstRequestStopsTheSpinnerAndATapRetries) {
  // The failing response is scripted for one request only, so the retry below gets the normal ids.
  standin().script("POST", "search", {.status = 500, .body = "{}", .times = 1});
  auto screen = openSeller();
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(screen->title(), "0 Treffer");
  EXPECT_TRUE(screen->isErrorSearch());
  auto* footer = screen->footerLoadMoreView();
  ASSERT_NE(footer, nullptr);
  // After the failure the footer shows the tap-to-load text with its spinner stopped.
  EXPECT_FALSE(footer->activityIndicatorView().isAnimating()) << "no spinner that never ends";
  EXPECT_EQ(footer->lblLoadMore().text(), "Treffer laden");
  driver().snapshot("sellers-phone-failed");
  // The reload showed the footer again; it does not start the next attempt by itself.
  driver().advance(5);
  settle();
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);

  // Only the tap starts the second search.
  driver().tap(footer->lblLoadMore());
  waitForSeller();
  EXPECT_EQ(requestsTo("POST", "search").size(), 2u);
  EXPECT_FALSE(screen->isErrorSearch());
  EXPECT_GT(screen->collectionView().numberOfItems(0), 0);
}

TEST_F(SellersList, OnThePadTheFirstAdvertGoesToThePaneOnceAsTheSellersList) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  // The pane's view is loaded before the list opens, so it exists when the first page arrives and
  // the first advert is sent to it.
  pane->view();
  scriptIds(standinIds(21), 21);
  auto screen = openSeller();
  ASSERT_NE(pane->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), memberList()->advertAtIndex(0)->id());
  EXPECT_EQ(pane->openFromScreen(), app::DetailOpenedFromMemberList);
  EXPECT_EQ(pane->detailDelegate(), nullptr);
  // The pane title is the position and total, here "1 / 21".
  EXPECT_EQ(pane->title(), "1 / 21");
  EXPECT_EQ(screen->selectedIndexPath(), ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), 1u);
  driver().snapshot("sellers-pad-first-page");

  // A later page keeps the reader's choice.
  screen->didSelectItem(screen->collectionView(), ui::IndexPath::forItem(4, 0));
  scrollToEndOf(*screen);
  EXPECT_EQ(screen->selectedIndexPath(), ui::IndexPath::forItem(4, 0));
  EXPECT_EQ(pane->title(), "5 / 21");
  EXPECT_EQ(events("app_Detail_KPI-From_List").size(), 2u);
}

TEST_F(SellersList, OnThePadAnUnknownTotalCountsTheAdvertsShownInThePaneTitle) {
  usePad();
  auto pane = make<app::EmptyDetailViewController>();
  pane->view();
  // A total of -1 leaves the total unknown, so the pane's title counts the three adverts shown
  // instead.
  scriptIds(standinIds(3), -1);
  auto screen = openSeller();
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(1, 0));
  ASSERT_NE(cell, nullptr);
  driver().tap(*cell);
  settle();
  EXPECT_EQ(pane->selectedAdvertDetail()->id(), memberList()->advertAtIndex(1)->id());
  EXPECT_EQ(pane->title(), "2 / 3");
  driver().snapshot("sellers-pad-unknown-total");
  driver().snapshot(*pane->view(), "sellers-pad-unknown-total-pane");
}

TEST_F(SellersList, OnThePhoneThePagerPagesTheSellersListWithTheTabBarKept) {
  scriptIds(standinIds(21), 21);
  auto screen = openSeller();
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(2, 0));
  ASSERT_NE(cell, nullptr);
  driver().tap(*cell);
  settle();
  auto* pager = dynamic_cast<app::AdvertDetailCollectionViewController*>(stack_->topViewController());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->openFromScreen(), app::DetailOpenedFromMemberList);
  // The pager gets the page that was loaded, 20 adverts, and opens at the tapped index.
  ASSERT_EQ(pager->adverts().size(), 20u);
  EXPECT_EQ(pager->adverts()[2]->id(), memberList()->advertAtIndex(2)->id());
  EXPECT_EQ(pager->selectedIndexPath(), ui::IndexPath::forItem(2, 0));
  EXPECT_FALSE(pager->hidesBottomBarWhenPushed());
}

TEST_F(SellersList, AFavouriteTappedLoggedOutIsAddedAfterTheLogIn) {
  // The router records the login request that a logged-out favourite tap makes instead of adding
  // the favourite.
  auto router = installRouter();
  scriptIds(standinIds(21), 21);
  auto screen = openSeller();
  auto* cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  const int id = memberList()->advertAtIndex(0)->id();
  driver().tap(cell->btnFavorite());
  EXPECT_EQ(router->calls, 1);
  EXPECT_EQ(router->lastFromScreen, app::AccountOpenedFromList);
  logIn();
  // The screen is told of the login by hand. Only after kAfterLoginDelay does the pending
  // favourite become a PUT request.
  screen->loginViewDidLogin();
  driver().advance(AdvertListMemberViewController::kAfterLoginDelay);
  settle();
  EXPECT_EQ(requestsTo("PUT", "favorites/" + std::to_string(id)).size(), 1u);
  cell = cellAt(screen->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->btnFavorite().isSelected());

  // A log-in closed without success leaves nothing for a later one.
  context().client()->currentMember()->logout();
  driver().tap(cellAt(screen->collectionView(), ui::IndexPath::forItem(1, 0))->btnFavorite());
  screen->loginViewDidClose();
  EXPECT_EQ(screen->selectedAdvertDetail(), nullptr);
}

// The shared page arithmetic, by number held.
struct PagingCase {
  int held;
  int sections;
  std::vector<int> items;  // per section
  std::string lastHeader;  // of the last section when there are several
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, SectionsItemsAndHeaders) {
  const auto& c = GetParam();
  // Pages of 20 throughout. Header numbers are 1-based and grouped with a right single quote, so
  // 45 held gives "Inserate 41 – 45" for the third section.
  const app::AdvertListPaging paging(20);
  EXPECT_EQ(paging.numberOfSections(c.held), c.sections);
  for (int s = 0; s < c.sections; ++s) EXPECT_EQ(paging.numberOfItems(c.held, s), c.items[static_cast<std::size_t>(s)]) << s;
  // Asking for the section after the last gives zero items, not a partial page.
  EXPECT_EQ(paging.numberOfItems(c.held, c.sections), 0) << "nothing past the last section";
  if (!c.lastHeader.empty()) {
    EXPECT_EQ(paging.sectionTitle("Inserate %s – %s", c.sections - 1, c.held), c.lastHeader);
  }
}

// Holding 0 adverts still gives one empty section, while 1020 gives 51 full sections.
INSTANTIATE_TEST_SUITE_P(Held, Paging,
                         ::testing::Values(PagingCase{0, 1, {0}, ""}, PagingCase{1, 1, {1}, ""},
                                           PagingCase{20, 1, {20}, ""}, PagingCase{21, 2, {20, 1}, "Inserate 21 – 21"},
                                           PagingCase{45, 3, {20, 20, 5}, "Inserate 41 – 45"},
                                           PagingCase{1020, 51, std::vector<int>(51, 20), "Inserate 1’001 – 1’020"}));

TEST(PagingIndex, IndexAndPathAreInverse) {
  const app::AdvertListPaging paging(20);
  for (int index : {0, 19, 20, 37, 999}) EXPECT_EQ(paging.indexOf(paging.indexPathForIndex(index)), index);
  // 37 is 1 × 20 + 17, so it sits at item 17 of section 1.
  EXPECT_EQ(paging.indexPathForIndex(37), ui::IndexPath::forItem(17, 1));
  // A page size of 0 falls back to 20.
  EXPECT_EQ(app::AdvertListPaging(0).pageSize(), 20) << "an unconfigured client pages by 20";
}

// Whether a page beyond those held can still come (total, held, offset).
struct MoreCase {
  int total, held, offset;
  bool more;
};

class MorePages : public ::testing::TestWithParam<MoreCase> {};

TEST_P(MorePages, FollowTotalHeldAndOffset) {
  const auto& c = GetParam();
  // The cases expect an unknown total (-1) to allow more pages, a total of 0 not to, 21 held as 20
  // to allow more, and 45 with 20 held at offset 25 not to.
  EXPECT_EQ(app::AdvertListPaging(20).morePagesThanHeld(c.total, c.held, c.offset), c.more);
}

INSTANTIATE_TEST_SUITE_P(Cases, MorePages,
                         ::testing::Values(MoreCase{45, 20, 20, true}, MoreCase{45, 45, 60, false},
                                           MoreCase{40, 40, 40, false}, MoreCase{45, 20, 25, false},
                                           MoreCase{-1, 0, 0, true}, MoreCase{-1, 20, 20, true},
                                           MoreCase{0, 0, 0, false}, MoreCase{21, 20, 20, true}));

}  // namespace
