/*
 * Checks the advert detail gallery section and its relatives: the section's height, the pages and
 * stand-by picture of its pager, the picture counter, the favourite button, the gallery as the
 * first row of each phone advert page, the tablet's picture strip and the image cell. The Gallery
 * fixture installs a shared ImageLoader with a disk cache of its own. It builds adverts either
 * fetched whole from the back-end (whole) or put together locally (made), and shows a
 * DetailGalleryView inside a GalleryHost. That host records each DetailAction the section sends
 * and exposes the favourite and gallery-index announcements as CallbackLists, so tests announce by
 * calling notify themselves. Snapshots are taken after showPictures, once no picture load is
 * pending.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/gallery/DetailGalleryCell.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionViewDelegate.h"
#include "app/screens/detail/gallery/DetailGalleryCycleView.h"
#include "app/screens/detail/gallery/DetailGalleryView.h"
#include "app/screens/common/ImageCell.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivButtonImageCount.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/CallbackList.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewController.h"
#include "tests/support/screen/ScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
using app::DetailAction;
using app::DetailGalleryView;

// The screen a section's actions go to: it answers every action and records it.
// The theme makes a new image object at each call: pictures are the same when their pixels are.
bool same(const ui::ImagePtr& a, const ui::ImagePtr& b) { return a && b && a->pngData() == b->pngData(); }

// perform keeps every action with its argument in arrival order, so tests read the latest argument
// through actions.back() and count one kind with told(); since answers is true for every action,
// the section is never kept from sending one.
class GalleryHost : public app::BaseViewController, public app::DetailActionHost {
 public:
  using BaseViewController::BaseViewController;
  bool answers(DetailAction) const override { return true; }
  void perform(DetailAction action, const app::DetailActionArgument& argument) override {
    actions.push_back({action, argument});
  }
  // What the host announces to its sections, as a detail screen does.
  platform::Subscription observeFavoriteState(
      std::function<void(const app::DetailSetActiveFavoriteButtonForIPhone&)> callback) override {
    return favoriteStates.subscribe(std::move(callback));
  }
  platform::Subscription observeGalleryIndex(
      std::function<void(const app::DetailSetCurrentIndexForGalleryNotification&)> callback) override {
    return galleryIndexes.subscribe(std::move(callback));
  }
  // Only the tests call notify on these lists, so the section hears an announcement exactly when a
  // test posts one.
  platform::CallbackList<app::DetailSetActiveFavoriteButtonForIPhone> favoriteStates;
  platform::CallbackList<app::DetailSetCurrentIndexForGalleryNotification> galleryIndexes;
  struct Told {
    DetailAction action;
    app::DetailActionArgument argument;
  };
  std::vector<Told> actions;
};

// Delegate for the tablet strip: it keeps each reported index in order, widened from int32_t into
// a vector of int so a test can compare it with a plain int list.
class PictureTaps : public app::DetailGalleryCollectionViewDelegate {
 public:
  void openGalleryWithImageIndex(std::int32_t index) override { indexes.push_back(index); }
  std::vector<int> indexes;
};

class Gallery : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A disk cache of this test's own, so that what is cached is what the test put there.
    loader_ = std::make_shared<ui::ImageLoader>(
        ui::ImageLoader::Options{.cacheDir = platform::Paths::dataDir() / "GalleryImageCache"});
    // From here ImageLoader::shared() and loader_ are one object, so the pending count reads the
    // same through either.
    ui::ImageLoader::setShared(loader_);
  }
  // The views are released first and the shared loader after them, so the gallery, host and
  // navigation stack let go while their loader is still installed; the base tear-down runs last.
  void TearDown() override {
    gallery_.reset();
    host_.reset();
    stack_.reset();
    ui::ImageLoader::setShared(nullptr);
    loader_.reset();
    ScreenTest::TearDown();
  }

  app::ApplicationThemeDelegate& theme() { return env()->theme(); }

  // The whole advert, as the stand-in has it.
  AdvertPtr whole(int id) {
    // Fetches the full advert and settles so the reply arrives; the EXPECT names the id of an
    // advert that did not become whole, but the advert is returned all the same.
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
    advert->asyncGetAdvertDetail();
    settle();
    EXPECT_TRUE(advert->isFullyPopulated()) << id;
    return advert;
  }
  // An advert made here: its title, the sizes of one picture of the stand-in, and whether it is whole.
  AdvertPtr made(int id, std::optional<std::string> title, std::vector<int> sizes, bool fullyPopulated = true) {
    // Every entry of sizes becomes one picture with the same picture id and sort order, its file
    // path being url(400601, size); an empty sizes list gives an advert without pictures, and
    // fullyPopulated false is how the standby tests make a list advert.
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
    advert->setTitle(std::move(title));
    velmo::VLAdvertDetail::PictureList pictures;
    for (int size : sizes) {
      velmo::VLPicture::Fields f;
      f.size = size;
      f.pictureId = 400601;
      f.sortOrder = 1;
      f.filePath = url(400601, size);
      f.advertDetailId = id;
      pictures.push_back(velmo::VLPicture::create(f));
    }
    advert->setPictures(pictures);
    advert->setIsFullyPopulated(fullyPopulated);
    return advert;
  }
  // For example url(400601, 3) is the back-end origin followed by "/img/400601_3.jpg".
  std::string url(int pictureId, int size) { return standin().origin() + "/img/" + std::to_string(pictureId) + "_" + std::to_string(size) + ".jpg"; }

  // The section on screen as the phone page lays it out, its actions going to the host.
  DetailGalleryView& showGallery(const AdvertPtr& advert) {
    // The host is shown on a navigation stack first; the section is then sized at x 8 and 320 - 16
    // = 304 points wide, its height taken from heightOfGalleryViewInDetail for the current device,
    // and it gets its host before its advert. The last settle lets whatever the advert starts run
    // before the test looks.
    host_ = make<GalleryHost>();
    stack_ = show(host_);
    const double width = 320 - 16;
    gallery_ = std::make_shared<DetailGalleryView>(
        ui::Rect{8, 0, width,
                 DetailGalleryView::heightOfGalleryViewInDetail(advert, width, env()->isPad(), theme(),
                                                                ui::TextMeasurer::standard())},
        env());
    host_->view()->addSubview(gallery_);
    gallery_->setDetailViewController(std::static_pointer_cast<app::DetailActionHost>(host_));
    gallery_->setAdvertDetail(advert);
    settle();
    return *gallery_;
  }
  // The counter's title in the normal state, for example "2 / 3" after one swipe to the left on a
  // three-picture advert.
  std::string counter() { return gallery_->imageView().buttonImageCount().title(ui::StateNormal); }
  void swipe(ui::View& view, double dx) {
    // The swipe is horizontal only; the clock then moves a second before settling, so the counter
    // is read after the move has been handled.
    driver().swipe(view, dx, 0);
    driver().advance(1);
    settle();
  }
  // Lets the pictures arrive from the stand-in and fade in, for the snapshots.
  void showPictures() {
    pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
    driver().advance(1);
    settle();
  }
  void cache(const std::string& address) {
    // Fills the test's disk cache with one address: the load's callback ends the pump,
    // waitForDiskWork lets the write finish, and diskImage confirms it is on disk. A failing
    // ASSERT in this helper ends only the helper, not the test.
    bool done = false;
    loader_->load(address, [&](const ui::ImageLoader::Result&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ui::ImageLoader::waitForDiskWork();
    ASSERT_NE(loader_->diskImage(address), nullptr);
  }
  int told(DetailAction action) const {
    // Counts the recorded actions of one kind, each match adding a bool converted to 1.
    int count = 0;
    for (const auto& t : host_->actions) count += t.action == action;
    return count;
  }

  std::shared_ptr<ui::ImageLoader> loader_;
  std::shared_ptr<GalleryHost> host_;
  std::shared_ptr<ui::NavigationController> stack_;
  std::shared_ptr<DetailGalleryView> gallery_;
};

// ---- height ----

struct HeightCase {
  const char* name;
  std::optional<std::string> title;
  bool pictures, pad;
  // The expected height in points of a section 304 points wide.
  double height;
};

class GalleryHeights : public Gallery, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(GalleryHeights, PicturesTitleAndDeviceMakeTheSectionHeight) {
  const auto& c = GetParam();
  // 10 points a character, 20 a line: the title wraps at 28 characters of the 304 - 20 points.
  const ui::FixedAdvanceTextMeasurer measurer(10, 20);
  // One picture of size 3, or none; the title is whatever the case gives, null and blank included.
  // hasImages must agree with the pictures before the height is checked.
  auto advert = made(9101, c.title, c.pictures ? std::vector<int>{3} : std::vector<int>{});
  EXPECT_EQ(DetailGalleryView::hasImages(advert), c.pictures);
  EXPECT_EQ(DetailGalleryView::heightOfGalleryViewInDetail(advert, 304, c.pad, theme(), measurer), c.height);
}

// Each expected height is a sum: 243 with pictures or 59 without, then 20 for each title line plus
// 10 when the title is not blank, then 49 on the phone or 21 on the tablet. "Testinserat 1" has 13
// characters and takes one line; 40 characters need two lines of at most 28, hence 40. A blank
// title adds nothing (292 = 243 + 49), and neither does a null one.
INSTANTIATE_TEST_SUITE_P(
    Adverts, GalleryHeights,
    ::testing::Values(HeightCase{"PicturesAndOneLineTitle", "Testinserat 1", true, false, 243 + 20 + 10 + 49},
                      HeightCase{"NoPictures", "Testinserat 3", false, false, 59 + 20 + 10 + 49},
                      HeightCase{"BlankTitleWithPictures", " \n ", true, false, 292},
                      HeightCase{"NoTitleWithoutPictures", std::nullopt, false, false, 59 + 49},
                      HeightCase{"TwoLineTitle", std::string(40, 'x'), true, false, 243 + 40 + 10 + 49},
                      HeightCase{"Tablet", "Testinserat 1", true, true, 243 + 20 + 10 + 21}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pages and the stand-by picture ----

struct StandbyCase {
  const char* name;
  // fullyPopulated is passed to made; cached puts the list picture in the disk cache before the
  // section is built.
  bool fullyPopulated, cached;
  int pages;
  bool noImage;  // the one page shows the no-image picture
};

class GalleryStandby : public Gallery, public ::testing::WithParamInterface<StandbyCase> {};

TEST_P(GalleryStandby, AListAdvertWithOneListPictureShowsItsStandbyPicture) {
  const auto& c = GetParam();
  // The picture is on disk before the section exists, so whatever the page looks up when it is
  // made can already find it.
  if (c.cached) cache(url(400601, 3));
  auto& gallery = showGallery(made(9102, "Testinserat 6", {3}, c.fullyPopulated));
  auto& pager = gallery.imageView();
  ASSERT_NE(pager.cycleScrollView(), nullptr);
  // A list advert counts 0 pages and the whole one 1, yet each case has exactly one page view
  // under the scroller.
  EXPECT_EQ(pager.cycleScrollView()->totalPage(), c.pages);
  auto& pages = pager.cycleScrollView()->scrollView().subviews();
  ASSERT_EQ(pages.size(), 1u);
  auto* page = dynamic_cast<ui::ImageView*>(pages.front().get());
  ASSERT_NE(page, nullptr);
  // Only the zero-page cases check the stand-by picture: the no-image picture when nothing was
  // cached and another image when the picture was cached, fitted to the page either way.
  if (c.pages == 0) {
    EXPECT_EQ(same(page->image(), theme().detailNoImage()), c.noImage);
    EXPECT_NE(page->image(), nullptr);
    EXPECT_EQ(page->contentMode(), ui::ContentMode::ScaleAspectFit);
  }
  // The counter hides exactly when there are no pages, so the whole one-picture advert shows it.
  EXPECT_TRUE(pager.buttonImageCount().isHidden() == (c.pages == 0));
  driver().tap(pager);
  // Even with zero pages, a tap opens the gallery at index 0.
  ASSERT_EQ(told(DetailAction::OpenGalleryWithImageIndex), 1);
  EXPECT_EQ(host_->actions.back().argument.index, 0);
  showPictures();
  driver().snapshot(std::string("gallery-standby-") + c.name);
}

// Only the list advert without a cached picture shows the no-image picture; the whole advert's
// single page skips the stand-by checks.
INSTANTIATE_TEST_SUITE_P(Adverts, GalleryStandby,
                         ::testing::Values(StandbyCase{"ListAdvertCached", false, true, 0, false},
                                           StandbyCase{"ListAdvertNothingCached", false, false, 0, true},
                                           StandbyCase{"WholeAdvert", true, false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gallery, AWholeAdvertWithoutPicturesShowsTheNoticeAndAShortStrip) {
  auto advert = whole(4003);
  auto& gallery = showGallery(advert);
  // 4003 has no pictures: the pager shrinks to a 34-point strip at y 8, and the no-image button
  // shows in place of a counter.
  EXPECT_EQ(gallery.imageView().frame(), (ui::Rect{0, 8, 304, 34}));
  EXPECT_FALSE(gallery.btnNoImage().isHidden());
  EXPECT_EQ(gallery.btnNoImage().title(ui::StateNormal), "Kein Bild vorhanden");
  EXPECT_EQ(gallery.titleLabel().text(), "Testinserat 3");
  EXPECT_EQ(gallery.titleLabel().frame().minY(), 61) << "the title starts under the short strip";
  EXPECT_TRUE(gallery.imageView().buttonImageCount().isHidden());
  auto& scroller = *gallery.imageView().cycleScrollView();
  EXPECT_EQ(scroller.totalPage(), 1) << "a whole advert has one page of the no-image picture";
  auto* page = dynamic_cast<ui::ImageView*>(scroller.scrollView().subviews().front().get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(same(page->image(), theme().detailNoImage()));
  // Here the no-image picture fills the page, unlike the list advert's stand-by, which is fitted
  // with ScaleAspectFit.
  EXPECT_EQ(page->contentMode(), ui::ContentMode::ScaleToFill);
  ASSERT_NE(gallery.contactButton(), nullptr);
  EXPECT_FALSE(gallery.contactButton()->isHidden());
  EXPECT_EQ(gallery.contactButton()->title(ui::StateNormal), env()->text("apps.action.contactseller"));
  // The contact button reports ButtonContactTapped carrying the very advert object that is shown.
  driver().tap(*gallery.contactButton());
  ASSERT_EQ(told(DetailAction::ButtonContactTapped), 1);
  EXPECT_EQ(host_->actions.back().argument.advert, advert);
  driver().snapshot("gallery-4003-no-pictures");
}

TEST_F(Gallery, AnAdvertWithAnExternalLinkHasNoContactButtonAndTheTabletNoneAtAll) {
  // 4002 still has a contact button, but it is hidden.
  auto& gallery = showGallery(whole(4002));
  ASSERT_NE(gallery.contactButton(), nullptr);
  EXPECT_TRUE(gallery.contactButton()->isHidden());
  // The phone section is dropped before the device becomes a tablet; the tablet section is made
  // directly, with neither host nor stack, has no contact button at all and places its pager at y
  // 0.
  gallery_.reset();
  useDevice(ui::Device::pad());
  auto pad = std::make_shared<DetailGalleryView>(ui::Rect{0, 0, 304, 300}, env());
  pad->setAdvertDetail(whole(4001));
  EXPECT_EQ(pad->contactButton(), nullptr);
  EXPECT_EQ(pad->imageView().frame().minY(), 0);
  EXPECT_TRUE(pad->imageView().buttonImageCount().isHidden()) << "the tablet shows no counter";
}

// ---- the counter ----

TEST_F(Gallery, TheCounterFollowsSwipesAndTheGalleryIndexOfItsOwnAdvert) {
  // 4001 has three pictures: the pager is 218 points high at y 8, the title begins at 245, and the
  // counter starts at "1 / 3".
  auto advert = whole(4001);
  auto& gallery = showGallery(advert);
  auto& pager = gallery.imageView();
  EXPECT_EQ(pager.frame(), (ui::Rect{0, 8, 304, 218}));
  EXPECT_TRUE(gallery.btnNoImage().isHidden());
  EXPECT_EQ(gallery.titleLabel().text(), "Testinserat 1");
  EXPECT_EQ(gallery.titleLabel().frame().minY(), 245);
  EXPECT_EQ(counter(), "1 / 3");
  EXPECT_FALSE(pager.buttonImageCount().isHidden());
  showPictures();
  driver().snapshot("gallery-4001");

  // A left swipe of 200 points moves one page forward, so the next tap reports the second picture
  // as index 1.
  swipe(pager, -200);
  EXPECT_EQ(counter(), "2 / 3");
  driver().tap(pager);
  ASSERT_EQ(told(DetailAction::OpenGalleryWithImageIndex), 1);
  EXPECT_EQ(host_->actions.back().argument.index, 1) << "the second picture";
  showPictures();
  driver().snapshot("gallery-4001-second");

  // Setting the same advert again builds a new scroller at the first picture; a right swipe from
  // there wraps to the last one, "3 / 3".
  gallery.setAdvertDetail(advert);
  EXPECT_EQ(counter(), "1 / 3") << "a new scroller starts at the first picture";
  swipe(pager, 200);
  EXPECT_EQ(counter(), "3 / 3");

  gallery.setAdvertDetail(advert);
  // An index announced for the shown advert moves both the counter and the scroller; index 2 is
  // the third picture.
  host_->galleryIndexes.notify(app::DetailSetCurrentIndexForGalleryNotification{.advert = advert, .index = 2});
  EXPECT_EQ(counter(), "3 / 3");
  EXPECT_EQ(pager.cycleScrollView()->currentIndex(), 2);
  auto other = whole(4003);
  host_->galleryIndexes.notify(app::DetailSetCurrentIndexForGalleryNotification{.advert = other, .index = 0});
  EXPECT_EQ(counter(), "3 / 3") << "another advert's gallery index changes nothing";
  // The full-screen gallery may list more pictures than the pager: its index wraps, the counter never
  // shows a number past the total.
  host_->galleryIndexes.notify(app::DetailSetCurrentIndexForGalleryNotification{.advert = advert, .index = 4});
  // Index 4 on three pictures wraps to 4 mod 3 = 1, shown as "2 / 3".
  EXPECT_EQ(counter(), "2 / 3");
}

TEST_F(Gallery, ReplacingOrDroppingTheScrollerCancelsItsPictureLoads) {
  auto pictures = whole(4001);
  auto none = whole(4003);
  // The section starts on 4003, which has no pictures, so the first loads counted are those of the
  // 4001 pages.
  auto& gallery = showGallery(none);
  gallery.setAdvertDetail(pictures);
  EXPECT_GT(loader_->pendingCount(), 0u) << "the pages ask for their pictures";
  gallery.setAdvertDetail(none);
  EXPECT_EQ(loader_->pendingCount(), 0u) << "replaced: the old pages' loads are cancelled";
  settle();
  gallery.setAdvertDetail(pictures);
  EXPECT_GT(loader_->pendingCount(), 0u);
  // The view leaves the host's view and the fixture's pointer is reset, so nothing the test holds
  // keeps it; its loads must be gone at that moment.
  gallery_->removeFromSuperview();
  gallery_.reset();
  EXPECT_EQ(loader_->pendingCount(), 0u) << "gone: nothing is left loading";
  settle();
}

// ---- the favourite button ----

struct FavouriteCase {
  const char* name;
  // loggedIn and held set the state before the section is shown; the After fields give the
  // button's selection and interaction after one tap.
  bool loggedIn, held;
  bool selectedAfter, enabledAfter;
};

class GalleryFavourite : public Gallery, public ::testing::WithParamInterface<FavouriteCase> {};

TEST_P(GalleryFavourite, ATapFlipsAndLocksForAMemberAndAlwaysTellsTheHost) {
  const auto& c = GetParam();
  auto advert = whole(4001);
  if (c.loggedIn) logIn();
  if (c.held) {
    // 4001 is in the member's favourites list before the section reads it, so the button starts
    // selected.
    context().client()->advertDetailFavoriteList()->asyncAddToFavorites(velmo::AdvertId(4001));
    settle();
  }
  auto& gallery = showGallery(advert);
  auto& button = gallery.favoriteButton();
  EXPECT_EQ(button.isSelected(), c.held);
  // The button starts usable in every case.
  EXPECT_TRUE(button.isUserInteractionEnabled());
  driver().tap(button);
  EXPECT_EQ(button.isSelected(), c.selectedAfter);
  EXPECT_EQ(button.isUserInteractionEnabled(), c.enabledAfter);
  ASSERT_EQ(told(DetailAction::ButtonFavoriteTapped), 1);
  EXPECT_EQ(host_->actions.back().argument.advert, advert);
  driver().snapshot(std::string("gallery-favourite-") + c.name);
}

// A member's tap flips the selection and locks the button; a logged-out tap changes neither, yet
// the host is told in all three cases.
INSTANTIATE_TEST_SUITE_P(Members, GalleryFavourite,
                         ::testing::Values(FavouriteCase{"MemberRemoves", true, true, false, false},
                                           FavouriteCase{"MemberAdds", true, false, true, false},
                                           FavouriteCase{"LoggedOut", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GalleryFavourite, TheAnnouncementForItsAdvertUnlocksAndShowsTheFavourites) {
  // A tap locks and selects; an announcement for another advert is ignored, while one for this
  // advert sets interaction from enabled and selection from the favourites list, so enabled false
  // keeps the lock and an advert not yet in the list shows unselected.
  auto advert = whole(4001);
  logIn();
  auto& gallery = showGallery(advert);
  auto& button = gallery.favoriteButton();
  driver().tap(button);
  ASSERT_FALSE(button.isUserInteractionEnabled());
  ASSERT_TRUE(button.isSelected());
  auto other = whole(4003);
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = other, .enabled = true});
  EXPECT_FALSE(button.isUserInteractionEnabled()) << "another advert's announcement changes nothing";
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = advert, .enabled = false});
  EXPECT_FALSE(button.isUserInteractionEnabled()) << "still in flight";
  EXPECT_FALSE(button.isSelected()) << "selected from the favourites, which do not hold it (yet)";
  context().client()->advertDetailFavoriteList()->asyncAddToFavorites(velmo::AdvertId(4001));
  settle();
  host_->favoriteStates.notify(app::DetailSetActiveFavoriteButtonForIPhone{.advert = advert, .enabled = true});
  EXPECT_TRUE(button.isUserInteractionEnabled());
  EXPECT_TRUE(button.isSelected());
}

// ---- on the advert page ----

class GalleryOnThePage : public Gallery {
 protected:
  std::shared_ptr<app::AdvertDetailCollectionViewController> open(const std::vector<std::int32_t>& ids, int index) {
    // The adverts for the ids are looked up in the context's detail list; an opener is shown first
    // so the pager is pushed onto a stack, without animation, with item index of section 0
    // selected.
    auto adverts = fetchFound(*context().get()->advertDetailList(), ids);
    auto opener = make<app::BaseViewController>();
    stack_ = show(opener);
    auto pager = make<app::AdvertDetailCollectionViewController>();
    pager->setOpenFromScreen(app::DetailOpenedFromSearchResults);
    pager->setAdverts(std::move(adverts));
    pager->setSelectedIndexPath(ui::IndexPath{0, index});
    stack_->pushViewController(pager, false);
    settle();
    return pager;
  }
  app::DetailGalleryView* galleryShowing(app::AdvertDetailCollectionViewController& pager) {
    // Of the gallery views under the pager's view, returns one reported as showing, so a gallery
    // of a page that is not showing is not taken.
    return ui::testing::Driver::find<app::DetailGalleryView>(*pager.view(), [](app::DetailGalleryView& view) {
      return ui::testing::Driver::isShowing(view);
    });
  }
};

TEST_F(GalleryOnThePage, TheFirstRowOfEveryPhoneAdvertPageIsItsGallery) {
  auto pager = open({4001, 4003, 4006}, 0);
  struct Expected {
    std::int32_t id;
    const char* counter;  // null: hidden
  };
  // A null counter means the counter must be hidden; 4006 has one picture and shows "1 / 1".
  for (const auto& e : {Expected{4001, "1 / 3"}, Expected{4003, nullptr}, Expected{4006, "1 / 1"}}) {
    if (e.id != 4001) {
      // Each advert after the first is reached by a left swipe of the pager's collection view.
      driver().swipe(*pager->collectionView(), -200, 0);
      driver().advance(1);
      settle();
    }
    auto* gallery = galleryShowing(*pager);
    ASSERT_NE(gallery, nullptr) << e.id;
    ASSERT_NE(gallery->advertDetail(), nullptr);
    EXPECT_EQ(gallery->advertDetail()->id(), e.id);
    EXPECT_TRUE(gallery->advertDetail()->isFullyPopulated()) << "the page fetched the whole advert";
    auto& count = gallery->imageView().buttonImageCount();
    EXPECT_EQ(!count.isHidden(), e.counter != nullptr) << e.id;
    if (e.counter) {
      EXPECT_EQ(count.title(ui::StateNormal), e.counter);
    }
    EXPECT_EQ(gallery->frame().minX(), 8);
    EXPECT_EQ(gallery->frame().width(), 304);
    // The section is 304 points wide at x 8, and its height is the one DetailGalleryCell computes
    // for its advert.
    EXPECT_EQ(gallery->frame().height(), app::DetailGalleryCell::heightOfGalleryViewInDetail(gallery->advertDetail(), *env()));
    showPictures();
    driver().snapshot("gallery-page-" + std::to_string(e.id));
  }
}

// ---- the tablet's picture strip ----

class PictureStrip : public Gallery {
 protected:
  void SetUp() override {
    Gallery::SetUp();
    // The tablet device is set after the base set-up, for every test of this fixture, the image
    // cell test included.
    useDevice(ui::Device::pad());
  }
  app::DetailGalleryCollectionView& showStrip(std::vector<std::string> pictures) {
    // The strip is 1004 - 320 = 684 points wide and 300 high at y 10; it gets its delegate before
    // its pictures, then sits in a plain view controller with the theme's background colour.
    taps_ = std::make_shared<PictureTaps>();
    strip_ = std::make_shared<app::DetailGalleryCollectionView>(ui::Rect{0, 10, 1004 - 320, 300}, theme());
    strip_->setDelegate(taps_);
    strip_->setPictures(std::move(pictures));
    auto host = std::make_shared<ui::ViewController>();
    host->view()->setBackgroundColor(theme().backgroundColor());
    host->view()->addSubview(strip_);
    stack_ = show(host);
    settle();
    return *strip_;
  }
  std::shared_ptr<PictureTaps> taps_;
  std::shared_ptr<app::DetailGalleryCollectionView> strip_;
};

TEST_F(PictureStrip, ShowsThePicturesSideBySideAndReportsATappedOne) {
  auto& strip = showStrip({url(400101, 3), url(400102, 3), url(400103, 3)});
  auto& collection = *strip.collectionView();
  ASSERT_EQ(collection.numberOfItems(0), 3);
  for (int item = 0; item < 3; ++item) {
    const auto attributes = collection.layoutAttributesForItem({0, item});
    ASSERT_TRUE(attributes);
    // Items are 431 points wide with 5 between them, so item 2 begins at 2 × 436 = 872, and each
    // fills the 300-point height.
    EXPECT_EQ(attributes->frame, (ui::Rect{item * (431.0 + 5), 0, 431, 300})) << item;
  }
  EXPECT_TRUE(collection.alwaysBounceHorizontal());
  EXPECT_TRUE(strip.buttonImageCount().isHidden()) << "the strip never shows its counter";
  // The hidden counter still carries its title.
  EXPECT_EQ(strip.buttonImageCount().title(ui::StateNormal), "1 / 3");
  ASSERT_TRUE(driver().tapItem(collection, {0, 2}));
  // Tapping the third item reports index 2 to the delegate.
  EXPECT_EQ(taps_->indexes, (std::vector<int>{2}));
  EXPECT_FALSE(collection.indexPathForSelectedItem()) << "the strip keeps no selection";
  const auto offset = collection.contentOffset();
  strip.setCurrentIndexForGallery(0);
  EXPECT_EQ(collection.contentOffset(), offset) << "the strip does not follow the full-screen gallery";
  // The offset goes back to the start so the snapshot shows the first picture.
  collection.setContentOffset({0, 0});
  showPictures();
  driver().snapshot("picture-strip-4001");
}

TEST_F(PictureStrip, WithoutPicturesItIsAnEmptyStripInTheNoImageColour) {
  auto& strip = showStrip({});
  EXPECT_EQ(strip.collectionView()->numberOfItems(0), 0);
  EXPECT_EQ(strip.collectionView()->backgroundColor(), theme().detailNoImageColor());
  // An empty list is kept as no list at all.
  EXPECT_EQ(strip.pictures(), std::nullopt);
  driver().snapshot("picture-strip-empty");
  auto* first = strip.collectionView();
  // Setting pictures replaces the collection view, which drops the no-image colour and shows one
  // item.
  strip.setPictures({url(400101, 3)});
  EXPECT_NE(strip.collectionView(), first) << "every picture list gets a new collection";
  EXPECT_EQ(strip.collectionView()->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(strip.collectionView()->numberOfItems(0), 1);
}

// The tablet's header can hand the strip its pictures while the strip still has the short height of an
// advert without pictures (or none at all) and give it its full height afterwards: the pictures take the
// height the strip has when it is laid out.
TEST_F(PictureStrip, PicturesTakeTheHeightTheStripIsGivenAfterThem) {
  // Two starting sizes, 0 and 34 points square: in each, pictures set while the strip is small
  // must be laid out for the final 684 × 300 frame, with the same 431-point items and both cells
  // visible.
  for (const double before : {0.0, 34.0}) {
    auto& strip = showStrip({});
    strip.setFrame({0, 10, before, before});
    strip.setPictures({url(400101, 3), url(400102, 3)});
    strip.setFrame({0, 10, 1004 - 320, 300});
    settle();
    auto& collection = *strip.collectionView();
    EXPECT_EQ(collection.frame(), (ui::Rect{0, 0, 1004 - 320, 300})) << before;
    for (int item = 0; item < 2; ++item) {
      const auto attributes = collection.layoutAttributesForItem({0, item});
      ASSERT_TRUE(attributes) << before;
      EXPECT_EQ(attributes->frame, (ui::Rect{item * (431.0 + 5), 0, 431, 300})) << before << " item " << item;
    }
    EXPECT_EQ(collection.visibleCells().size(), 2u) << before;
  }
}

TEST_F(PictureStrip, AnImageCellShowsThePictureOrTheNoImageOrTheEmptyPicture) {
  // A 200 × 150 image cell; its image view's background is the theme's secondary text colour.
  auto cell = std::make_shared<app::ImageCell>(env()->theme(), ui::Rect{0, 0, 200, 150});
  auto& view = cell->imageView();
  EXPECT_EQ(view.backgroundColor(), theme().secondaryTextColor());
  // A null URL shows the no-image picture, fitted; a null image then shows theme image 13,
  // centred.
  cell->setImageURL(std::nullopt);
  EXPECT_TRUE(same(view.image(), theme().detailNoImage()));
  EXPECT_EQ(view.contentMode(), ui::ContentMode::ScaleAspectFit);
  cell->setImage(nullptr);
  EXPECT_TRUE(same(view.image(), theme().image(13)));
  EXPECT_EQ(view.contentMode(), ui::ContentMode::Center);
  // A picture asked for before the cell was given another image does not replace that image later.
  cell->setImageURL(url(400101, 3));
  cell->setImage(nullptr);
  settle();
  // The load let go: nothing is pending with the loader (a load still running would be waited for here,
  // up to its picture being shown).
  ASSERT_TRUE(pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; }));
  settle();
  // Whatever came of the load, the cell keeps the image it was given after the picture was asked
  // for.
  EXPECT_TRUE(same(view.image(), theme().image(13)));
  const auto image = ui::Image::filled(ui::Color::white(), {4, 3});
  // A real image is shown as the same object it was given, and fitted.
  cell->setImage(image);
  EXPECT_EQ(view.image(), image);
  EXPECT_EQ(view.contentMode(), ui::ContentMode::ScaleAspectFit);
}

}  // namespace
