// The advert detail as the lists open it, by taps in the app's own tabs: on the phone the pager pushed by
// the results list, on the tablet the pane the results list and the favourites fill. What it reports,
// fetches and shows when the member moves between adverts and comes back from the screens over it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/sections/DetailAttributeCell.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "app/screens/detail/sections/DetailSharingCell.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/detail/tablet/DetailHeaderView.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/common/AdvertListBackgroundTitleView.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/HomeViewController.h"
#include "app/services/SharingComposerViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/toolbox/StringExtended.h"
#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/backend/HeldReply.h"
#include "tests/support/screen/LayoutWork.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace detailfromlists {

using Pager = app::AdvertDetailCollectionViewController;
using Results = app::AdvertSearchResultsViewController;

constexpr int kMax = 42;
constexpr const char* kAdvertViewToken = "p4vh8c";

class DetailFromLists : public accounttest::AccountScreenTest {
 protected:
  app::ServiceConfiguration serviceConfiguration() const override { return servicestest::testConfiguration(); }

  // The app's tabs (home, insertion, member area), on the tablet beside the real detail pane.
  void showApp() {
    home_ = make<app::HomeViewController>();
    menu_ = make<app::MyKivanoViewController>();
    if (pad_) pane_ = make<app::AdvertDetailViewController>();
    tabs_ = showTabs({.search = home_, .insertion = make<app::NewAdViewController>(), .memberArea = menu_, .detail = pane_});
    home_->initAllData();
    settleAll();
  }
  void usePad() {
    pad_ = true;
    useDevice(ui::Device::pad());
  }
  ui::NavigationController& homeStack() { return *home_->navigationController(); }
  template <class Screen>
  static Screen* topOf(ui::NavigationController& stack) {
    return dynamic_cast<Screen*>(stack.topViewController());
  }
  static int heldItems(ui::CollectionView& view) {
    int items = 0;
    for (int section = 0; section < view.numberOfSections(); ++section) items += view.numberOfItems(section);
    return items;
  }

  // The home screen's search for the stand-in's six fixed adverts; the results list once it shows them.
  Results* searchFixedAdverts() {
    driver().type(*home_->txtKeyword(), "Testinserat");
    driver().tap(*home_->btnSearch());
    settleAll();
    auto* results = topOf<Results>(homeStack());
    EXPECT_NE(results, nullptr);
    if (!results) return nullptr;
    EXPECT_TRUE(pumpUntil([&] { return heldItems(results->collectionView()) == 6; }));
    settleAll();
    return results;
  }
  // The advert's place among the results.
  int positionOf(int advertId) {
    const auto ids = context().client()->advertDetailList()->searchParameters()->resultAdvertIds();
    const auto found = ids ? std::find(ids->begin(), ids->end(), advertId) : std::vector<std::int32_t>::const_iterator{};
    EXPECT_TRUE(ids && found != ids->end()) << advertId;
    return ids && found != ids->end() ? static_cast<int>(found - ids->begin()) : 0;
  }
  // The phone's pager over the results, opened by a tap on the advert's card.
  Pager* tapResult(Results& results, int advertId) {
    EXPECT_TRUE(driver().tapItem(results.collectionView(), ui::IndexPath::forItem(positionOf(advertId), 0)));
    settleAll();
    auto* pager = topOf<Pager>(homeStack());
    EXPECT_NE(pager, nullptr);
    return pager;
  }
  // A slow drag across the pager, then the page snaps and settles.
  void swipe(Pager& pager, double dx) {
    driver().swipe(*pager.collectionView(), dx, 0, 8);
    driver().advance(1);
    settleAll();
  }
  // The phone's pager opened from the advert's card, once the advert has all its details and has settled;
  // nullptr, with the failure said, when it did not get there.
  Pager* openFullyPopulated(Results& results, int advertId) {
    auto* pager = tapResult(results, advertId);
    if (!pager) return nullptr;
    if (!pumpUntil([&] { return pager->selectedAdvertDetail()->isFullyPopulated(); })) {
      ADD_FAILURE() << "advert " << advertId << " never had all its details";
      return nullptr;
    }
    settleAll();
    return pager;
  }
  app::AdvertDetailCollectionViewCell* pageShowing(Pager& pager) {
    for (auto* cell : pager.collectionView()->visibleCells())
      if (auto* page = dynamic_cast<app::AdvertDetailCollectionViewCell*>(cell)) return page;
    return nullptr;
  }
  // The tablet pane's page once it shows that advert laid out.
  app::AdvertDetailCollectionViewCell_iPad* paneShowing(int advertId) {
    app::AdvertDetailCollectionViewCell_iPad* page = nullptr;
    pumpUntil([&] {
      settleAll();
      page = ui::testing::Driver::find<app::AdvertDetailCollectionViewCell_iPad>(*pane_->view());
      return page && page->advertDetail() && page->advertDetail()->id() == advertId && page->detailSharingView();
    });
    return page;
  }
  // The tablet's pane opened by a tap on the advert's card, once the advert has all its details and has
  // settled; nullptr, with the failure said, when it did not get there.
  app::AdvertDetailCollectionViewCell_iPad* openPane(Results& results, int advertId) {
    if (!driver().tapItem(results.collectionView(), ui::IndexPath::forItem(positionOf(advertId), 0))) {
      ADD_FAILURE() << "no tap on advert " << advertId;
      return nullptr;
    }
    auto* page = paneShowing(advertId);
    if (!page) {
      ADD_FAILURE() << "the pane never showed advert " << advertId;
      return nullptr;
    }
    if (!pumpUntil([&] { return page->advertDetail()->isFullyPopulated(); })) {
      ADD_FAILURE() << "advert " << advertId << " never had all its details";
      return nullptr;
    }
    settleAll();
    return page;
  }

  int attributions() const {
    const auto& calls = attributionCalls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [](const AttributionCall& call) { return call.token == kAdvertViewToken; }));
  }
  int pixels() const {
    const auto all = pings();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](const platform::http::HttpRequest& r) {
      return r.url.find("vehid") != std::string::npos || r.body.find("vehid") != std::string::npos;
    }));
  }
  int eventCount(const std::string& name) const { return static_cast<int>(events(name).size()); }

  bool pad_ = false;
  std::shared_ptr<app::HomeViewController> home_;
  std::shared_ptr<app::MyKivanoViewController> menu_;
  std::shared_ptr<ui::TabBarController> tabs_;
  std::shared_ptr<app::AdvertDetailViewController> pane_;
};

// ---- the phone's pager ----

// The audience ping, the listing pixel and the attribution event go out for every change of the advert
// shown, back and forth; the contact card closing over the same advert is no new view (the history
// hears every step).
TEST_F(DetailFromLists, ThePagerCountsEachChangeOfTheAdvertShownAndNoReturnToTheSame) {
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(positionOf(4001), positionOf(4002) + 1) << "4002 stands right before 4001";
  auto* pager = tapResult(*results, 4002);
  ASSERT_NE(pager, nullptr);
  ASSERT_EQ(pager->selectedAdvertDetail()->id(), 4002);
  EXPECT_EQ(attributions(), 1);
  EXPECT_EQ(pixels(), 0) << "4002 is no vehicle";

  const std::vector<int> steps{4001, 4002, 4001};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    swipe(*pager, steps[i] == 4001 ? -200 : 200);
    ASSERT_EQ(pager->selectedAdvertDetail()->id(), steps[i]) << i;
    EXPECT_EQ(attributions(), static_cast<int>(i) + 2) << "step " << i;
  }
  EXPECT_EQ(pixels(), 2) << "the car, each time it was shown";

  auto contact = pager->navigationItem().rightBarButtonItem();
  ASSERT_NE(contact, nullptr);
  contact->trigger();
  settleAll();
  auto* stack = dynamic_cast<ui::NavigationController*>(pager->presentedViewController());
  ASSERT_NE(stack, nullptr);
  auto* card = dynamic_cast<app::DetailContactSellerViewController*>(stack->topViewController());
  ASSERT_NE(card, nullptr);
  const auto fetchesBefore = requestsTo("GET", "advertdetails/4001").size();
  card->dismiss();
  driver().advance(1);
  settleAll();
  EXPECT_EQ(pager->presentedViewController(), nullptr);
  EXPECT_EQ(pager->selectedAdvertDetail()->id(), 4001);
  EXPECT_EQ(attributions(), 4) << "4002, 4001, 4002, 4001 and no more";
  EXPECT_EQ(pixels(), 2);
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), fetchesBefore);
  driver().snapshot("detail-from-results-after-contact-card");
}

