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
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailSharingCell.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/detail/tablet/DetailHeaderView.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/HomeViewController.h"
#include "app/services/SharingComposerViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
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
  auto* pager = tapResult(*results, 4001);
  ASSERT_NE(pager, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return pager->selectedAdvertDetail()->isFullyPopulated(); }));
  settleAll();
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

// The advert in the stand-in's results opened first, as 4001 with its own texts, and the one opened next,
// as 4001 with a megabyte in the case's fields.
constexpr int kOrdinaryAdvert = 4003, kLongAdvert = 4004;

// An advert whose reply holds a megabyte in one of those texts (in words or without a break) opens from
// the results, is read down to its end and has its contact card opened (on the tablet: the pane beside
// the results), with the layout work of the same steps on the same advert with its own texts, at most
// three times over: each of those texts adds at most twice that (a place stalled the phone's page for six
// seconds, the tablet's window for eight). Each such text shows a few lines, the last one cut with "…".
class MegabyteTexts : public LongTexts, public ::testing::WithParamInterface<MegabyteCase> {
 protected:
  void SetUp() override {
    LongTexts::SetUp();
    answerAs4001(kOrdinaryAdvert, [](Json&) {});
    answerAs4001(kLongAdvert, [](Json& advert) {
      const auto text = megabyte(GetParam().words);
      for (const auto field : GetParam().fields) fill(advert, field, text);
    });
  }
  // The work of the steps against the allowance the fields are given; recorded with the test's result.
  void compare(const std::map<int, std::size_t>& work) {
    const std::size_t ordinary = work.at(kOrdinaryAdvert), long_ = work.at(kLongAdvert);
    RecordProperty("layout-work-ordinary", std::to_string(ordinary));
    RecordProperty("layout-work-long", std::to_string(long_));
    EXPECT_GT(ordinary, 0u);
    EXPECT_LT(long_, ordinary * (1 + 2 * GetParam().fields.size()))
        << "UTF-16 units shaped and looked through, against " << ordinary << " for the advert's own texts";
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
  for (const int id : {kOrdinaryAdvert, kLongAdvert}) {
    SCOPED_TRACE(id);
    ui::detail::clearStandardTextLayouts();
    screentest::LayoutWork start;
    auto* pager = tapResult(*results, id);
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pager->selectedAdvertDetail()->isFullyPopulated(); }));
    settleAll();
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
        EXPECT_LE(lines.size(), static_cast<std::size_t>(app::detail::kPageFactLines));
        // The place's label has a gap under its lines.
        EXPECT_LE(label->frame().height(), app::detail::kPageFactLines * label->font().lineHeight() + 7);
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
  for (const int id : {kOrdinaryAdvert, kLongAdvert}) {
    SCOPED_TRACE(id);
    ui::detail::clearStandardTextLayouts();
    screentest::LayoutWork start;
    ASSERT_TRUE(driver().tapItem(results->collectionView(), ui::IndexPath::forItem(positionOf(id), 0)));
    auto* page = paneShowing(id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return page->advertDetail()->isFullyPopulated(); }));
    settleAll();
    readDown(page->backgroundScrollView(), [&](double y) {
      if (id == kLongAdvert) driver().snapshot(snapshotName("pad-" + std::to_string(static_cast<int>(y))));
    });
    auto* seller = page->detailContactSellerView();
    ASSERT_NE(seller, nullptr);
    for (const auto& [label, lines] : sellerLines(*seller)) {
      SCOPED_TRACE(firstCodePoints(label->text(), 30));
      EXPECT_LE(lines.size(), static_cast<std::size_t>(app::detail::kPageFactLines));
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
    auto* pager = tapResult(*results, c.advert);
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pager->selectedAdvertDetail()->isFullyPopulated(); }));
    settleAll();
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
    ASSERT_TRUE(driver().tapItem(results->collectionView(), ui::IndexPath::forItem(positionOf(c.advert), 0)));
    auto* page = paneShowing(c.advert);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return page->advertDetail()->isFullyPopulated(); }));
    settleAll();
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

}  // namespace detailfromlists
