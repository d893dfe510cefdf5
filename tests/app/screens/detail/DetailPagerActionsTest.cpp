/*
 * Checks what the phone's advert detail pager does with the actions its sections send: favourite
 * taps with and without a log-in, with the tracking events and announcements they cause; a pager
 * opened from the favourites closing itself; the full-screen photo gallery; report and external
 * links; the contact card and email form; the seller's other listings. The DetailActionsTest
 * fixture from the support header opens pagers, logs members in and out and records router calls,
 * opened links, tracked events and back-end requests, while scripted replies let a test choose a
 * request's status. send delivers each action through a freshly made CustomDetailContentView whose
 * host is the pager, the path a section on a page takes. Delays are checked by advancing the
 * driver's clock in steps just around their due time.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/routes/Routes.h"
#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/detail/common/DetailFavoriteToggle.h"
#include "app/screens/detail/common/DetailLinks.h"
#include "app/screens/detail/common/DetailPhotoGallery.h"
#include "app/screens/detail/sections/DetailContactSellerCell.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/BaseNavigationController.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/detail/DetailActionsTestSupport.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using namespace detailtest;

// Names of tracking events counted with eventCount: kTry for a favourite tap that would add, kAdd
// and kDelete for finished changes, kGallery for each opening of the full-screen gallery.
constexpr const char* kTry = "app_Interaction_PI-Detail-Try_Add_Favourite";
constexpr const char* kAdd = "app_Interaction_PI-Detail-Add_Favourite";
constexpr const char* kDelete = "app_Interaction_PI-Detail-Delete_Favourite";
constexpr const char* kGallery = "app_Interaction_PI-Detail-Open_Gallery";

standin::ScriptedReply status(int code) {
  // A reply with only its status set, every other field left at its default.
  standin::ScriptedReply reply;
  reply.status = code;
  return reply;
}

// A section of a page, as the sections send their actions to their host.
void send(const std::shared_ptr<app::DetailActionHost>& host, app::DetailAction action,
          app::DetailActionArgument argument = {}) {
  // The section lives for this one call; each send builds another, so repeated sends never share a
  // section.
  app::CustomDetailContentView section;
  section.setDetailViewController(host);
  section.executeMethod(action, argument);
}

// Each of these three sets one field of an otherwise default argument: the advert for favourite
// and listing taps, the index for the gallery, the text for links.
app::DetailActionArgument withAdvert(AdvertPtr advert) {
  app::DetailActionArgument argument;
  argument.advert = std::move(advert);
  return argument;
}
app::DetailActionArgument withIndex(int index) {
  app::DetailActionArgument argument;
  argument.index = index;
  return argument;
}
app::DetailActionArgument withText(std::string text) {
  app::DetailActionArgument argument;
  argument.text = std::move(text);
  return argument;
}

// Sections hold their host as the DetailActionHost interface; this upcasts the pager so send can
// hand it over.
std::shared_ptr<app::DetailActionHost> hostOf(const std::shared_ptr<Pager>& pager) {
  return std::static_pointer_cast<app::DetailActionHost>(pager);
}

class PagerActions : public DetailActionsTest {
 protected:
  // The pager's contact button, then the card it presents (null when none came).
  std::shared_ptr<app::DetailContactSellerViewController> openCard(Pager& pager) {
    pager.buttonContactTapped();
    // The clock moves a second so the presentation has happened; a navigation stack is then
    // expected, with the card as its first controller.
    driver().advance(1);
    auto* stack = dynamic_cast<ui::NavigationController*>(pager.presentedViewController());
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<app::DetailContactSellerViewController>(stack->viewControllers().front());
  }
};

// ---- favourites ----

struct FavoriteCase {
  const char* name;
  bool loggedIn;
  bool favorite;
  int reply;  // 0: no request expected
  // method is both scripted and counted; event names the single finished event expected, "" for
  // none.
  const char* method;
  const char* event;
  bool selectedAfter;
  const char* overlayKey;  // "" for none
};

class PagerFavorites : public DetailActionsTest, public ::testing::WithParamInterface<FavoriteCase> {};

TEST_P(PagerFavorites, TheTapSendsTracksAndAnnouncesTheButton) {
  const auto& c = GetParam();
  if (c.loggedIn) logIn();
  // The favourite exists before the pager opens, so the tap is a removal.
  if (c.favorite) makeFavoriteOfMax(4001);
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4002}, 0);
  // Only cases with a reply script one; the logged-out case expects no request.
  if (c.reply) standin().script(c.method, "favorites/4001", status(c.reply));
  // Records the favourite-button announcements the pager posts from here on.
  FavoriteAnnouncements announcements(*pager);
  const auto advert = pager->selectedAdvertDetail();
  ASSERT_EQ(advert->id(), 4001);

  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  waitForFavorites(*pager);

  // Logged out: nothing is sent, the attempt is tracked, and the router is asked once for a log-in
  // with the pager as requester, while the tapped advert waits in the toggle as pending.
  if (!c.loggedIn) {
    EXPECT_EQ(favoriteRequests(), 0u);
    EXPECT_EQ(eventCount(kTry), 1);
    EXPECT_EQ(router_->calls, 1) << "the log-in is asked for";
    EXPECT_EQ(router_->lastFromScreen, 3);
    EXPECT_EQ(router_->lastRequester.lock(), pager);
    ASSERT_NE(pager->favoriteToggle()->pendingAdvert(), nullptr);
    EXPECT_EQ(pager->favoriteToggle()->pendingAdvert()->id(), 4001);
    EXPECT_TRUE(announcements.posted.empty());
    return;
  }
  EXPECT_EQ(requestsTo(c.method, "favorites/4001").size(), 1u);
  EXPECT_EQ(favoriteRequests(), 1u);
  EXPECT_TRUE(env()->state().isFavoritingFromDetail()) << "the lists under the pager leave the report to it";
  EXPECT_EQ(eventCount(kTry), c.favorite ? 0 : 1) << "only a tap that would add tracks the attempt";
  // c.event is a const char*, so it is compared as a string: kAdd matches only Adds and kDelete
  // only Removes, while LoggedOut and RemoveFails expect neither.
  EXPECT_EQ(eventCount(kAdd), std::string(c.event) == kAdd ? 1 : 0);
  EXPECT_EQ(eventCount(kDelete), std::string(c.event) == kDelete ? 1 : 0);
  ASSERT_EQ(announcements.posted.size(), 1u);
  EXPECT_EQ(announcements.posted[0].advert->id(), 4001);
  EXPECT_TRUE(announcements.posted[0].enabled) << "the button works again";
  // The button follows the favourites list, so after a failed removal 4001 is still there.
  EXPECT_EQ(favorites()->contains(velmo::AdvertId(4001)), c.selectedAfter) << "what the button shows";
  EXPECT_FALSE(pager->favoriteToggle()->isUpdating(4001));
  // A non-empty key expects an error overlay with that key's text; with the empty key no error may
  // show.
  if (*c.overlayKey) {
    EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
    EXPECT_EQ(window().statusOverlay().status(), text(c.overlayKey));
  } else {
    EXPECT_NE(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  }
}

// RemoveFails answers the DELETE with 500: no finished event, the favourite stays, and the
// server-not-available text shows.
INSTANTIATE_TEST_SUITE_P(
    Taps, PagerFavorites,
    ::testing::Values(FavoriteCase{"LoggedOut", false, false, 0, "PUT", "", false, ""},
                      FavoriteCase{"Adds", true, false, 200, "PUT", kAdd, true, ""},
                      FavoriteCase{"Removes", true, true, 200, "DELETE", kDelete, false, ""},
                      FavoriteCase{"RemoveFails", true, true, 500, "DELETE", "", true,
                                   "apps.message.servernotavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagerActions, AClosedLogInDropsTheWaitingTapAndALaterLogInChangesNothing) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4006}, 0);
  // The logged-out tap leaves 4001 pending until the log-in screen closes.
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(pager->selectedAdvertDetail()));
  ASSERT_NE(pager->favoriteToggle()->pendingAdvert(), nullptr);
  pager->loginViewDidClose();  // the log-in screen's Cancel
  EXPECT_EQ(pager->favoriteToggle()->pendingAdvert(), nullptr);

  // Later a silent log-in (the member area refreshing) while 4001, one of max's favourites, shows.
  logIn();
  makeFavoriteOfMax(4001);
  logInThroughSession();
  settle();
  // With nothing pending any more, the log-in sends no request and 4001 stays a favourite.
  EXPECT_EQ(favoriteRequests(), 0u) << "nobody asked to change a favourite";
  EXPECT_TRUE(favorites()->contains(velmo::AdvertId(4001)));
}

TEST_F(PagerActions, ALogInAfterATapAddsTheTappedAdvertOnly) {
  // Opened at index 1, so the selected advert is 4006.
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4006}, 1);
  ASSERT_EQ(pager->selectedAdvertDetail()->id(), 4006);
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(pager->selectedAdvertDetail()));
  EXPECT_EQ(router_->calls, 1);
  logInThroughSession();  // as the log-in screen logs max in, telling everyone
  // The pending add runs after the log-in: only the PUT for 4006 goes out and is tracked, and the
  // pending advert is cleared, so a later announcement finds nothing to do.
  waitForFavorites(*pager);
  EXPECT_EQ(requestsTo("PUT", "favorites/4006").size(), 1u);
  EXPECT_EQ(favoriteRequests(), 1u) << "only the advert that was tapped";
  EXPECT_TRUE(favorites()->contains(velmo::AdvertId(4006)));
  EXPECT_EQ(eventCount(kAdd), 1);
  EXPECT_EQ(pager->favoriteToggle()->pendingAdvert(), nullptr);

  // Another announcement (a silent refresh) does nothing more.
  logInThroughSession();
  settle();
  EXPECT_EQ(favoriteRequests(), 1u);
}

TEST_F(PagerActions, ALogInAfterATapOnAnAdvertTheMemberKeepsAlreadyRemovesNothing) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4006}, 0);
  // The pending tap asks to add 4001; after the log-in 4001 is already a favourite, so no request
  // is needed, and the last announcement still leaves the button usable.
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(pager->selectedAdvertDetail()));
  logIn();
  makeFavoriteOfMax(4001);
  FavoriteAnnouncements announcements(*pager);
  logInThroughSession();
  settle();
  EXPECT_EQ(favoriteRequests(), 0u) << "the visitor asked to add, and it is there";
  EXPECT_TRUE(favorites()->contains(velmo::AdvertId(4001)));
  ASSERT_FALSE(announcements.posted.empty());
  EXPECT_TRUE(announcements.posted.back().enabled);
}

TEST_F(PagerActions, ASecondTapWhileTheRequestRunsSendsNothing) {
  logIn();
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  testsupport::HeldReply slow;  // on its way until the taps below were made
  // The PUT's reply is held until release, so the first tap's request is still running when the
  // next two taps arrive, and they send nothing.
  standin().script("PUT", "favorites/4001", slow.reply(status(200).body));
  const auto advert = pager->selectedAdvertDetail();
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  EXPECT_TRUE(pager->favoriteToggle()->isUpdating(4001));
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  // Released after the extra taps: one request, one event, and the lock ends with it.
  slow.release();
  waitForFavorites(*pager);
  EXPECT_EQ(favoriteRequests(), 1u);
  EXPECT_EQ(eventCount(kAdd), 1);
  EXPECT_FALSE(pager->favoriteToggle()->isUpdating(4001)) << "nothing stays locked";
  EXPECT_TRUE(favorites()->contains(velmo::AdvertId(4001)));
}

TEST_F(PagerActions, AnEndThePagerDidNotHearWhileCoveredLeavesNothingLocked) {
  logIn();
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  const auto advert = pager->selectedAdvertDetail();
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  ASSERT_TRUE(pager->favoriteToggle()->isUpdating(4001));
  // Another screen covers the pager, which stops listening, while the add ends.
  stack_->pushViewController(make<OpenerList>(), false);
  settle();
  pumpUntil([&] { return favorites()->contains(velmo::AdvertId(4001)); });
  ASSERT_EQ(requestsTo("PUT", "favorites/4001").size(), 1u);
  stack_->popViewController(false);
  settle();
  // 4001 stays in idsUpdating, yet isUpdating is false because no request runs; the next tap
  // therefore goes through and removes the favourite that is now in the list.
  EXPECT_EQ(pager->favoriteToggle()->idsUpdating().count(4001), 1u) << "the end went unheard";
  EXPECT_FALSE(pager->favoriteToggle()->isUpdating(4001)) << "no request runs for it";
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(advert));
  waitForFavorites(*pager);
  EXPECT_EQ(requestsTo("DELETE", "favorites/4001").size(), 1u) << "the next tap works";
  EXPECT_FALSE(favorites()->contains(velmo::AdvertId(4001)));
}

TEST_F(PagerActions, LoggingOutElsewhereShowsTheButtonUsableAndRecordsTheHistory) {
  logIn();
  // Opened on 4006: logging out elsewhere posts one announcement for the shown advert with the
  // button usable, and 4006 heads the history sorted newest first.
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4006}, 1);
  FavoriteAnnouncements announcements(*pager);
  logOutThroughSession();
  settle();
  ASSERT_EQ(announcements.posted.size(), 1u);
  EXPECT_EQ(announcements.posted[0].advert->id(), 4006);
  EXPECT_TRUE(announcements.posted[0].enabled);
  EXPECT_EQ(context().get()->advertDetailHistoryList()->advertDetailIdSortedByHistoryDateDesc().front(), 4006);
}

// A pager opened from the favourites closes itself after a change, so that the list shows it.
TEST_F(PagerActions, AFavouritesPagerGoesBackAFifthOfASecondAfterAChange) {
  logIn();
  makeFavoriteOfMax(4001);
  auto pager = open(app::DetailOpenedFromFavourites, {4001, 4006}, 0);
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(pager->selectedAdvertDetail()));
  waitForFavorites(*pager);
  ASSERT_EQ(requestsTo("DELETE", "favorites/4001").size(), 1u);
  // Steps a little off the due time: the clock's sums are not exact in binary.
  driver().advance(0.1);
  EXPECT_EQ(stack_->topViewController(), pager.get()) << "not yet at +0.1 s";
  driver().advance(0.09);
  EXPECT_TRUE(opener_->scrolledTo.empty()) << "not yet at +0.19 s";
  driver().advance(0.02);
  EXPECT_EQ(stack_->topViewController(), opener_.get()) << "back at +0.2 s";
  EXPECT_EQ(opener_->scrolledTo, std::vector<int>{0});
}

TEST_F(PagerActions, AFavouritesPagerLeftByHandBeforeItsOwnCloseLeavesOnce) {
  logIn();
  makeFavoriteOfMax(4001);
  auto pager = open(app::DetailOpenedFromFavourites, {4001, 4006}, 0);
  auto root = make<OpenerList>();
  // The favourites list is pushed over another screen, as the member area pushes it.
  stack_->setViewControllers({root, opener_, pager}, false);
  settle();
  send(hostOf(pager), app::DetailAction::ButtonFavoriteTapped, withAdvert(pager->selectedAdvertDetail()));
  waitForFavorites(*pager);
  pager->backButtonTapped();  // the back button, before the pager's own close
  // One second passes the 0.2 s close; the favourites list, not the root, is still on top and was
  // told only once, so the pager's own close did not pop again.
  driver().advance(1);
  settle();
  EXPECT_EQ(stack_->topViewController(), opener_.get()) << "the favourites list stays";
  EXPECT_EQ(opener_->scrolledTo, std::vector<int>{0}) << "told once";
}

TEST_F(PagerActions, AFavouritesPagerGoesBackThreeTenthsOfASecondAfterALogInOrOut) {
  logIn();
  auto pager = open(app::DetailOpenedFromFavourites, {4001, 4006}, 0);
  // A log-in announcement closes a favourites pager 0.3 s later: still there at 0.29 s, gone at
  // 0.31 s. The second announcement after the close adds no scroll.
  logInThroughSession();
  driver().advance(0.29);
  EXPECT_EQ(stack_->topViewController(), pager.get()) << "not yet at +0.29 s";
  driver().advance(0.02);
  EXPECT_EQ(stack_->topViewController(), opener_.get()) << "back at +0.3 s";
  logInThroughSession();
  driver().advance(1);
  EXPECT_EQ(opener_->scrolledTo.size(), 1u) << "a closed pager no longer listens";
}

// ---- the full-screen gallery ----

TEST_F(PagerActions, TheGalleryTakesTheOriginalPicturesOnASharpScreenAndLargeOnesOtherwise) {
  // Scale 2 maps to picture size 1 and scale 1 to size 2, the two sizes picturePaths is asked for
  // below.
  EXPECT_EQ(app::DetailPhotoGallery::pictureSizeForScale(2), 1);
  EXPECT_EQ(app::DetailPhotoGallery::pictureSizeForScale(1), 2);
  // A phone of two pixels per point (the window keeps its size in points).
  struct ScaleGuard {
    ui::Device previous = ui::Device::current();
    ScaleGuard() {
      auto sharp = previous;
      sharp.scale = 2;
      ui::Device::setCurrent(sharp);
    }
    ~ScaleGuard() { ui::Device::setCurrent(previous); }
  } sharp;
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  ASSERT_TRUE(pager->selectedAdvertDetail()->isFullyPopulated());
  // Paths for sizes 1 and 2, for comparison with the gallery's photos; the two lists differ.
  const auto original = app::DetailPhotoGallery::picturePaths(pager->selectedAdvertDetail(), 1);
  const auto large = app::DetailPhotoGallery::picturePaths(pager->selectedAdvertDetail(), 2);
  ASSERT_EQ(original.size(), 3u);
  // Opening at index 2 presents the browser on the third picture inside a navigation stack named
  // for the gallery, and tracks one opening.
  send(hostOf(pager), app::DetailAction::OpenGalleryWithImageIndex, withIndex(2));
  driver().advance(1);
  settle();
  auto gallery = pager->photoGallery();
  ASSERT_NE(gallery, nullptr);
  ASSERT_EQ(gallery->photos().size(), 3u);
  EXPECT_EQ(gallery->photos()[0]->url(), original[0]) << "size 1 at scale 2";
  EXPECT_NE(original[0], large[0]);
  EXPECT_EQ(gallery->browser()->currentIndex(), 2u);
  EXPECT_EQ(pager->presentedViewController(), gallery->navigationController().get());
  EXPECT_EQ(gallery->navigationController()->identifier, "PhotoBrowserNavigationController");
  EXPECT_EQ(gallery->navigationController()->stackName, "/Gallery");
  EXPECT_EQ(eventCount(kGallery), 1);
  pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; });  // the pictures arrive
  driver().advance(1);
  driver().snapshot("detail-gallery-phone");
}

TEST_F(PagerActions, ClosingTheGalleryTellsThePageThePictureShownLastAndTheBrowserIsReused) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  // Announced by the pager to its sections, with the advert shown.
  testsupport::NotificationRecorder<app::DetailSetCurrentIndexForGalleryNotification> indexes(
      [&](auto callback) { return pager->observeGalleryIndex(std::move(callback)); });
  // The recorder subscribes through observeGalleryIndex, the same announcement the gallery section
  // listens to.
  send(hostOf(pager), app::DetailAction::OpenGalleryWithImageIndex, withIndex(0));
  driver().advance(1);
  auto gallery = pager->photoGallery();
  auto* browser = gallery->browser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(pager->presentedViewController(), gallery->navigationController().get());
  // Paging the browser to 1 before Done makes the announced index 1, not the opening index 0.
  browser->setCurrentPhotoIndex(1);
  auto done = browser->navigationItem().rightBarButtonItem();
  ASSERT_NE(done, nullptr);
  driver().tap(*stack_->presentedViewController()->view());  // nothing closes on a tap on the picture
  // Finishing the modal presentation closes the browser; the single recorded announcement carries
  // the selected advert and the last index shown.
  gallery->photoBrowserDidFinishModalPresentation(*browser);  // Done
  driver().advance(1);
  settle();
  ASSERT_EQ(indexes.posted.size(), 1u);
  EXPECT_EQ(indexes.posted[0].advert, pager->selectedAdvertDetail());
  EXPECT_EQ(indexes.posted[0].index, 1);
  EXPECT_EQ(pager->presentedViewController(), nullptr) << "the browser is closed";

  // A second opening reuses the first browser object, moved to index 2, and tracks a second
  // opening.
  send(hostOf(pager), app::DetailAction::OpenGalleryWithImageIndex, withIndex(2));
  driver().advance(1);
  EXPECT_EQ(gallery->browser(), browser) << "the same browser, with the pictures again";
  EXPECT_EQ(browser->currentIndex(), 2u);
  EXPECT_EQ(eventCount(kGallery), 2);
}

TEST_F(PagerActions, AnAdvertWithoutPicturesOpensNoGalleryAndTracksNothing) {
  // 4003 has no pictures: asking for index 0 presents nothing and tracks nothing.
  auto pager = open(app::DetailOpenedFromSearchResults, {4003}, 0);
  ASSERT_EQ(pager->selectedAdvertDetail()->id(), 4003);
  send(hostOf(pager), app::DetailAction::OpenGalleryWithImageIndex, withIndex(0));
  driver().advance(1);
  EXPECT_EQ(pager->presentedViewController(), nullptr);
  EXPECT_EQ(eventCount(kGallery), 0);
}

// ---- links ----

struct LinkCase {
  const char* name;
  app::DetailAction action;
  const char* text;      // the external link
  const char* expected;  // "" when nothing may open
};

class PagerLinks : public DetailActionsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PagerLinks, OpenTheAdvertsPagesAndOnlyWebLinksOfTheSeller) {
  const auto& c = GetParam();
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  // Each action is sent with the case's text; the report actions get an empty text and build their
  // link from the advert's id.
  send(hostOf(pager), c.action, withText(c.text));
  if (*c.expected) {
    EXPECT_EQ(links.opened, std::vector<std::string>{c.expected});
  } else {
    // gtest streams the message only on failure, so front() is reached only when opened is not
    // empty.
    EXPECT_TRUE(links.opened.empty()) << links.opened.front();
  }
}

// Only http and https links with a host open, whatever the scheme's case; javascript, tel, file, a
// host-less https link and an empty text open nothing.
INSTANTIATE_TEST_SUITE_P(
    Links, PagerLinks,
    ::testing::Values(
        // The phone's report pages with the advert's id, on the test stage's host (the stand-in is no live back-end).
        LinkCase{"Report", app::DetailAction::ButtonReportAbuseTapped, "", "https://stage.example.test/de/m/listing/4001/report"},
        LinkCase{"Safety", app::DetailAction::ButtonReportSafetyTapped, "", "https://stage.example.test/de/m/listing/4001/safety"},
        LinkCase{"ExternalHttps", app::DetailAction::ButtonExternalContactTapped, "https://partner.example/x",
                 "https://partner.example/x"},
        LinkCase{"ExternalHttpUpperCase", app::DetailAction::ButtonExternalContactTapped, "HTTP://partner.example/x",
                 "HTTP://partner.example/x"},
        LinkCase{"Script", app::DetailAction::ButtonExternalContactTapped, "javascript:alert(1)", ""},
        LinkCase{"Phone", app::DetailAction::ButtonExternalContactTapped, "tel:1", ""},
        LinkCase{"File", app::DetailAction::ButtonExternalContactTapped, "file:///etc/passwd", ""},
        LinkCase{"NoHost", app::DetailAction::ButtonExternalContactTapped, "https:///x", ""},
        LinkCase{"Empty", app::DetailAction::ButtonExternalContactTapped, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagerActions, TheReportPagesAreThoseOfTheDeviceFamily) {
  // On the phone the report link carries the id in its path; after switching to the tablet and
  // configuring again, the link is the tablet text with the id substituted.
  EXPECT_EQ(app::DetailLinks::reportAbuseLink(*env(), 4001), "https://www.example.test/de/m/listing/4001/report");
  useDevice(ui::Device::pad());
  configure();
  const auto tablet = app::DetailLinks::reportAbuseLink(*env(), 4001);
  EXPECT_EQ(tablet, kit::DVLocalization::substitute(text("apps.links.reportfraud.tablet"), {"4001"}));
  EXPECT_NE(tablet, "https://www.example.test/de/m/listing/4001/report");
}

// ---- contact card ----

TEST_F(PagerActions, TheContactButtonPresentsTheCardForTheCurrentAdvert) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001, 4002}, 0);
  // The pager's right bar button opens the card: it comes in a BaseNavigationController with its
  // own identifier and stack name, shows the selected advert and tracks the card's opening.
  auto contact = pager->navigationItem().rightBarButtonItem();
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->title(), "Kontakt");
  contact->trigger();
  driver().advance(1);
  settle();
  auto* stack = dynamic_cast<app::BaseNavigationController*>(pager->presentedViewController());
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->identifier, "DetailContactSellerViewController");
  EXPECT_EQ(stack->stackName, "/DetailContactSeller");
  auto* card = dynamic_cast<app::DetailContactSellerViewController*>(stack->topViewController());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->advertDetail(), pager->selectedAdvertDetail());
  EXPECT_EQ(card->title(), "Kontaktangaben");
  EXPECT_EQ(eventCount("app_Interaction_PI-Detail-Open_ContactCard"), 1);
  // The card's table has three sections for 4001.
  EXPECT_EQ(card->contactSellerViewTableView().numberOfSections(), 3);
  driver().snapshot("detail-contact-card-phone");

  card->dismiss();  // Cancel
  driver().advance(1);
  EXPECT_EQ(pager->presentedViewController(), nullptr);
}

TEST_F(PagerActions, TheCardsEmailButtonClosesTheCardFirstThenThePagerPresentsTheForm) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  auto card = openCard(*pager);
  ASSERT_NE(card, nullptr);
  // The order of events: the card's stack leaves, then the form's comes.
  std::weak_ptr<ui::ViewController> cardStack = pager->presentedViewController()->shared_from_this();
  auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(*card->view());
  ASSERT_NE(seller, nullptr) << "the seller section shows on the card";
  driver().tap(seller->buttonEmail());
  // Checked before the clock moves: the card's stack is already gone or no longer presented.
  EXPECT_TRUE(cardStack.expired() || pager->presentedViewController() != cardStack.lock().get())
      << "the card went without animation";
  driver().advance(1);
  // After one second the pager presents the form's own stack, for advert 4001 with mail type 2.
  auto* formStack = dynamic_cast<app::BaseNavigationController*>(pager->presentedViewController());
  ASSERT_NE(formStack, nullptr) << "the pager, not the card, presents the form";
  EXPECT_EQ(formStack->identifier, "ContactEmailViewController");
  EXPECT_EQ(formStack->stackName, "/ContactEmail");
  auto* form = dynamic_cast<app::DetailContactEmailViewController*>(formStack->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->advertDetail()->id(), 4001);
  EXPECT_EQ(form->mailType(), 2);
}

// The form slides in already titled and with both send buttons off (nothing is typed yet), not
// untitled with Send on until it has appeared.
TEST_F(PagerActions, TheEmailFormComesUpTitledWithSendingOffBeforeItHasAppeared) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  auto card = openCard(*pager);
  ASSERT_NE(card, nullptr);
  auto* seller = ui::testing::Driver::find<app::DetailContactSellerView>(*card->view());
  ASSERT_NE(seller, nullptr);
  driver().tap(seller->buttonEmail());
  // runUntilIdle leaves the form presented but not yet appeared, so no Open_Email event has been
  // tracked.
  driver().runUntilIdle();
  auto* formStack = dynamic_cast<app::BaseNavigationController*>(pager->presentedViewController());
  ASSERT_NE(formStack, nullptr);
  auto* form = dynamic_cast<app::DetailContactEmailViewController*>(formStack->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(eventCount("app_Interaction_PI-Detail-Open_Email"), 0) << "the form has not appeared yet";
  // The title and the disabled send controls hold both before and after the form appears.
  EXPECT_EQ(form->title(), env()->text("apps.contactform"));
  EXPECT_FALSE(form->btnSend().isEnabled());
  EXPECT_FALSE(form->sendItem().isEnabled());
  driver().snapshot("detail-email-form-coming-up-phone");
  driver().advance(1);
  settle();
  // Appearing tracks the email opening once.
  EXPECT_EQ(eventCount("app_Interaction_PI-Detail-Open_Email"), 1);
  EXPECT_EQ(form->title(), env()->text("apps.contactform"));
  EXPECT_FALSE(form->btnSend().isEnabled());
}

TEST_F(PagerActions, TheCardAnswersOnlyItsOwnButtons) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4002}, 0);
  auto card = openCard(*pager);
  ASSERT_NE(card, nullptr);
  using A = app::DetailAction;
  // The card answers only email and more listings, and says no to every other action the pager
  // handles.
  EXPECT_TRUE(card->answers(A::ButtonEmailTapped));
  EXPECT_TRUE(card->answers(A::ButtonMoreListingsTapped));
  for (auto action : {A::ButtonFavoriteTapped, A::OpenGalleryWithImageIndex, A::ButtonContactTapped,
                      A::ButtonExternalContactTapped, A::ButtonReportAbuseTapped, A::ButtonReportSafetyTapped})
    EXPECT_FALSE(card->answers(action));
  // Sent to the card as host, an external link opens nothing.
  send(std::static_pointer_cast<app::DetailActionHost>(card), A::ButtonExternalContactTapped,
       withText("https://partner.example/x"));
  EXPECT_TRUE(links.opened.empty()) << "the external link does nothing on the card";
  // The seller row's height is the one DetailContactSellerCell computes at 304 points with the
  // advert's contact type.
  EXPECT_EQ(card->contactSellerViewTableView().rectForRow({0, 0}).height(),
            app::DetailContactSellerCell::heightOfContactSellerViewInDetail(
                card->advertDetail(), 304, card->advertDetail()->contactType(), *env(), ui::TextMeasurer::standard()));
}

TEST_F(PagerActions, OnTheTabletTheCardIsLaidOutForThePopupWidth) {
  useDevice(ui::Device::pad());
  configure();
  auto adverts = advertsOf({4001});
  auto host = make<OpenerList>();
  show(host);
  // The pager is the phone's: on the tablet the card's route is called from a plain host.
  env()->routes().showContactCard(*host, {.advert = adverts.front()});
  driver().advance(1);
  settle();
  // On the tablet the card comes in a popup, a navigation stack whose first controller is the
  // card, 320 points wide, its seller row computed at 304 points.
  const auto* popup = window().popupPresenter().top();
  ASSERT_NE(popup, nullptr) << "a popup on the tablet";
  auto* stack = dynamic_cast<ui::NavigationController*>(popup->controller.get());
  ASSERT_TRUE(stack && !stack->viewControllers().empty());
  auto card = std::dynamic_pointer_cast<app::DetailContactSellerViewController>(stack->viewControllers().front());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->cardWidth(), 320);
  EXPECT_EQ(card->contactSellerViewTableView().rectForRow({0, 0}).height(),
            app::DetailContactSellerCell::heightOfContactSellerViewInDetail(
                adverts.front(), 304, adverts.front()->contactType(), *env(), ui::TextMeasurer::standard()))
      << "the seller's row at 304 points, whatever the orientation";
  driver().snapshot("detail-contact-card-pad");
}

TEST_F(PagerActions, MoreListingsOnTheCardOfASellersListPagerGoesBackToThatList) {
  auto pager = open(app::DetailOpenedFromMemberList, {4001, 4002}, 0);
  ASSERT_NE(pager->selectedAdvertDetail(), nullptr);
  // Opened from a member list, the pager works on the context's member list.
  EXPECT_EQ(pager->advertDetailList(), context().get()->advertDetailMemberList());
  auto card = openCard(*pager);
  ASSERT_NE(card, nullptr);
  auto* more = ui::testing::Driver::find<app::DetailMoreListingView>(*card->view());
  ASSERT_NE(more, nullptr) << "the more-listings section shows on the card";
  // Tapping more listings dismisses the card and pops to the opener, which runs one search for the
  // advert's user id.
  driver().tap(more->btnMoreListings());
  driver().advance(1);
  settle();
  EXPECT_EQ(pager->presentedViewController(), nullptr) << "the card is gone";
  EXPECT_EQ(stack_->topViewController(), opener_.get()) << "popped to the seller's list";
  EXPECT_EQ(opener_->searches, 1) << "which searches the seller";
  EXPECT_EQ(opener_->seller, pager->selectedAdvertDetail()->userId());
}

TEST_F(PagerActions, MoreListingsFromAnyOtherPagerPushesANewSellersListThatSearches) {
  auto pager = open(app::DetailOpenedFromSearchResults, {4001}, 0);
  // The search count is taken before the tap, so only the seller's new search is counted.
  const auto searches = requestsTo("POST", "search").size();
  send(hostOf(pager), app::DetailAction::ButtonMoreListingsTapped, withAdvert(pager->selectedAdvertDetail()));
  driver().advance(1);
  settle();
  auto* list = dynamic_cast<app::AdvertListMemberViewController*>(stack_->topViewController());
  ASSERT_NE(list, nullptr) << "pushed over the pager";
  EXPECT_EQ(requestsTo("POST", "search").size(), searches + 1) << "the seller's search";
  // Three controllers: the opener, the pager and the new seller's list.
  EXPECT_EQ(stack_->viewControllers().size(), 3u);
}

}  // namespace