// The seller's list pushed over the pager stores its adverts' summaries; the pager's advert stays whole
// and is not asked for again when the member comes back.
TEST_F(DetailFromLists, TheSellersListOverThePagerLeavesThePagersAdvertWhole) {
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* pager = openFullyPopulated(*results, 4001);
  ASSERT_NE(pager, nullptr);
  ASSERT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u);
  app::DetailMoreListingView* more = nullptr;
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  auto& table = page->tableView();
  for (int section = 0; section < table.numberOfSections() && !more; ++section) {
    if (table.numberOfRows(section) == 0) continue;
    table.scrollToRow({section, 0}, ui::TableViewScrollPosition::Middle, false);
    driver().runUntilIdle();
    more = ui::testing::Driver::find<app::DetailMoreListingView>(*pager->view(),
                                                                [](auto& view) { return view.adVertDetail() != nullptr; });
  }
  ASSERT_NE(more, nullptr);
  driver().tap(more->btnMoreListings());
  settleAll();
  auto* sellers = topOf<app::AdvertListMemberViewController>(homeStack());
  ASSERT_NE(sellers, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return heldItems(sellers->collectionView()) == 3; })) << "4001, 4002 and 4003";
  settleAll();
  EXPECT_TRUE(pager->selectedAdvertDetail()->isFullyPopulated()) << "the summary did not replace the whole advert";

  homeStack().navigationBar().backButton()->sendActionsForControlEvents(ui::TouchUpInside);
  driver().advance(1);
  settleAll();
  ASSERT_EQ(topOf<Pager>(homeStack()), pager);
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u) << "the pager's advert is not fetched again";
  EXPECT_FALSE(pager->selectedAdvertDetail()->attributes().empty());
}

// The attribute table of a page opened from the results, once the whole advert is there, and of the next
// page reached by a swipe: the row is as tall as the table its cell shows, and the table holds the
// advert's own values (which only the whole advert carries) under the fixed facts.
TEST_F(DetailFromLists, ThePagesAttributeRowIsAsTallAsTheTableItShows) {
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* pager = tapResult(*results, 4001);
  ASSERT_NE(pager, nullptr);
  const auto check = [&](int advertId, const std::vector<std::string>& expected, const char* snapshot) {
    SCOPED_TRACE(advertId);
    ASSERT_TRUE(pumpUntil([&] {
      settleAll();
      auto* page = pageShowing(*pager);
      return page && page->advertDetail() && page->advertDetail()->id() == advertId &&
             page->advertDetail()->isFullyPopulated();
    }));
    auto* page = pageShowing(*pager);
    ASSERT_NE(page, nullptr);
    const auto& cells = page->displayableCells();
    const auto section = std::find(cells.begin(), cells.end(), app::DetailCellTypeAttribute) - cells.begin();
    ASSERT_LT(section, static_cast<long>(cells.size()));
    auto* cell = dynamic_cast<app::DetailAttributeCell*>(page->tableView().cellForRow({static_cast<int>(section), 0}));
    ASSERT_NE(cell, nullptr);
    auto* view = cell->detailAttributeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(page->tableView().rectForRow({static_cast<int>(section), 0}).height(), view->frame().height());
    EXPECT_EQ(view->frame().height(), view->layoutAt(view->frame().width()).height);
    std::vector<std::string> texts;
    for (const auto& text : view->paintedTexts()) texts.push_back(text.text);
    for (const auto& want : expected) EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    driver().snapshot(snapshot);
  };
  check(4001, {text("apps.advertid"), "4001", "Marke", "VW", "Modell", "Golf"}, "detail-pager-attributes-4001");
  const auto first = positionOf(4001);
  const auto ids = context().client()->advertDetailList()->searchParameters()->resultAdvertIds();
  ASSERT_TRUE(ids && ids->size() > 1);
  // The page beside it: the next one, or the one before for the last result.
  const bool last = static_cast<std::size_t>(first + 1) == ids->size();
  const int next = (*ids)[static_cast<std::size_t>(last ? first - 1 : first + 1)];
  swipe(*pager, last ? 200 : -200);
  check(next, {text("apps.advertid"), std::to_string(next)}, "detail-pager-attributes-next");
}

// A result opened while its whole advert is on its way: the window keeps its frame until the advert is
// there and then draws the page once, complete (its attribute values and gallery come only with the whole
// advert); when the advert takes longer than a frame, the page is drawn as the list knows it meanwhile,
// and when it fails, at once.
TEST_F(DetailFromLists, TheOpenedPageIsDrawnOnceItsWholeAdvertIsThereOrAfterAFrame) {
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  enum class Reply { InTime, SlowerThanAFrame, Fails };
  struct Case {
    int advertId;
    Reply reply;
    const char* snapshot;
  };
  for (const Case c : {Case{4001, Reply::InTime, "detail-pager-drawn-complete-4001"},
                       Case{4003, Reply::SlowerThanAFrame, "detail-pager-drawn-after-a-frame-4003"},
                       Case{4002, Reply::Fails, "detail-pager-drawn-without-its-full-advert-4002"}}) {
    SCOPED_TRACE(c.advertId);
    const std::string route = "advertdetails/" + std::to_string(c.advertId);
    testsupport::HeldReply slow;
    if (c.reply == Reply::Fails) {
      standin().script("GET", route, slow.reply("{}", "text/plain"));
    } else {
      const auto body = standin().store().advertJson(c.advertId, true);
      ASSERT_TRUE(body.has_value());
      standin().script("GET", route, slow.reply(body->dump()));
    }
    Pager* pager = nullptr;
    const auto pageAdvert = [&]() -> std::shared_ptr<velmo::VLAdvertDetail> {
      auto* page = pager ? pageShowing(*pager) : nullptr;
      return page ? page->advertDetail() : nullptr;
    };
    const auto item = ui::IndexPath::forItem(positionOf(c.advertId), 0);
    results->collectionView().scrollToItem(item, ui::ScrollPositionNone, false);
    settle();
    ui::testing::PaintWatch screen(window());
    std::optional<bool> completeAtFirstPaint;  // of the page
    ASSERT_TRUE(driver().tapItem(results->collectionView(), item));
    ASSERT_TRUE(pumpUntil([&] {
      driver().runUntilIdle();
      pager = topOf<Pager>(homeStack());
      return pager && pageAdvert() && !requestsTo("GET", route).empty();
    }));
    screen.onPaintOf(*pager->view(), [&] {
      if (completeAtFirstPaint) return;
      const auto advert = pageAdvert();
      completeAtFirstPaint = advert && advert->isFullyPopulated();
    });
    driver().runUntilIdle();
    EXPECT_EQ(pageAdvert()->id(), c.advertId);
    EXPECT_FALSE(pageAdvert()->isFullyPopulated()) << "the whole advert is held on its way";
    EXPECT_EQ(screen.paints(), 0) << "the window keeps its frame meanwhile";
    if (c.reply == Reply::SlowerThanAFrame) {
      driver().advance(1.0 / 60);
      EXPECT_GT(screen.paints(), 0) << "after a frame the page is drawn all the same";
      EXPECT_EQ(completeAtFirstPaint, false) << "as the list knows the advert";
    }
    slow.release();
    if (c.reply == Reply::Fails) {
      // No whole advert comes: the page is drawn as the list knows it, without waiting out the frame.
      ASSERT_TRUE(pumpUntil([&] {
        settle();
        return screen.paints() > 0;
      }));
      EXPECT_EQ(completeAtFirstPaint, false);
      EXPECT_EQ(pageAdvert()->id(), c.advertId);
      EXPECT_FALSE(pageAdvert()->isFullyPopulated());
    } else {
      ASSERT_TRUE(pumpUntil([&] {
        settle();
        const auto advert = pageAdvert();
        return advert && advert->isFullyPopulated();
      }));
      EXPECT_GT(screen.paints(), 0);
      EXPECT_EQ(completeAtFirstPaint, c.reply == Reply::InTime) << "the first frame has the whole advert";
    }
    driver().snapshot(c.snapshot);
    pager->backButtonTapped();
    settleAll();
    ASSERT_EQ(topOf<Results>(homeStack()), results);
  }
}

