/*
 * These tests drive the tablet detail: the page cell lays the header across both columns and
 * stacks sections into a left and a right column, and the pane shows the selected advert, fetches
 * it in full, reports it and reacts to the sections' actions. Actions reach the pane through
 * send(), which runs them through a bare section bound to the pane, as a tapped section would.
 * SetUp switches to the tablet and configures the app before any pane exists. Pages built with
 * page() use a fixed-advance text measurer, and the height functions in the tests take the same
 * measurer, so expected and laid-out sizes come from one set of metrics.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/common/ImageCell.h"
#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/common/DetailLinks.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "app/screens/detail/sections/DetailReportView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/detail/tablet/CustomDetailContentScrollView.h"
#include "app/screens/detail/tablet/DetailHeaderView.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AdvertDetailViewDelegate.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/detail/DetailActionsTestSupport.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"

namespace {

using namespace detailtest;
using Pane = app::AdvertDetailViewController;
using Page = app::AdvertDetailCollectionViewCell_iPad;

// The gallery-opening event, counted once per opening.
constexpr const char* kGallery = "app_Interaction_PI-Detail-Open_Gallery";

// A scripted reply carrying only a status code. It is used to make the favourite removal fail with
// 500.
standin::ScriptedReply status(int code) {
  standin::ScriptedReply reply;
  reply.status = code;
  return reply;
}

// The list on the left: asked for the seller's adverts.
class PaneList : public app::AdvertDetailViewDelegate {
 public:
  // Counts the requests and keeps the last seller id, so tests can check whether the pane asked
  // the list and for whom.
  void showMoreListing(std::int32_t sellerId) override {
    ++moreListings;
    seller = sellerId;
  }
  int moreListings = 0;
  std::int32_t seller = 0;
};

void send(const std::shared_ptr<Pane>& pane, app::DetailAction action, app::DetailActionArgument argument = {}) {
  // A bare section with the pane as its host. executeMethod runs the action as if one of the
  // section's buttons had been tapped, with an empty argument unless one is given.
  app::CustomDetailContentView section;
  section.setDetailViewController(std::static_pointer_cast<app::DetailActionHost>(pane));
  section.executeMethod(action, argument);
}

class TabletDetail : public DetailActionsTest {
 protected:
  void SetUp() override {
    // The base setup runs first, then the device is set to the tablet before configure(), so the
    // configuration sees the tablet.
    DetailActionsTest::SetUp();
    useDevice(ui::Device::pad());
    configure();
  }

  // The advert as the server has it in full.
  AdvertPtr fullAdvert(std::int32_t id) {
    // Takes the list's copy of the advert and fetches it in full. The expectation flags a fetch
    // that left it incomplete.
    auto advert = advertsOf({id}).front();
    advert->asyncGetAdvertDetail();
    settle();
    EXPECT_TRUE(advert->isFullyPopulated());
    return advert;
  }

  // A page of the pane's width on its own (on the screen's host when given), laid out with fixed text
  // advances.
  std::shared_ptr<Page> page(const AdvertPtr& advert, double width = 704, double height = 686,
                             const std::shared_ptr<app::DetailActionHost>& host = nullptr) {
    // The frame and the measurer are set before the advert, so the layout done on setAdvertDetail
    // uses this width and the fixed advances. A null host leaves the sections without a host.
    auto cell = std::make_shared<Page>(env()->theme());
    cell->setFrame({0, 0, width, height});
    cell->setEnvironment(env());
    cell->setDetailViewController(host);
    cell->setTextMeasurer(measurer_);
    cell->setAdvertDetail(advert);
    return cell;
  }

  // The pane in the tablet's detail column, beside nothing (its own width).
  std::shared_ptr<Pane> showPane() {
    auto pane = make<Pane>();
    // The navigation stack is kept, so tests can check what is presented over it and which screen
    // is on top.
    paneStack_ = show(pane);
    settle();
    return pane;
  }

  std::string dataLayerValue(const std::string& key) {
    auto* tracker = env()->tracker();
    const auto& layer = tracker->config().googleTagManagerConfig->gtmDataLayer()->dataLayer();
    // A key that is missing, or not a string, reads as "", so a cleared listing id compares as
    // empty.
    return layer.contains(key) && layer[key].is_string() ? layer[key].get<std::string>() : std::string();
  }

  // The advert's page as the pane shows it.
  static Page* shownPage(Pane& pane) { return dynamic_cast<Page*>(pane.collectionView()->cellForItem(ui::IndexPath{0, 0})); }
  // Scrolls the page's column until the view shows, then taps it as a person does.
  void tapInPage(ui::View& view) {
    // Only the nearest scroll view around the view is scrolled. The loop stops at the first one
    // found.
    for (auto* around = view.superview(); around; around = around->superview()) {
      if (auto* scroll = dynamic_cast<ui::ScrollView*>(around)) {
        scroll->scrollRectToVisible(view.convertRect(view.bounds(), scroll), false);
        break;
      }
    }
    driver().runUntilIdle();
    // The view must be showing after the scroll, otherwise a tap would miss it and the test stops.
    ASSERT_TRUE(ui::testing::Driver::isShowing(view));
    driver().tap(view);
  }

  // Fixed numbers for the text metrics, so heights here do not depend on real fonts.
  ui::FixedAdvanceTextMeasurer measurer_{7, 17};
  std::shared_ptr<ui::NavigationController> paneStack_;
};

// ---- the page ----

TEST_F(TabletDetail, ThePagePlacesTheHeaderOverBothColumnsAndStacksEachColumn) {
  auto advert = fullAdvert(4001);
  auto cell = page(advert);
  auto& theme = env()->theme();
  // The 704-point page is laid out 688 wide, 8 in from each side, in two 344-point columns.
  const double width = 688, column = 344;
  EXPECT_EQ(cell->widthOfContentView(), column);

  auto* header = cell->headerContentView();
  ASSERT_NE(header, nullptr);
  const double h = app::DetailHeaderView::heightOfHeaderViewInDetail(advert, width, theme, measurer_);
  // The header spans the full width at the top, as tall as the header formula gives.
  EXPECT_EQ(header->frame(), (ui::Rect{0, 0, width, h}));
  ASSERT_NE(header->imageView().collectionView(), nullptr);
  EXPECT_EQ(header->imageView().collectionView()->numberOfItems(0), 3) << "4001's three pictures";

  struct Placed {
    const char* name;
    ui::View* view;
  };
  const std::vector<Placed> left{{"attributes", cell->detailAttributeView()},
                                 {"description", cell->detailDescriptionView()},
                                 {"report", cell->detailReportView()}};
  const std::vector<Placed> right{{"contact", cell->detailContactSellerView()},
                                  {"phone", cell->detailPhoneNumberView()},
                                  {"more listings", cell->detailMoreListingView()},
                                  {"sharing", cell->detailSharingView()}};
  // Checks that each view starts where the previous one ended, at the column's x and width, inside
  // the content scroll view. Returns where the column ends. A missing view records a failure and
  // ends the column with 0.
  auto checkColumn = [&](const std::vector<Placed>& views, double x, double w) -> double {
    double y = h;
    for (const auto& placed : views) {
      if (!placed.view) {
        ADD_FAILURE() << placed.name;
        return 0;
      }
      EXPECT_EQ(placed.view->frame().x(), x) << placed.name;
      EXPECT_EQ(placed.view->frame().y(), y) << placed.name;
      EXPECT_EQ(placed.view->frame().width(), w) << placed.name;
      EXPECT_EQ(placed.view->superview(), cell->contentScrollView()) << placed.name;
      y += placed.view->frame().height();
    }
    return y;
  };
  // The left column is 334 wide, leaving 10 before the right column at 344.
  const double leftEnd = checkColumn(left, 0, 334);
  const double rightEnd = checkColumn(right, 344, 344);
  // The page's offsets are the bottoms of the two columns, which later layouts extend.
  EXPECT_EQ(cell->leftOffset(), leftEnd);
  EXPECT_EQ(cell->rightOffset(), rightEnd);
  EXPECT_GT(cell->detailAttributeView()->frame().height(), 0);
  EXPECT_GT(cell->detailContactSellerView()->frame().height(), 0);
  // The sections' own heights at the columns' widths.
  const auto style = app::DetailSectionStyle::of(*env(), measurer_);
  EXPECT_EQ(cell->detailDescriptionView()->frame().height(),
            app::DetailDescriptionView::heightOfDescriptionViewInDetail(advert, 334, false, style));
  EXPECT_EQ(cell->detailSharingView()->frame().height(),
            app::DetailSharingView::heightOfSharingViewInDetail(advert, 344, style));

  const double m = std::max(leftEnd, rightEnd);
  // The content scroll view starts 8 down and is 2 taller than the longer column.
  EXPECT_EQ(cell->contentScrollView()->frame(), (ui::Rect{0, 8, width, m + 2}));
  // The outer scroll height is the taller of the longer column and the cell's 686, plus 50. A
  // 900-point column gives 950; a 500-point one gives 736.
  EXPECT_EQ(cell->backgroundScrollView().contentSize().height, std::max(m, 686.0) + 50);
  EXPECT_EQ(cell->backgroundScrollView().contentSize().width, cell->backgroundScrollView().frame().width());

  // The flags of the sections on the tablet page.
  EXPECT_TRUE(cell->detailReportView()->isClearBackground);
  EXPECT_TRUE(cell->detailReportView()->notNeedToDrawLine);
  EXPECT_TRUE(cell->detailSharingView()->notNeedToDrawLine);
  EXPECT_FALSE(cell->detailContactSellerView()->notNeedToDrawLine);
  EXPECT_FALSE(cell->detailMoreListingView()->notNeedToDrawLine);
}

TEST_F(TabletDetail, AShortAdvertLeavesTheCellsHeightAndFiftyPointsToScroll) {
  auto cell = page(fullAdvert(4003), 704, 2000);
  // In a 2000-tall cell the columns of 4003 end above 2000, so the cell height decides the scroll
  // height.
  const double m = std::max(cell->leftOffset(), cell->rightOffset());
  ASSERT_LT(m, 2000);
  // 2000 + 50: a short advert still leaves 50 points to scroll.
  EXPECT_EQ(cell->backgroundScrollView().contentSize().height, 2050);
  EXPECT_EQ(cell->contentScrollView()->frame().height(), m + 2);
}

struct HeaderCase {
  const char* name;
  std::int32_t advertId;
  bool blankTitle;
  // Where the title starts, and the whole header height when there is no title. In both cases it
  // is 15 more than the strip.
  double base;
  // Height of the picture strip.
  double strip;
  bool noImageLabel;
};

class TabletHeader : public TabletDetail, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(TabletHeader, TheHeightIsTheStripsBandAndTheTitleMeasuredAtItsDrawingWidth) {
  const auto& c = GetParam();
  auto advert = fullAdvert(c.advertId);
  // A title of only spaces and a line break counts as blank: no title height is added and the
  // label is hidden.
  if (c.blankTitle) advert->setTitle(std::string("  \n "));
  auto& theme = env()->theme();
  const double width = 688;
  // From its margin of 20 to the favourite button (44 points, 10 from the edge), less a gap of 6.
  const double titleWidth = width - 20 - 60;
  const double title =
      std::ceil(measurer_.boundingSize(advert->title().value_or(""), theme.regularFont14(), titleWidth).height);
  // Without a title the header is just base. Otherwise it is base + the rounded-up title height +
  // the theme's big padding.
  const double expected = c.blankTitle ? c.base : c.base + title + theme.bigPadding();
  EXPECT_EQ(app::DetailHeaderView::heightOfHeaderViewInDetail(advert, width, theme, measurer_), expected);

  auto cell = page(advert);
  auto* header = cell->headerContentView();
  EXPECT_EQ(header->frame().height(), expected);
  // The strip is inset 5 on every side: 678 wide at width 688.
  EXPECT_EQ(header->imageView().frame(), (ui::Rect{5, 5, width - 10, c.strip}));
  EXPECT_EQ(header->btnNoImage().isHidden(), !c.noImageLabel);
  EXPECT_EQ(header->btnNoImage().center().x, width / 2) << "centred in the header";
  EXPECT_EQ(header->titleLabel().isHidden(), c.blankTitle);
  if (!c.blankTitle) {
    // The title is drawn at x 20, y base, with the very width and height it was measured with.
    EXPECT_EQ(header->titleLabel().frame(), (ui::Rect{20, c.base, titleWidth, title}))
        << "drawn where it was measured";
    EXPECT_LT(header->titleLabel().frame().maxX(), header->favoriteButton().frame().minX());
  }
}

// 4001 has pictures and a 322-point strip. 4003 has none, so it gets a 34-point strip and the
// no-image label. Each is also tried with a blank title.
INSTANTIATE_TEST_SUITE_P(Headers, TabletHeader,
                         ::testing::Values(HeaderCase{"Pictures", 4001, false, 337, 322, false},
                                           HeaderCase{"NoPictures", 4003, false, 49, 34, true},
                                           HeaderCase{"PicturesBlankTitle", 4001, true, 337, 322, false},
                                           HeaderCase{"NoPicturesBlankTitle", 4003, true, 49, 34, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabletDetail, OpeningTheDescriptionMovesTheReportAndClosingItRestoresTheFirstLayout) {
  auto cell = page(fullAdvert(4001));
  auto* description = cell->detailDescriptionView();
  auto* report = cell->detailReportView();
  const auto descriptionFrame = description->frame();
  const auto reportFrame = report->frame();
  const auto contentFrame = cell->contentScrollView()->frame();
  const double m = std::max(cell->leftOffset(), cell->rightOffset());
  ASSERT_EQ(contentFrame.height(), m + 2);
  // The expand button must exist, or the description cannot be opened.
  ASSERT_NE(description->buttonMoreDesciption(), nullptr);

  description->buttonMoreDesciptionTapped();
  // How much the description grew when opened. Everything below it in the left column must move
  // down by the same amount.
  const double d = description->frame().height() - descriptionFrame.height();
  ASSERT_GT(d, 0) << "4001's description is longer than the collapsed section";
  EXPECT_EQ(report->frame().y(), reportFrame.y() + d);
  EXPECT_EQ(report->frame().height(), reportFrame.height());
  const double opened = std::max(cell->leftOffset(), cell->rightOffset());
  // The left column now ends where the report ended before, plus the growth.
  EXPECT_EQ(cell->leftOffset(), reportFrame.maxY() + d);
  EXPECT_EQ(cell->contentScrollView()->frame().height(), opened + 2);
  EXPECT_EQ(cell->backgroundScrollView().contentSize().height, std::max(opened, 686.0) + 50);

  // A second tap collapses the description. Every frame returns to its first value, the content
  // area included.
  description->buttonMoreDesciptionTapped();
  EXPECT_EQ(description->frame(), descriptionFrame);
  EXPECT_EQ(report->frame(), reportFrame);
  EXPECT_EQ(cell->contentScrollView()->frame(), contentFrame) << "the same content area as after the layout";
}

TEST_F(TabletDetail, TheHeaderFollowsAnnouncementsForItsOwnAdvertOnly) {
  logIn();
  // 4001 is made a favourite of the logged-in user, so the header button starts selected.
  makeFavoriteOfMax(4001);
  auto advert = fullAdvert(4001);
  // The pane announces to the sections of its pages.
  auto pane = showPane();
  ASSERT_NE(pane->favoriteToggle(), nullptr);
  // The page is hosted by the pane, so the pane's favourite announcements reach its header.
  auto cell = page(advert, 704, 686, pane);
  auto& button = cell->headerContentView()->favoriteButton();
  EXPECT_TRUE(button.isSelected());
  button.setUserInteractionEnabled(false);
  auto other = advertsOf({4002}).front();
  // An announcement for 4002 leaves the 4001 header disabled.
  pane->favoriteToggle()->reloadButtonFavoriteForAdvertDetail(other);
  EXPECT_FALSE(button.isUserInteractionEnabled()) << "another advert's announcement";
  // The announcement for its own advert enables the button again and keeps it selected.
  pane->favoriteToggle()->reloadButtonFavoriteForAdvertDetail(advert);
  EXPECT_TRUE(button.isUserInteractionEnabled());
  EXPECT_TRUE(button.isSelected());
}

// ---- the pane ----

TEST_F(TabletDetail, ShowingAnAdvertFillsThePaneAndNoneShowsTheLogo) {
  auto pane = showPane();
  // The pane registers itself as the app's detail pane as soon as it is shown.
  EXPECT_EQ(env()->state().advertDetailViewController(), std::static_pointer_cast<app::DetailPane>(pane))
      << "registered when it loads";
  ASSERT_NE(pane->kivanoTextImageView(), nullptr);
  EXPECT_FALSE(pane->kivanoTextImageView()->isHidden());
  EXPECT_EQ(pane->collectionView()->numberOfItems(0), 0);
  driver().snapshot("detail-tablet-empty");

  auto advert = advertsOf({4001}).front();
  const auto attributionBefore = attributionCalls().size();
  // Selecting an advert sets the listing id in the data layer and reports one attribution with the
  // token below.
  pane->setSelectedAdvertDetail(advert);
  pane->setOpenFromScreen(app::DetailOpenedFromSearchResults);
  pane->setPaneTitle("1 / 6");
  settle();
  EXPECT_EQ(dataLayerValue("listingId"), "4001");
  ASSERT_EQ(attributionCalls().size(), attributionBefore + 1);
  EXPECT_EQ(attributionCalls().back().token, "p4vh8c");
  EXPECT_TRUE(pane->kivanoTextImageView()->isHidden());
  EXPECT_EQ(pane->collectionView()->numberOfItems(0), 1);
  EXPECT_EQ(pane->title(), "1 / 6");
  // Exactly one full fetch of the list's advert, which leaves it fully populated with no fetch
  // still being observed.
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u) << "the list's advert is fetched in full";
  EXPECT_TRUE(advert->isFullyPopulated());
  EXPECT_FALSE(pane->isFetchingFullAdvert()) << "the fetch's observer ends with it";
  auto cell = dynamic_cast<Page*>(pane->collectionView()->cellForItem(ui::IndexPath{0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->advertDetail(), advert);
  EXPECT_EQ(cell->frame().width(), pane->collectionView()->frame().width());

  // resetData empties the pane and its title and shows the logo, but keeps the selected advert.
  pane->resetData();
  settle();
  EXPECT_EQ(pane->selectedAdvertDetail(), advert) << "kept for the favourite and log-in handling";
  EXPECT_EQ(pane->collectionView()->numberOfItems(0), 0);
  EXPECT_FALSE(pane->kivanoTextImageView()->isHidden());
  EXPECT_EQ(pane->title(), "");

  pane->setSelectedAdvertDetail(advert);
  pane->setPaneTitle("1 / 6");
  // Selecting null clears the selection, the title, the item and the listing id, and the logo
  // shows again.
  pane->setSelectedAdvertDetail(nullptr);
  settle();
  EXPECT_EQ(pane->selectedAdvertDetail(), nullptr);
  EXPECT_EQ(pane->title(), "");
  EXPECT_FALSE(pane->kivanoTextImageView()->isHidden());
  EXPECT_EQ(pane->collectionView()->numberOfItems(0), 0);
  EXPECT_EQ(dataLayerValue("listingId"), "");
}

TEST_F(TabletDetail, AFailedRemovalFromTheFavouritesPaneAnnouncesTheButtonAndKeepsHearingLogIns) {
  logIn();
  makeFavoriteOfMax(4001);
  auto pane = showPane();
  auto advert = fullAdvert(4001);
  pane->setSelectedAdvertDetail(advert);
  pane->setOpenFromScreen(app::DetailOpenedFromFavourites);
  settle();
  auto cell = dynamic_cast<Page*>(pane->collectionView()->cellForItem(ui::IndexPath{0, 0}));
  ASSERT_NE(cell, nullptr);
  auto& button = cell->headerContentView()->favoriteButton();
  ASSERT_TRUE(button.isSelected());
  // Makes the favourite removal answer 500, so the request fails.
  standin().script("DELETE", "favorites/4001", status(500));
  // Records what the pane announces from here on.
  FavoriteAnnouncements announcements(*pane);

  driver().tap(button);
  // Waits until no favourite request is still running, then lets the clock and the queue run.
  pumpUntil([&] { return pane->favoriteToggle()->idsUpdating().empty(); });
  driver().advance(1);
  settle();

  EXPECT_EQ(requestsTo("DELETE", "favorites/4001").size(), 1u);
  // Exactly one announcement: 4001, enabled. The button stays selected and can be tapped again.
  ASSERT_EQ(announcements.posted.size(), 1u);
  EXPECT_EQ(announcements.posted[0].advert->id(), 4001);
  EXPECT_TRUE(announcements.posted[0].enabled);
  EXPECT_TRUE(button.isUserInteractionEnabled());
  EXPECT_TRUE(button.isSelected()) << "still a favourite";
  // The pane stays on top of its stack, and the window shows the error overlay.
  EXPECT_EQ(paneStack_->topViewController(), pane.get()) << "the pane stays";
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);

  auto history = context().get()->advertDetailHistoryList();
  // 4001 is removed from the history, so the next log-in shows whether the pane still hears
  // log-ins after the failure.
  history->removeFromHistory(velmo::AdvertId(4001));
  logInThroughSession();
  EXPECT_TRUE(context().get()->advertDetailHistoryList()->contains(velmo::AdvertId(4001)))
      << "the log-in still reaches the pane";
}

TEST_F(TabletDetail, AVisitorsTapOpensTheLogInAndTheLogInAddsTheAdvert) {
  auto pane = showPane();
  auto advert = fullAdvert(4002);
  pane->setSelectedAdvertDetail(advert);
  settle();
  auto* page = shownPage(*pane);
  ASSERT_NE(page, nullptr);
  tapInPage(page->headerContentView()->favoriteButton());
  settle();
  // A visitor's tap asks the router once, with the open-from code 3, and marks that favouriting
  // started on the detail.
  EXPECT_EQ(router_->calls, 1);
  EXPECT_EQ(router_->lastFromScreen, 3);
  EXPECT_TRUE(env()->state().isFavoritingFromDetail());
  // After the log-in, the pending favourite is added with one PUT and tracked once.
  logInThroughSession();
  pumpUntil([&] { return pane->favoriteToggle()->idsUpdating().empty(); });
  settle();
  EXPECT_EQ(requestsTo("PUT", "favorites/4002").size(), 1u);
  EXPECT_TRUE(favorites()->contains(velmo::AdvertId(4002)));
  EXPECT_EQ(eventCount("app_Interaction_PI-Detail-Add_Favourite"), 1);
}

TEST_F(TabletDetail, ALogInRecordsTheAdvertStillSelectedAfterResetDataButNoneAfterNull) {
  auto pane = showPane();
  auto advert = fullAdvert(4002);
  auto history = [&] { return context().get()->advertDetailHistoryList(); };
  // The same steps run twice: resetData keeps the selected advert, so the log-in records it in the
  // history. Selecting null leaves nothing to record.
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "null" : "resetData");
    pane->setSelectedAdvertDetail(advert);
    if (cleared)
      pane->setSelectedAdvertDetail(nullptr);
    else
      pane->resetData();
    // The history entry is removed before each log-in, so it can only reappear if the log-in adds
    // it.
    history()->removeFromHistory(velmo::AdvertId(4002));
    logInThroughSession();
    EXPECT_EQ(history()->contains(velmo::AdvertId(4002)), !cleared);
  }
}

TEST_F(TabletDetail, EachShowingOfAnAdvertReportsItAgain) {
  auto pane = showPane();
  auto advert = fullAdvert(4001);
  const auto before = attributionCalls().size();
  pane->setSelectedAdvertDetail(advert);
  // Selecting the same advert twice reports it twice.
  pane->setSelectedAdvertDetail(advert);
  EXPECT_EQ(attributionCalls().size(), before + 2);
  // The one GET is the fetch in fullAdvert. The complete advert is not fetched again.
  EXPECT_EQ(requestsTo("GET", "advertdetails/4001").size(), 1u) << "a complete advert is not fetched again";
}

TEST_F(TabletDetail, TheGalleryOpensFullScreenAndIsReused) {
  auto pane = showPane();
  pane->setSelectedAdvertDetail(fullAdvert(4001));
  settle();
  // The argument is built in place with index 1, so the gallery opens at the second picture.
  send(pane, app::DetailAction::OpenGalleryWithImageIndex, [] {
    app::DetailActionArgument a;
    a.index = 1;
    return a;
  }());
  driver().advance(1);
  auto gallery = pane->photoGallery();
  ASSERT_NE(gallery, nullptr);
  auto* browser = gallery->browser();
  ASSERT_NE(browser, nullptr);
  // The gallery is presented modally over the pane's stack, not as a popup.
  EXPECT_EQ(paneStack_->presentedViewController(), static_cast<ui::ViewController*>(gallery->navigationController().get())) << "a modal screen";
  EXPECT_TRUE(window().popupPresenter().popups().empty()) << "not a popup";
  EXPECT_EQ(browser->currentIndex(), 1u);
  // Ending the browser's presentation dismisses the modal screen.
  gallery->photoBrowserDidFinishModalPresentation(*browser);
  driver().advance(1);
  settle();
  EXPECT_EQ(paneStack_->presentedViewController(), nullptr);

  // The second opening, with an empty argument, presents the same browser again and counts a
  // second gallery event.
  send(pane, app::DetailAction::OpenGalleryWithImageIndex, {});
  driver().advance(1);
  EXPECT_EQ(gallery->browser(), browser) << "the same browser";
  EXPECT_EQ(paneStack_->presentedViewController(), static_cast<ui::ViewController*>(gallery->navigationController().get()));
  EXPECT_EQ(eventCount(kGallery), 2);
}

TEST_F(TabletDetail, TheEmailFormOpensAsAPopupOfItsOwnSize) {
  auto pane = showPane();
  auto advert = fullAdvert(4001);
  pane->setSelectedAdvertDetail(advert);
  settle();
  auto* page = shownPage(*pane);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->detailContactSellerView(), nullptr);
  // Scrolls to the seller block's e-mail button and taps it.
  tapInPage(page->detailContactSellerView()->buttonEmail());
  driver().advance(1);
  settle();
  const auto& popups = window().popupPresenter().popups();
  ASSERT_EQ(popups.size(), 1u);
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(popups[0].controller);
  ASSERT_NE(stack, nullptr);
  auto* form = dynamic_cast<app::DetailContactEmailViewController*>(stack->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->advertDetail(), advert);
  // The form opens in a navigation stack as a single 320 × 500 popup, with nothing presented
  // modally.
  EXPECT_EQ(stack->view()->frame().size, (ui::Size{320, 500}));
  EXPECT_EQ(paneStack_->presentedViewController(), nullptr) << "not a modal screen";
  driver().snapshot("detail-tablet-email");
  // Telling the pane the form closed removes the popup.
  pane->detailContactEmailViewDidClose(*form);
  driver().advance(1);
  settle();
  EXPECT_TRUE(window().popupPresenter().popups().empty());
}

TEST_F(TabletDetail, TheReportPagesAreTheTabletsForTheSelectedAdvert) {
  auto pane = showPane();
  pane->setSelectedAdvertDetail(fullAdvert(4001));
  send(pane, app::DetailAction::ButtonReportAbuseTapped);
  // Abuse and safety actions each open one link, in the order they were sent.
  send(pane, app::DetailAction::ButtonReportSafetyTapped);
  // The tablet's pages (no "/m/"), on the test stage's host: the stand-in is no live back-end.
  EXPECT_EQ(app::DetailLinks::reportAbuseLink(*env(), 4001),
            kit::DVLocalization::substitute(text("apps.links.reportfraud.tablet"), {"4001"}));
  EXPECT_EQ(links.opened, (std::vector<std::string>{"https://stage.example.test/de/listing/4001/report",
                                              "https://stage.example.test/de/listing/4001/safety"}));
}

struct MoreCase {
  const char* name;
  std::int32_t openFrom;
  // How many times the list should be asked for the seller's adverts.
  int expectedCalls;
};

class TabletMoreListings : public TabletDetail, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(TabletMoreListings, SwitchTheListToTheSellersAdvertsOnlyFromAnotherList) {
  const auto& c = GetParam();
  auto pane = showPane();
  auto advert = fullAdvert(4001);
  ASSERT_EQ(advert->userId(), 77);
  auto list = std::make_shared<PaneList>();
  auto members = context().get()->advertDetailMemberList();
  // Member id 5 is set beforehand, so the test can see that the pane does not change it.
  members->searchParameters()->setMemberId(5);
  pane->setSelectedAdvertDetail(advert);
  pane->setOpenFromScreen(c.openFrom);
  pane->setDetailDelegate(list);
  send(pane, app::DetailAction::ButtonMoreListingsTapped);
  // From the seller's own list the list is not asked again. From results or favourites it is asked
  // once, for seller 77.
  EXPECT_EQ(list->moreListings, c.expectedCalls);
  // In every case the pane now counts as opened from the member list.
  EXPECT_EQ(pane->openFromScreen(), app::DetailOpenedFromMemberList);
  if (c.expectedCalls) {
    EXPECT_EQ(list->seller, 77);
  }
  EXPECT_EQ(context().get()->advertDetailMemberList()->searchParameters()->memberId(), 5)
      << "the list's route binds the seller's list, not the pane";
}

// Only an opening from the member list leaves the list unasked.
INSTANTIATE_TEST_SUITE_P(
    Codes, TabletMoreListings,
    ::testing::Values(MoreCase{"FromTheSellersList", app::DetailOpenedFromMemberList, 0},
                      MoreCase{"FromTheResults", app::DetailOpenedFromSearchResults, 1},
                      MoreCase{"FromTheFavourites", app::DetailOpenedFromFavourites, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabletDetail, MoreListingsWithoutAListToAskDoesNothing) {
  auto pane = showPane();
  pane->setSelectedAdvertDetail(fullAdvert(4001));
  send(pane, app::DetailAction::ButtonMoreListingsTapped);
  // Without a list to ask, nothing changes and the pane stays opened from the search results.
  EXPECT_EQ(pane->openFromScreen(), app::DetailOpenedFromSearchResults);
}

// ---- snapshots ----

TEST_F(TabletDetail, SnapshotsOfThePane) {
  auto pane = showPane();
  pane->setSelectedAdvertDetail(fullAdvert(4001));
  pane->setPaneTitle("1 / 6");
  settle();
  // The pictures arrive from the stand-in and are decoded off the main thread, then fade in.
  ASSERT_TRUE(pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; }));
  driver().advance(2);
  settle();
  driver().snapshot("detail-tablet-4001");
  {
    auto page = dynamic_cast<Page*>(pane->collectionView()->cellForItem(ui::IndexPath{0, 0}));
    ASSERT_NE(page, nullptr);
    auto* gallery = page->headerContentView()->imageView().collectionView();
    ASSERT_NE(gallery, nullptr);
    int shown = 0;
    // Each visible picture cell must hold an image whose PNG data differs from the theme image the
    // message calls the no-image picture.
    for (auto* visible : gallery->visibleCells()) {
      auto* picture = dynamic_cast<app::ImageCell*>(visible);
      ASSERT_NE(picture, nullptr);
      const auto image = picture->imageView().image();
      ASSERT_NE(image, nullptr) << "a picture frame of 4001 left empty";
      EXPECT_NE(image->pngData(), env()->theme().image(13)->pngData()) << "a frame shows the no-image picture";
      ++shown;
    }
    EXPECT_GE(shown, 2) << "the strip shows two and a half of 4001's three pictures";
  }
  auto cell = dynamic_cast<Page*>(pane->collectionView()->cellForItem(ui::IndexPath{0, 0}));
  ASSERT_NE(cell, nullptr);
  auto* more = cell->detailDescriptionView()->buttonMoreDesciption();
  ASSERT_NE(more, nullptr);
  // 4001's description fits the collapsed section, so the expand button is hidden.
  EXPECT_TRUE(more->isHidden()) << "4001's description fits the collapsed section of the tablet's column";
  // A description twice as long needs the button.
  auto advert = pane->selectedAdvertDetail();
  const auto description = advert->description().value_or("");
  advert->setDescription(description + " " + description);
  // The longer description is shown by selecting the same advert again. The same cell and button
  // are checked afterwards, and the button now shows.
  pane->setSelectedAdvertDetail(advert);
  settle();
  ASSERT_FALSE(more->isHidden());
  // Scrolls the page 300 down before tapping, so the snapshot shows the opened description.
  cell->backgroundScrollView().setContentOffset({0, 300}, false);
  settle();
  driver().tap(*more);
  settle();
  EXPECT_TRUE(cell->detailDescriptionView()->showAllDescription());
  driver().snapshot("detail-tablet-4001-description");

  pane->setSelectedAdvertDetail(fullAdvert(4003));
  pane->setPaneTitle("3 / 6");
  settle();
  driver().snapshot("detail-tablet-4003");
  // The same cell now shows 4003, which has no pictures, so the no-image label is visible.
  EXPECT_FALSE(cell->headerContentView()->btnNoImage().isHidden());
}

}  // namespace