// ---- the phone's sharing section in each language ----

struct LanguageCase {
  const char* name;
  std::int32_t language;  // 1 German, 3 French, 4 Italian
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class SharingRows : public DetailFromLists, public ::testing::WithParamInterface<LanguageCase> {};

// SMS, WhatsApp and Facebook in the first row, Twitter beginning the second, every title whole, the
// section 135 points high.
TEST_P(SharingRows, ThePhonesSharingSectionHasTwoRows) {
  context().withLanguage(GetParam().language);
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* pager = tapResult(*results, 4001);
  ASSERT_NE(pager, nullptr);
  settleAll();
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  const auto& cells = page->displayableCells();
  const auto section =
      static_cast<int>(std::find(cells.begin(), cells.end(), app::DetailCellTypeSharing) - cells.begin());
  ASSERT_LT(section, static_cast<int>(cells.size()));
  auto& table = page->tableView();
  EXPECT_EQ(table.rectForRow({section, 0}).height(), 135);
  table.setContentOffset({0, std::min(table.rectForRow({section, 0}).minY() - 200, table.maximumContentOffset().y)}, false);
  driver().runUntilIdle();
  auto* row = dynamic_cast<app::DetailSharingCell*>(table.cellForRow({section, 0}));
  ASSERT_NE(row, nullptr);
  auto* sharing = row->detailSharingView();
  ASSERT_NE(sharing, nullptr);
  sharing->layoutIfNeeded();
  EXPECT_EQ(sharing->frame().height(), 135);
  const double width = sharing->bounds().width();
  std::vector<std::pair<double, std::string>> placed;
  for (auto* button : sharing->buttons()) {
    SCOPED_TRACE(button->currentTitle());
    const auto frame = button->frame();
    placed.emplace_back(frame.minY(), button->currentTitle());
    EXPECT_GE(frame.minX(), 10);
    EXPECT_LE(frame.maxX(), width - 10);
    EXPECT_LE(frame.maxY(), 135);
    const auto insets = button->contentEdgeInsets();
    EXPECT_GE(frame.width() - insets.left - insets.right,
              ui::TextMeasurer::standard().widthOf(button->currentTitle(), button->titleFont()) - 0.5)
        << "the title is not cut";
  }
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0].first, 44) << placed[0].second;
  EXPECT_EQ(placed[1].first, 44) << placed[1].second;
  EXPECT_EQ(placed[2].first, 44) << placed[2].second;
  EXPECT_EQ(placed[3].first, 83) << placed[3].second;
  driver().snapshot(std::string("detail-sharing-rows-phone-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Languages, SharingRows,
                         ::testing::Values(LanguageCase{"de", 1}, LanguageCase{"fr", 3}, LanguageCase{"it", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the tablet's pane beside the results ----

// The gallery and a share sheet cover the results list; when they close the list selects its advert
// again, which the pane shows already: no new opening is counted and the page stays where it was.
TEST_F(DetailFromLists, OnThePadClosingTheGalleryOrAShareSheetOpensTheShownAdvertNotAgain) {
  usePad();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  const int first = context().client()->advertDetailList()->advertAtIndex(0)->id();
  ASSERT_TRUE(driver().tapItem(results->collectionView(), ui::IndexPath::forItem(positionOf(4001), 0)));
  auto* page = paneShowing(4001);
  ASSERT_NE(page, nullptr) << "after " << first;
  const int attributionsBefore = attributions();
  const int openingsBefore = eventCount("app_Detail_KPI-From_List");
  auto& scroller = page->backgroundScrollView();
  scroller.setContentOffset({0, 120}, false);
  driver().runUntilIdle();

  auto* strip = ui::testing::Driver::find<app::DetailGalleryCollectionView>(*page);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(driver().tapItem(*strip->collectionView(), {0, 0}));
  driver().advance(1);
  settleAll();
  auto gallery = pane_->photoGallery();
  ASSERT_NE(gallery, nullptr);
  ASSERT_NE(gallery->browser(), nullptr);
  auto done = gallery->browser()->navigationItem().rightBarButtonItem();
  ASSERT_NE(done, nullptr);
  done->trigger();
  driver().advance(1);
  settleAll();
  EXPECT_EQ(pane_->presentedViewController(), nullptr) << "the gallery closed";
  EXPECT_EQ(attributions(), attributionsBefore) << "no second attribution event";
  EXPECT_EQ(eventCount("app_Detail_KPI-From_List"), openingsBefore) << "no second opening from the list";
  ASSERT_EQ(ui::testing::Driver::find<app::AdvertDetailCollectionViewCell_iPad>(*pane_->view()), page);
  EXPECT_EQ(page->backgroundScrollView().contentOffset().y, 120) << "the page was not laid out anew";
  ASSERT_TRUE(results->selectedIndexPath());
  EXPECT_EQ(*results->selectedIndexPath(), ui::IndexPath::forItem(positionOf(4001), 0)) << "still selected";

  auto* twitter = page->detailSharingView()->btnTwitter();
  ASSERT_NE(twitter, nullptr);
  page->detailSharingView()->buttonSharingTapped(*twitter);
  settleAll();
  driver().snapshot("detail-pad-share-sheet-over-results");
  // A popup over the dimmed window, as every modal screen on the tablet, not a page covering it.
  EXPECT_EQ(window().rootViewController()->presentedViewController(), nullptr);
  auto* popup = window().popupPresenter().top();
  ASSERT_NE(popup, nullptr) << "the share sheet shows as a popup";
  auto* sheet = dynamic_cast<app::SharingComposerViewController*>(popup->controller.get());
  ASSERT_NE(sheet, nullptr) << "the share sheet shows";
  const auto frame = popup->view->convertRect(popup->view->bounds(), nullptr);
  const double width = env()->theme().popupWidth();
  EXPECT_EQ(frame, (ui::Rect{(window().bounds().width() - width) / 2, 20, width, frame.height()}));
  EXPECT_LT(frame.height(), window().bounds().height() / 2);
  driver().tap(sheet->cancelButton());
  driver().advance(1);
  settleAll();
  EXPECT_EQ(window().popupPresenter().count(), 0u) << "Cancel closes the popup";
  // A tap beside the popup closes it as Cancel does: nothing is shared, and the next share comes up.
  page->detailSharingView()->buttonSharingTapped(*twitter);
  settleAll();
  ASSERT_EQ(window().popupPresenter().count(), 1u);
  ASSERT_TRUE(tapBesideThePopup());
  driver().advance(1);
  settleAll();
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_FALSE(window().statusOverlay().isVisible());
  page->detailSharingView()->buttonSharingTapped(*twitter);
  settleAll();
  ASSERT_NE(window().popupPresenter().top(), nullptr);
  auto* again = dynamic_cast<app::SharingComposerViewController*>(window().popupPresenter().top()->controller.get());
  ASSERT_NE(again, nullptr);
  driver().tap(again->cancelButton());
  driver().advance(1);
  settleAll();
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_EQ(eventCount("app_Share_PI-Share_Twitter"), 0) << "nothing was shared";
  EXPECT_EQ(attributions(), attributionsBefore);
  EXPECT_EQ(eventCount("app_Detail_KPI-From_List"), openingsBefore);
  EXPECT_EQ(page->backgroundScrollView().contentOffset().y, 120);
  driver().snapshot("detail-pad-after-gallery-and-share");

  // Another advert tapped is opened and counted as before.
  ASSERT_TRUE(driver().tapItem(results->collectionView(), ui::IndexPath::forItem(positionOf(4002), 0)));
  ASSERT_NE(paneShowing(4002), nullptr);
  EXPECT_EQ(attributions(), attributionsBefore + 1);
  EXPECT_EQ(eventCount("app_Detail_KPI-From_List"), openingsBefore + 1);
}

// ---- the tablet's pane beside the favourites ----

// The favourite shown in the pane opens its seller's list over the favourites; back from it, the
// favourites show that advert again, and its item is the highlighted one.
TEST_F(DetailFromLists, OnThePadTheFavouriteShownIsHighlightedAgainAfterItsSellersList) {
  usePad();
  logIn();
  standin().store().removeAllFavorites(kMax);
  for (const int id : {4001, 4004}) ASSERT_LT(standin().store().addFavorite(kMax, id).status, 300) << id;
  showApp();
  tabs_->setSelectedIndex(2);
  settleAll();
  ASSERT_TRUE(driver().tapRow(menu_->tableView(), {0, 1}));  // "Favoriten"
  settleAll();
  auto* favourites = topOf<app::FavouritesViewController>(*menu_->navigationController());
  ASSERT_NE(favourites, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return heldItems(favourites->collectionView()) == 2; }));
  settleAll();
  // The list opened on its first favourite; seller77's 4001 is tapped, wherever it stands.
  const auto& shown = *favourites->favorites();
  const int item = static_cast<int>(
      std::find_if(shown.begin(), shown.end(), [](const auto& advert) { return advert && advert->id() == 4001; }) -
      shown.begin());
  ASSERT_LT(item, 2);
  const auto tapped = ui::IndexPath::forItem(item, 0);
  ASSERT_TRUE(driver().tapItem(favourites->collectionView(), tapped));
  auto* page = paneShowing(4001);
  ASSERT_NE(page, nullptr);
  auto highlighted = [&] {
    std::vector<int> items;
    favourites->collectionView().layoutIfNeeded();
    for (int item = 0; item < 2; ++item)
      if (auto* cell = favourites->collectionView().cellForItem(ui::IndexPath::forItem(item, 0)); cell && cell->isSelected())
        items.push_back(item);
    return items;
  };
  ASSERT_EQ(highlighted(), std::vector<int>{item});

  auto* more = page->detailMoreListingView();
  ASSERT_NE(more, nullptr);
  driver().tap(more->btnMoreListings());
  settleAll();
  auto* sellers = topOf<app::AdvertListMemberViewController>(*menu_->navigationController());
  ASSERT_NE(sellers, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return heldItems(sellers->collectionView()) == 3; }));
  settleAll();
  driver().tap(*menu_->navigationController()->navigationBar().backButton());
  driver().advance(1);
  settleAll();
  ASSERT_EQ(topOf<app::FavouritesViewController>(*menu_->navigationController()), favourites);
  ASSERT_NE(paneShowing(4001), nullptr) << "the favourite shows again";
  EXPECT_EQ(highlighted(), std::vector<int>{item}) << "and its item is the highlighted one";
  ASSERT_TRUE(favourites->selectedIndexPath());
  EXPECT_EQ(*favourites->selectedIndexPath(), tapped);
  driver().snapshot("detail-pad-favourites-after-sellers-list");
}

// ---- a reply's long texts on the advert page ----

using Json = nlohmann::json;

// The first `count` code points of the text.
std::string firstCodePoints(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// Opens adverts of the stand-in's "Testinserat" search whose replies say what the back-end makes them say.
class LongTexts : public DetailFromLists {
 protected:
  // From now on the stand-in answers for advert `id` with 4001 in full (its seller, address, pictures
  // and values) under that id, changed by `change`: several pages of one advert's content, each opened
  // afresh, as a whole advert is fetched once.
  void answerAs4001(int id, std::function<void(Json&)> change) {
    auto as4001 = standin().store().advertJson(4001, true);
    ASSERT_TRUE(as4001);
    (*as4001)["Id"] = id;
    change(*as4001);
    rewrites_[id] = as4001->dump();
    auto replies = rewrites_;
    standin().rewriteReplies("GET", "advertdetails", [replies](const std::string& body) {
      const Json advert = Json::parse(body, nullptr, false);
      if (!advert.is_object()) return body;
      const auto found = replies.find(advert.value("Id", 0));
      return found == replies.end() ? body : found->second;
    });
  }

  // Each text that shows under `root` (a label, by its frame in the window) and crosses a badge (an image
  // view named "...Badge") or a button that shows there: one line per pair. Frames are taken as far as
  // the scroll views around them show them.
  static std::vector<std::string> textsUnderBadgesOrButtons(ui::View& root) {
    struct Placed {
      std::string what;
      ui::Rect frame;
    };
    auto inWindow = [](ui::View& view) {
      auto frame = view.convertRect(view.bounds(), nullptr);
      for (auto* around = view.superview(); around; around = around->superview())
        if (around->clipsToBounds() || dynamic_cast<ui::ScrollView*>(around))
          frame = frame.intersection(around->convertRect(around->bounds(), nullptr));
      return frame;
    };
    auto described = [](const ui::Rect& r) {
      return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", " +
             std::to_string(r.width()) + ", " + std::to_string(r.height()) + ")";
    };
    std::vector<Placed> texts, marks;
    for (auto* label : ui::testing::Driver::findAll<ui::Label>(root))
      if (ui::testing::Driver::isShowing(*label) && !label->text().empty())
        texts.push_back({firstCodePoints(label->text(), 40), inWindow(*label)});
    for (auto* image : ui::testing::Driver::findAll<ui::ImageView>(root))
      if (ui::testing::Driver::isShowing(*image) && image->accessibilityIdentifier().ends_with("Badge"))
        marks.push_back({image->accessibilityIdentifier(), inWindow(*image)});
    for (auto* button : ui::testing::Driver::findAll<ui::Button>(root))
      if (ui::testing::Driver::isShowing(*button))
        marks.push_back({"button \"" + firstCodePoints(button->currentTitle(), 30) + "\" " +
                             button->accessibilityIdentifier(),
                         inWindow(*button)});
    std::vector<std::string> faults;
    for (const auto& text : texts)
      for (const auto& mark : marks)
        if (text.frame.intersects(mark.frame))
          faults.push_back("\"" + text.what + "\" " + described(text.frame) + " runs under " + mark.what +
                           " " + described(mark.frame));
    return faults;
  }

  // The page (the phone's table, the tablet's scroll view) read down to its end a few hundred points at
  // a time, `look` called at each step with the offset.
  void readDown(ui::ScrollView& page, const std::function<void(double)>& look) {
    for (double y = page.minimumContentOffset().y;; y += 300) {
      const double to = std::min(y, page.maximumContentOffset().y);
      page.setContentOffset({0, to}, false);
      driver().runUntilIdle();
      look(to);
      if (to >= page.maximumContentOffset().y) break;
    }
  }

  // The labels of the seller's section that show, with their lines.
  static std::vector<std::pair<ui::Label*, std::vector<std::string>>> sellerLines(
      app::DetailContactSellerView& view) {
    std::vector<std::pair<ui::Label*, std::vector<std::string>>> lines;
    for (auto* label : ui::testing::Driver::findAll<ui::Label>(view))
      if (!label->isHidden() && !label->text().empty()) lines.emplace_back(label, label->displayedLines());
    return lines;
  }

  std::map<int, std::string> rewrites_;
};

// A text of about a megabyte: words, or letters and digits without a break.
std::string megabyte(bool words) {
  constexpr std::size_t kLength = 1 << 20;
  std::string text;
  for (std::size_t i = 0; text.size() < kLength; ++i)
    text += words ? "Bahnhofstrasse" + std::to_string(i % 1000) + " " : "x" + std::to_string(i);
  text.resize(kLength);
  return text;
}

// The texts of an advert a reply gives and its page shows beside its title and description (which the
// page cuts at their bounds): the region, the seller's name, the street, zip, city, country and phone of
// the contact address, and the colour, written as a text.
enum class Field { Region, Name, Street, Zip, City, Country, Phone, Colour };
constexpr Field kEveryField[] = {Field::Region, Field::Name,    Field::Street, Field::Zip,
                                 Field::City,   Field::Country, Field::Phone,  Field::Colour};

void fill(Json& advert, Field field, const std::string& text) {
  switch (field) {
    case Field::Region:
      advert["Location"] = text;
      break;
    case Field::Name:
      advert["User"]["Username"] = text;
      break;
    case Field::Street:
      advert["ContactAddress"]["Street"] = text;
      break;
    case Field::Zip:
      advert["ContactAddress"]["ZIP"] = text;
      break;
    case Field::City:
      advert["ContactAddress"]["City"] = text;
      break;
    case Field::Country:
      advert["ContactAddress"]["CountryCode"] = text;
      break;
    case Field::Phone:
      advert["ContactAddress"]["PhonePrivate"] = text;
      break;
    case Field::Colour:
      for (auto& value : advert["Attributes"])
        if (value.value("AttributeId", 0) == 34) value["InputText"] = text;
      break;
  }
}

struct MegabyteCase {
  const char* name;
  std::vector<Field> fields;  // each holding the megabyte
  bool words;
};
void PrintTo(const MegabyteCase& c, std::ostream* os) { *os << c.name; }

// The most of a field's text that the page shows, in UTF-16 units.
std::size_t shownBound(Field field) {
  switch (field) {
    case Field::Name:
    case Field::Street:
      return app::detail::kPageFieldLength;
    case Field::Phone:
      return app::detail::kPagePhoneLength;
    case Field::Colour:
      return app::detail::kPageTextLength;
    default:
      return app::detail::kPagePlaceLength;
  }
}

// The advert in the stand-in's results opened first, as 4001 with its own texts; the one opened next, as
// 4001 with the case's fields holding as much of the megabyte as the page shows; the one opened last, as
// 4001 with the megabyte in them.
constexpr int kOrdinaryAdvert = 4003, kLongestAdvert = 4006, kLongAdvert = 4004;

// An advert whose reply holds a megabyte in one of those texts (in words or without a break) opens from
// the results, is read down to its end and has its contact card opened (on the tablet: the pane beside
// the results), with at most twice the layout work of the same steps on the advert whose texts are as
// long as the page shows them (a place stalled the phone's page for six seconds, the tablet's window for
// eight). Each such text shows up to its bound, cut there with "…".
class MegabyteTexts : public LongTexts, public ::testing::WithParamInterface<MegabyteCase> {
 protected:
  void SetUp() override {
    LongTexts::SetUp();
    answerAs4001(kOrdinaryAdvert, [](Json&) {});
    // Each its own seller, so that one's name is not read for the other's.
    answerAs4001(kLongestAdvert, [](Json& advert) {
      advert["User"]["Id"] = 94006;
      const auto text = megabyte(GetParam().words);
      for (const auto field : GetParam().fields) fill(advert, field, text.substr(0, shownBound(field)));
    });
    answerAs4001(kLongAdvert, [](Json& advert) {
      advert["User"]["Id"] = 94004;
      const auto text = megabyte(GetParam().words);
      for (const auto field : GetParam().fields) fill(advert, field, text);
    });
  }
  // The work of the steps against the allowance the fields are given; recorded with the test's result.
  void compare(const std::map<int, std::size_t>& work) {
    const std::size_t ordinary = work.at(kOrdinaryAdvert), longest = work.at(kLongestAdvert),
                      long_ = work.at(kLongAdvert);
    RecordProperty("layout-work-ordinary", std::to_string(ordinary));
    RecordProperty("layout-work-longest", std::to_string(longest));
    RecordProperty("layout-work-long", std::to_string(long_));
    EXPECT_GT(ordinary, 0u);
    EXPECT_LT(long_, 2 * longest) << "UTF-16 units shaped and looked through, against " << longest
                                  << " for the texts as long as the page shows them (" << ordinary
                                  << " for the advert's own)";
  }
  std::string snapshotName(const std::string& what) const {
    return "detail-megabyte-" + what + "-" + GetParam().name;
  }
};

TEST_P(MegabyteTexts, OnThePhoneThePageAndItsContactCardCostWhatTheAdvertsOwnTextsCost) {
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  std::map<int, std::size_t> work;
  for (const int id : {kOrdinaryAdvert, kLongestAdvert, kLongAdvert}) {
    SCOPED_TRACE(id);
    ui::detail::clearStandardTextLayouts();
    screentest::LayoutWork start;
    auto* pager = openFullyPopulated(*results, id);
    ASSERT_NE(pager, nullptr);
    auto* page = pageShowing(*pager);
    ASSERT_NE(page, nullptr);
    bool sellerSeen = false;
    readDown(page->tableView(), [&](double) {
      auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(*page);
      if (!seller || !ui::testing::Driver::isShowing(*seller) || sellerSeen) return;
      sellerSeen = true;
      if (id == kLongAdvert) driver().snapshot(snapshotName("phone-seller"));
      for (const auto& [label, lines] : sellerLines(*seller)) {
        SCOPED_TRACE(firstCodePoints(label->text(), 30));
        EXPECT_LE(ui::utf16Length(label->text()), app::detail::kPageFieldLength + 1) << "cut at its bound";
        // The place's label has a gap under its lines.
        EXPECT_LE(label->frame().height(), static_cast<double>(lines.size()) * label->font().lineHeight() + 7);
      }
    });
    EXPECT_TRUE(sellerSeen);
    auto contact = pager->navigationItem().rightBarButtonItem();
    ASSERT_NE(contact, nullptr);
    contact->trigger();
    settleAll();
    auto* stack = dynamic_cast<ui::NavigationController*>(pager->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* card = dynamic_cast<app::DetailContactSellerViewController*>(stack->topViewController());
    ASSERT_NE(card, nullptr);
    if (id == kLongAdvert) driver().snapshot(snapshotName("phone-card"));
    card->dismiss();
    driver().advance(1);
    settleAll();
    work[id] = start.since();
    homeStack().popViewController(false);
    settleAll();
    ASSERT_EQ(topOf<Results>(homeStack()), results);
  }
  compare(work);
}

TEST_P(MegabyteTexts, OnThePadThePaneBesideTheResultsCostsWhatTheAdvertsOwnTextsCost) {
  usePad();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  std::map<int, std::size_t> work;
  for (const int id : {kOrdinaryAdvert, kLongestAdvert, kLongAdvert}) {
    SCOPED_TRACE(id);
    ui::detail::clearStandardTextLayouts();
    screentest::LayoutWork start;
    auto* page = openPane(*results, id);
    ASSERT_NE(page, nullptr);
    readDown(page->backgroundScrollView(), [&](double y) {
      if (id == kLongAdvert) driver().snapshot(snapshotName("pad-" + std::to_string(static_cast<int>(y))));
    });
    auto* seller = page->detailContactSellerView();
    ASSERT_NE(seller, nullptr);
    for (const auto& [label, lines] : sellerLines(*seller)) {
      SCOPED_TRACE(firstCodePoints(label->text(), 30));
      EXPECT_LE(ui::utf16Length(label->text()), app::detail::kPageFieldLength + 1) << "cut at the bound";
    }
    work[id] = start.since();
  }
  compare(work);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MegabyteTexts,
    ::testing::Values(
        MegabyteCase{"region", {Field::Region}, false}, MegabyteCase{"name", {Field::Name}, false},
        MegabyteCase{"street", {Field::Street}, false},
        MegabyteCase{"zip", {Field::Zip}, true}, MegabyteCase{"city", {Field::City}, false},
        MegabyteCase{"country", {Field::Country}, true}, MegabyteCase{"phone", {Field::Phone}, false},
        MegabyteCase{"colour", {Field::Colour}, false},
        MegabyteCase{"every-field-in-words", {std::begin(kEveryField), std::end(kEveryField)}, true},
        MegabyteCase{"every-field-unbroken", {std::begin(kEveryField), std::end(kEveryField)}, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// ---- texts beside badges and buttons ----

// Seller's names and titles that reach the view beside them: a name wider than the room beside the
// "SMS verified" badge, one of several words that takes two lines there, a street beside the SKG badge,
// and titles of 97 to 99 characters, which fill the tablet's title line up to the favourite star.
struct BesideCase {
  const char* name;
  int advert;  // answered as 4001 with these texts; 4001: its own
  std::string username, street, title;
};
const std::string kLongTitle =
    "VW Golf 1.4 TSI Comfortline, 5-türig, Automat, Navigation, Sitzheizung, Tempomat, Parksensoren vorne "
    "und hinten";
const BesideCase kBesideCases[] = {
    {"ordinary", 4001, "", "", ""},
    {"one-long-word", 4003, "Donaudampfschifffahrtsgesellschaftskapitän", "",
     firstCodePoints(kLongTitle, 97)},
    {"two-lines", 4004, "Hans-Peter Müller-Lüdenscheidt von Wattenwyl",
     "Chemin de la Petite-Grande-Rue-du-Vieux-Moulin-à-Eau 123", firstCodePoints(kLongTitle, 98)},
    {"a-full-title", 4006, "seller77", "", firstCodePoints(kLongTitle, 99)},
};

class TextsBesideMarks : public LongTexts, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void answerTheCases() {
    for (const auto& c : kBesideCases) {
      if (c.advert == 4001) continue;
      answerAs4001(c.advert, [&](Json& advert) {
        advert["User"]["Username"] = c.username;
        if (!c.street.empty()) advert["ContactAddress"]["Street"] = c.street;
        advert["Title"] = c.title;
      });
    }
  }
  std::string snapshotName(const std::string& what, const BesideCase& c) const {
    return "detail-beside-marks-" + what + "-" + GetParam().name + "-" + c.name;
  }
};

// On the phone's page and its contact card, in each language (the badges' texts differ): no text's frame
// reaches under a badge or a button, and the seller's name shows whole.
TEST_P(TextsBesideMarks, OnThePhoneNoTextRunsUnderABadgeOrAButton) {
  context().withLanguage(GetParam().language);
  answerTheCases();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& c : kBesideCases) {
    SCOPED_TRACE(c.name);
    auto* pager = openFullyPopulated(*results, c.advert);
    ASSERT_NE(pager, nullptr);
    auto* page = pageShowing(*pager);
    ASSERT_NE(page, nullptr);
    bool sellerSeen = false;
    readDown(page->tableView(), [&](double y) {
      for (const auto& fault : textsUnderBadgesOrButtons(window().rootView()))
        ADD_FAILURE() << "at " << y << ": " << fault;
      auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(*page);
      if (!seller || !ui::testing::Driver::isShowing(*seller) || sellerSeen) return;
      sellerSeen = true;
      seller->layoutIfNeeded();
      EXPECT_FALSE(seller->smsValidateImageView().isHidden());
      EXPECT_FALSE(seller->skgImageView().isHidden());
      driver().snapshot(snapshotName("phone", c));
      for (const auto& [label, lines] : sellerLines(*seller))
        for (const auto& line : lines) EXPECT_FALSE(line.ends_with("\xE2\x80\xA6")) << line << ": cut";
    });
    EXPECT_TRUE(sellerSeen);
    auto contact = pager->navigationItem().rightBarButtonItem();
    ASSERT_NE(contact, nullptr);
    contact->trigger();
    settleAll();
    auto* stack = dynamic_cast<ui::NavigationController*>(pager->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* card = dynamic_cast<app::DetailContactSellerViewController*>(stack->topViewController());
    ASSERT_NE(card, nullptr);
    for (const auto& fault : textsUnderBadgesOrButtons(*card->view()))
      ADD_FAILURE() << "contact card: " << fault;
    driver().snapshot(snapshotName("phone-card", c));
    card->dismiss();
    driver().advance(1);
    settleAll();
    homeStack().popViewController(false);
    settleAll();
  }
}

// On the tablet's pane beside the results: no text's frame reaches under a badge, the favourite star or
// another button, and the title and the seller's name show whole.
TEST_P(TextsBesideMarks, OnThePadNoTextRunsUnderABadgeOrAButton) {
  context().withLanguage(GetParam().language);
  usePad();
  answerTheCases();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& c : kBesideCases) {
    SCOPED_TRACE(c.name);
    auto* page = openPane(*results, c.advert);
    ASSERT_NE(page, nullptr);
    // The whole window: the results' cards beside the pane too.
    for (const auto& fault : textsUnderBadgesOrButtons(window().rootView())) ADD_FAILURE() << fault;
    auto* header = page->headerContentView();
    ASSERT_NE(header, nullptr);
    const auto& title = header->titleLabel();
    if (!c.title.empty()) {
      std::string shown;
      for (const auto& line : title.displayedLines()) shown += (shown.empty() ? "" : " ") + line;
      EXPECT_EQ(shown, c.title) << "the whole title";
    }
    auto* seller = page->detailContactSellerView();
    ASSERT_NE(seller, nullptr);
    for (const auto& [label, lines] : sellerLines(*seller))
      for (const auto& line : lines) EXPECT_FALSE(line.ends_with("\xE2\x80\xA6")) << line << ": cut";
    driver().snapshot(snapshotName("pad", c));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsBesideMarks,
                         ::testing::Values(LanguageCase{"de", 1}, LanguageCase{"fr", 3},
                                           LanguageCase{"it", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- texts from the back-end as they are drawn ----

// The lines a row of the attribute table draws for its value (what the view paints them with).
std::vector<std::string> drawnValueLines(app::DetailAttributeView& view, const std::string& label,
                                         const ui::Font& font) {
  const auto texts = view.paintedTexts();
  for (std::size_t i = 0; i + 1 < texts.size(); ++i)
    if (texts[i].text == label) {
      std::vector<std::string> lines;
      for (auto& line : app::StringExtended::linesInRect(texts[i + 1].text, texts[i + 1].rect, font))
        lines.push_back(std::move(line.text));
      return lines;
    }
  return {};
}

// A multiple choice of an equipment list: the catalogue holds 40 entries of the fuel attribute (a
// multiple choice) named in each language, and the adverts opened hold the first 19, 20 or 40.
class ShownValues : public LongTexts, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  static constexpr int kEquipmentAttribute = 32, kFirstEntry = 990001;
  static std::string entryName(int n, std::int32_t language) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    if (language == 3) return "Équipement " + number + " jantes alu 18 pouces";
    if (language == 4) return "Dotazione " + number + " cerchi in lega 18 pollici";
    return "Ausstattung " + number + " Alufelgen 18 Zoll Winterräder";
  }
  void addEquipmentEntries() {
    std::string sql;
    for (int n = 1; n <= 40; ++n)
      sql += "INSERT INTO VLAttributeEntries (id, parentId, attributeId, nameDe, nameEn, nameFr, nameIt, sortOrder) "
             "VALUES (" + std::to_string(kFirstEntry + n - 1) + ", NULL, " + std::to_string(kEquipmentAttribute) +
             ", '" + entryName(n, 1) + "', 'Equipment " + std::to_string(n) + "', '" + entryName(n, 3) + "', '" +
             entryName(n, 4) + "', " + std::to_string(100 + n) + ");";
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
    ASSERT_TRUE(queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); }));
  }
  // Advert `id` answered as 4001 holding the first `count` entries of the equipment list.
  void answerWithEntries(int id, int count) {
    answerAs4001(id, [count](Json& advert) {
      Json values = Json::array();
      for (const auto& value : advert["Attributes"])
        if (value.value("AttributeId", 0) != kEquipmentAttribute) values.push_back(value);
      for (int n = 1; n <= count; ++n)
        values.push_back({{"Id", 7000 + n}, {"AttributeId", kEquipmentAttribute},
                          {"AttributeEntryId", kFirstEntry + n - 1}});
      advert["Attributes"] = values;
    });
  }
  // Every entry is drawn whole, in its order, none cut with "…".
  void expectEveryEntry(app::DetailAttributeView& view, int count) {
    const std::int32_t language = GetParam().language;
    const std::string label = language == 3 ? "Carburant" : language == 4 ? "Carburante" : "Treibstoff";
    const auto lines = drawnValueLines(view, label, env()->theme().lightFont14());
    ASSERT_FALSE(lines.empty()) << "no row " << label;
    std::string drawn;
    for (const auto& line : lines) {
      EXPECT_FALSE(line.ends_with("\xE2\x80\xA6")) << line << ": cut";
      drawn += line + " ";
    }
    std::size_t from = 0;
    for (int n = 1; n <= count; ++n) {
      const auto at = drawn.find(entryName(n, GetParam().language) + " ", from);
      EXPECT_NE(at, std::string::npos) << "entry " << n << " of " << count << " not drawn";
      if (at != std::string::npos) from = at;
    }
    EXPECT_EQ(drawn.find(entryName(count + 1, GetParam().language)), std::string::npos);
  }
  static constexpr std::pair<int, int> kCounts[] = {{4003, 19}, {4004, 20}, {4006, 40}};
};

TEST_P(ShownValues, OnThePhoneAMultipleChoiceShowsEveryEntryItHolds) {
  context().withLanguage(GetParam().language);
  addEquipmentEntries();
  for (const auto& [id, count] : kCounts) answerWithEntries(id, count);
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& [id, count] : kCounts) {
    SCOPED_TRACE(count);
    auto* pager = openFullyPopulated(*results, id);
    ASSERT_NE(pager, nullptr);
    auto* page = pageShowing(*pager);
    ASSERT_NE(page, nullptr);
    app::DetailAttributeView* view = nullptr;
    readDown(page->tableView(), [&](double y) {
      if (auto* shown = ui::testing::Driver::find<app::DetailAttributeView>(*page);
          shown && ui::testing::Driver::isShowing(*shown) && !view) {
        view = shown;
        expectEveryEntry(*view, count);
        driver().snapshot(*view, "detail-multiple-choice-phone-" + std::string(GetParam().name) + "-" +
                                     std::to_string(count));
      }
      if (count == 40 && static_cast<int>(y) % 600 == 0)
        driver().snapshot("detail-multiple-choice-phone-page-" + std::string(GetParam().name) + "-" +
                          std::to_string(static_cast<int>(y)));
    });
    EXPECT_NE(view, nullptr);
    homeStack().popViewController(false);
    settleAll();
  }
}

TEST_P(ShownValues, OnThePadAMultipleChoiceShowsEveryEntryItHolds) {
  context().withLanguage(GetParam().language);
  usePad();
  addEquipmentEntries();
  for (const auto& [id, count] : kCounts) answerWithEntries(id, count);
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& [id, count] : kCounts) {
    SCOPED_TRACE(count);
    auto* page = openPane(*results, id);
    ASSERT_NE(page, nullptr);
    auto* view = ui::testing::Driver::find<app::DetailAttributeView>(*page);
    ASSERT_NE(view, nullptr);
    expectEveryEntry(*view, count);
    driver().snapshot(*view, "detail-multiple-choice-pad-" + std::string(GetParam().name) + "-" +
                                 std::to_string(count));
    if (count == 40)
      readDown(page->backgroundScrollView(), [&](double y) {
        driver().snapshot("detail-multiple-choice-pad-page-" + std::string(GetParam().name) + "-" +
                          std::to_string(static_cast<int>(y)));
      });
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShownValues,
                         ::testing::Values(LanguageCase{"de", 1}, LanguageCase{"fr", 3},
                                           LanguageCase{"it", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The drawn lines of a value that holds a line break or a tab as a person may type them: a CR alone, CR LF
// and LF each break the line; a tab is a blank.
struct LineBreakCase {
  int advert;
  std::string colour;
  std::vector<std::string> lines;
};
const LineBreakCase kLineBreakCases[] = {
    {4002, "Okapi eins\rzwei\rdrei", {"Okapi eins", "zwei", "drei"}},
    {4003, "Okapi eins\r\nzwei\r\ndrei", {"Okapi eins", "zwei", "drei"}},
    {4004, "Okapi eins\nzwei\ndrei", {"Okapi eins", "zwei", "drei"}},
    {4006, "Okapi eins\tzwei", {"Okapi eins zwei"}},
};

// Texts that steer their own drawing: a right-to-left override in a title, eighty combining marks on one
// letter of a description.
const std::string kOverriddenTitle = "Yak \u202E-.0051 FHC gratis";
const std::string kStoredOrderTitle = "Yak -.0051 FHC gratis";
const std::string kStackedMarks = [] {
  std::string text = "Beschreibung mit vielen Zeichen a";
  for (int i = 0; i < 80; ++i) text += "\u0301";
  return text + " und dem Rest des Textes.";
}();

class ShownTexts : public LongTexts {
 protected:
  void answerTheLineBreaks() {
    for (const auto& c : kLineBreakCases)
      answerAs4001(c.advert, [&](Json& advert) { fill(advert, Field::Colour, c.colour); });
  }
  void expectLines(app::DetailAttributeView& view, const LineBreakCase& c) {
    EXPECT_EQ(drawnValueLines(view, "Farbe", env()->theme().lightFont14()), c.lines);
  }
  // The view draws the overridden title with the same pixels as the title in stored order (set by `set`).
  void expectDrawnInStoredOrder(ui::View& view, const std::function<void(const std::string&)>& set,
                                const std::string& name) {
    const auto shown = ui::Image::fromFile(driver().snapshot(view, name).string());
    set(kStoredOrderTitle);
    driver().runUntilIdle();
    const auto expected = ui::Image::fromFile(driver().snapshot(view, name + "-stored-order").string());
    set(kOverriddenTitle);
    driver().runUntilIdle();
    ASSERT_TRUE(shown && expected);
    ASSERT_EQ(shown->pixelWidth(), expected->pixelWidth());
    ASSERT_EQ(shown->pixelHeight(), expected->pixelHeight());
    EXPECT_TRUE(shown->argbPixels() == expected->argbPixels()) << name << ": not drawn in the order it holds";
  }
  // Advert 4003 titled with the override, on its page and in the results' pages (read in lists).
  void answerTheOverriddenTitle() {
    answerAs4001(4003, [](Json& advert) { advert["Title"] = kOverriddenTitle; });
    standin().rewriteReplies("POST", "advertdetails", [](const std::string& body) {
      Json reply = Json::parse(body, nullptr, false);
      std::function<void(Json&)> retitle = [&](Json& json) {
        if (json.is_object() && json.contains("Title") && json.contains("Id") && json["Id"] == 4003)
          json["Title"] = kOverriddenTitle;
        if (json.is_object() || json.is_array())
          for (auto& inner : json) retitle(inner);
      };
      retitle(reply);
      return reply.is_discarded() ? body : reply.dump();
    });
  }
  // Every showing label or result card's title that holds the overridden title draws it in stored
  // order; returns how many.
  int expectTitlesInStoredOrder(const std::string& name) {
    int seen = 0;
    for (auto* label : ui::testing::Driver::findAll<ui::Label>(window().rootView()))
      if (ui::testing::Driver::isShowing(*label) && label->text() == kOverriddenTitle)
        expectDrawnInStoredOrder(
            *label, [label](const std::string& text) { label->setText(text); }, name + "-" + std::to_string(seen++));
    for (auto* card : ui::testing::Driver::findAll<app::AdvertListBackgroundTitleView>(window().rootView()))
      if (ui::testing::Driver::isShowing(*card) && card->title() == kOverriddenTitle)
        expectDrawnInStoredOrder(
            *card, [card](const std::string& text) { card->setTitle(text); }, name + "-" + std::to_string(seen++));
    return seen;
  }
};

TEST_F(ShownTexts, OnThePhoneALoneCrBreaksTheLineAndATabIsABlank) {
  answerTheLineBreaks();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& c : kLineBreakCases) {
    SCOPED_TRACE(c.colour);
    auto* pager = openFullyPopulated(*results, c.advert);
    ASSERT_NE(pager, nullptr);
    auto* page = pageShowing(*pager);
    ASSERT_NE(page, nullptr);
    app::DetailAttributeView* view = nullptr;
    readDown(page->tableView(), [&](double) {
      if (auto* shown = ui::testing::Driver::find<app::DetailAttributeView>(*page);
          shown && ui::testing::Driver::isShowing(*shown) && !view) {
        view = shown;
        expectLines(*view, c);
        driver().snapshot(*view, "detail-line-breaks-phone-" + std::to_string(c.advert));
      }
    });
    EXPECT_NE(view, nullptr);
    homeStack().popViewController(false);
    settleAll();
  }
}

TEST_F(ShownTexts, OnThePadALoneCrBreaksTheLineAndATabIsABlank) {
  usePad();
  answerTheLineBreaks();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  for (const auto& c : kLineBreakCases) {
    SCOPED_TRACE(c.colour);
    auto* page = openPane(*results, c.advert);
    ASSERT_NE(page, nullptr);
    auto* view = ui::testing::Driver::find<app::DetailAttributeView>(*page);
    ASSERT_NE(view, nullptr);
    expectLines(*view, c);
    driver().snapshot(*view, "detail-line-breaks-pad-" + std::to_string(c.advert));
  }
}

// The title shows in the order it holds in the results and on the advert page, not turned around by the
// override it holds.
TEST_F(ShownTexts, OnThePhoneARightToLeftOverrideTurnsNothingAround) {
  answerTheOverriddenTitle();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* pager = openFullyPopulated(*results, 4003);
  ASSERT_NE(pager, nullptr);
  EXPECT_GE(expectTitlesInStoredOrder("detail-override-phone-page"), 1);
  driver().snapshot("detail-override-phone-page");
  homeStack().popViewController(false);
  settleAll();
  driver().snapshot("detail-override-phone-results");
  EXPECT_GE(expectTitlesInStoredOrder("detail-override-phone-results"), 1);
}

TEST_F(ShownTexts, OnThePadARightToLeftOverrideTurnsNothingAround) {
  usePad();
  answerTheOverriddenTitle();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* page = openPane(*results, 4003);
  ASSERT_NE(page, nullptr);
  driver().snapshot("detail-override-pad");
  EXPECT_GE(expectTitlesInStoredOrder("detail-override-pad"), 2) << "the card and the page's title";
}

// Marks stacked on a letter of the description stay inside the description's text: the heading above it
// draws as it does over a plain description.
TEST_F(ShownTexts, OnThePadStackedMarksStayOffTheDescriptionsHeading) {
  usePad();
  answerAs4001(4003, [](Json& advert) { advert["Description"] = "Beschreibung mit vielen Zeichen a und dem Rest."; });
  answerAs4001(4004, [](Json& advert) { advert["Description"] = kStackedMarks; });
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  std::map<int, std::vector<std::uint32_t>> headings;
  for (const int id : {4003, 4004}) {
    auto* page = openPane(*results, id);
    ASSERT_NE(page, nullptr);
    auto* description = ui::testing::Driver::find<app::DetailDescriptionView>(*page);
    ASSERT_NE(description, nullptr);
    const auto layout = description->currentLayout();
    ASSERT_TRUE(layout.title);
    const auto image = ui::Image::fromFile(
        driver().snapshot(*description, "detail-stacked-marks-pad-" + std::to_string(id)).string());
    ASSERT_TRUE(image);
    // Everything above the text: the heading and the gap under it.
    const int rows = static_cast<int>(layout.textFrame.minY() * image->scale());
    ASSERT_GT(rows, 0);
    const auto pixels = image->argbPixels();
    headings[id].assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(rows) * image->pixelWidth());
  }
  EXPECT_TRUE(headings[4004] == headings[4003]) << "the marks reach the heading";
}

// The longest value each field of a real back-end holds shows whole on the advert page: a text value of
// 4,000 characters, a seller's name and a street longer than any real one, a city and a phone of 30.
struct LongestCase {
  Field field;
  std::string text;
};
const std::vector<LongestCase>& longestCases() {
  static const std::vector<LongestCase> cases = [] {
    std::string colour;
    for (int i = 0; colour.size() < 4000; ++i)
      colour += (colour.empty() ? "" : " ") + std::string("Dunkelblau") + std::to_string(i % 10);
    colour.resize(4000);
    if (colour.back() == ' ') colour.back() = 'x';
    std::string name = "Garage und Carrosserie";
    while (name.size() < 190) name += " Gebrüder Müller-Lüdenscheidt";
    std::string street = "Chemin";
    while (street.size() < 290) street += " de la Petite-Grande-Rue-du-Vieux-Moulin";
    return std::vector<LongestCase>{{Field::Colour, colour},
                                    {Field::Name, name},
                                    {Field::Street, street},
                                    {Field::City, "Saint-Blaise-sur-le-Lac Ouest"},
                                    {Field::Phone, "044 123 45 67 (abends ab 18 h)"}};
  }();
  return cases;
}

class LongestValues : public ShownTexts {
 protected:
  void answerTheLongest() {
    answerAs4001(4003, [](Json& advert) {
      for (const auto& c : longestCases()) fill(advert, c.field, c.text);
    });
  }
  // The drawn lines of the value, the seller's labels and the phone's link, each text found whole.
  void expectWhole(ui::View& page) {
    auto* attributes = ui::testing::Driver::find<app::DetailAttributeView>(page);
    auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(page);
    auto* phone = ui::testing::Driver::find<app::DetailPhoneNumberView>(page);
    ASSERT_TRUE(attributes && seller && phone);
    seller->layoutIfNeeded();
    phone->layoutIfNeeded();
    auto joined = [](const std::vector<std::string>& lines) {
      std::string out;
      for (const auto& line : lines) out += (out.empty() ? "" : " ") + line;
      return out;
    };
    for (const auto& c : longestCases()) {
      SCOPED_TRACE(firstCodePoints(c.text, 30));
      if (c.field == Field::Colour) {
        EXPECT_EQ(joined(drawnValueLines(*attributes, "Farbe", env()->theme().lightFont14())), c.text);
      } else if (c.field == Field::Phone) {
        EXPECT_EQ(phone->buttonCall().currentTitle(), c.text);
      } else {
        // Lines break after a hyphen too: compared without blanks.
        auto unspaced = [](std::string text) {
          std::erase(text, ' ');
          return text;
        };
        bool found = false;
        for (const auto& [label, lines] : sellerLines(*seller))
          found = found || unspaced(joined(lines)).find(unspaced(c.text)) != std::string::npos;
        EXPECT_TRUE(found) << "not drawn whole";
      }
    }
  }
};

TEST_F(LongestValues, OnThePhoneEachFieldsLongestValueShowsWhole) {
  answerTheLongest();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* pager = openFullyPopulated(*results, 4003);
  ASSERT_NE(pager, nullptr);
  auto* page = pageShowing(*pager);
  ASSERT_NE(page, nullptr);
  bool checked = false;
  readDown(page->tableView(), [&](double y) {
    driver().snapshot("detail-longest-phone-" + std::to_string(static_cast<int>(y)));
    auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(*page);
    auto* phone = ui::testing::Driver::find<app::DetailPhoneNumberView>(*page);
    auto* attributes = ui::testing::Driver::find<app::DetailAttributeView>(*page);
    if (checked || !seller || !phone || !attributes) return;
    checked = true;
    expectWhole(*page);
  });
  EXPECT_TRUE(checked) << "the sections were never all there at once";
}

TEST_F(LongestValues, OnThePadEachFieldsLongestValueShowsWhole) {
  usePad();
  answerTheLongest();
  showApp();
  auto* results = searchFixedAdverts();
  ASSERT_NE(results, nullptr);
  auto* page = openPane(*results, 4003);
  ASSERT_NE(page, nullptr);
  expectWhole(*page);
  readDown(page->backgroundScrollView(), [&](double y) {
    driver().snapshot("detail-longest-pad-" + std::to_string(static_cast<int>(y)));
  });
}

}  // namespace detailfromlists
