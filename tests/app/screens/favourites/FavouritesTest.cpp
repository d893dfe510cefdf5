/*
 * Drives the favourites screen end to end against the scripted back end reached through standin().
 * Each test logs in through the account fixture, seeds favourites through the shared favourites
 * list model, and opens the screen by tapping the member-area menu's second row inside the app's
 * tabs. It then checks the model's list, the cells, the header, the note, the analytics pushes
 * and, on the tablet, the detail pane beside the list. The Favourites fixture keeps the menu, tab
 * bar and pane in its fields across helper calls, so openFromMenu has to run before stack(), pane_
 * or bar_ are used. Parameterised suites reuse the fixture for appearance cases, a list at the
 * device's maximum, and removals whose refreshed list differs from the one on screen.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/detail/tablet/DetailHeaderView.h"
#include "app/screens/favourites/AdvertFavouritesCollectionViewCell.h"
#include "app/screens/favourites/FavouritesKeptNoteView.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/common/HeaderListView.h"
#include "app/shell/AdvertDetailViewDelegate.h"
#include "app/shell/AppState.h"
#include "app/shell/DetailPane.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/NoteView.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"

namespace {

using accounttest::AskingScreen;
using app::AdvertDetailCollectionViewController;
using app::AdvertFavouritesCollectionViewCell;
using app::FavouritesViewController;
using app::MyKivanoViewController;
using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

// Store id under which the helpers seed and read back favourites. The logged-in member's fetch has
// to return these, which LoggingInFromTheOfferedLogInFetchesTheFavourites checks by comparing the
// screen with favoriteIds(kMax).
constexpr int kMax = 42;
// Analytics event names counted through events() and count(). Each successful favourites view
// pushes one carrying favouritesCount.
const char* const kView = "app_Interaction_PI-Favourites-View_Favourites";
// Pushed once per removal confirmed in a favourites cell. listingIdOf reads the advert it names.
const char* const kDelete = "app_Interaction_PI-Favourites-Delete_Favourite";
// Pushed only when the server accepted a remove-all. A failed DELETE leaves the count at zero.
const char* const kDeleteAll = "app_Interaction_PI-Favourites-Delete_All_Favourites";
// Pushed when a member's tap opens an advert from the list. The tablet's automatic first selection
// and the re-selection after a removal must not push it.
const char* const kOpened = "app_Detail_KPI-From_Favourites";

// The tablet's detail pane (the app's stand-in pane, which shows the advert's title), recording what the
// list hands it.
class RecordingPane : public app::EmptyDetailViewController {
 public:
  using EmptyDetailViewController::EmptyDetailViewController;
  // Calls the base first so the pane still shows the advert's title for snapshots, then counts the
  // hand-over. The tablet test compares the count before and after a second tap on the shown item
  // to prove nothing was handed again.
  void setSelectedAdvertDetail(AdvertPtr advert) override {
    EmptyDetailViewController::setSelectedAdvertDetail(std::move(advert));
    ++handed;
  }
  // Recorded rather than forwarded. It stays -1 until the list sets it, so an unset origin is told
  // apart from any real origin code.
  void setOpenFromScreen(std::int32_t code) override { openFromScreen = code; }
  // Stored weakly, so a test can lock it and compare the result with the favourites screen to see
  // that the list made itself the pane's delegate.
  void setDetailDelegate(std::weak_ptr<app::AdvertDetailViewDelegate> delegate) override {
    detailDelegate = std::move(delegate);
  }
  // Yields 0 when the pane holds no advert, matching the 0 tests expect when the shown list is
  // empty.
  std::int32_t shownId() const { return selectedAdvertDetail() ? selectedAdvertDetail()->id() : 0; }
  const AdvertPtr& advert() const { return selectedAdvertDetail(); }

  // Counts every setSelectedAdvertDetail call, including calls that hand over null.
  int handed = 0;
  std::int32_t openFromScreen = -1;
  std::weak_ptr<app::AdvertDetailViewDelegate> detailDelegate;
};

// Fixture shared by every test here. Its fields hold the screens the helpers build, so later
// helpers and assertions can reach the menu's stack, the tabs and the pane.
class Favourites : public accounttest::AccountScreenTest {
 protected:
  // Must be called before openFromMenu. pad_ decides whether a detail pane is built and handed to
  // showTabs.
  void usePad() {
    pad_ = true;
    useDevice(ui::Device::pad());
  }
  // Suffix for snapshot names, so the phone and tablet images of one test stay apart.
  std::string device() const { return pad_ ? "pad" : "phone"; }

  // max's favourites on the server are exactly these, added through the model in this order (the
  // device holds them newest first).
  void favouritesOfMax(const std::vector<int>& ids) {
    // Clears the server's favourites first, so the size check at the end equals ids.size() even
    // when an earlier step already added some (as TheNoteIsOneViewAfterThreeEmptyFetches does
    // before seeding {4003}).
    standin().store().removeAllFavorites(kMax);
    auto list = favouritesList();
    for (int id : ids) {
      // As from an advert page: the advert is on the device before it becomes a favourite.
      auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
      // An ASSERT inside a void helper only returns from this helper. Callers such as
      // openAsMaxWith check HasFatalFailure afterwards.
      ASSERT_NE(advert, nullptr);
      // The detail fetch and settle put the advert on the device before it is favourited, as a
      // visit to its page would.
      advert->asyncGetAdvertDetail();
      settle();
      // A null result means the add could not start. The id is streamed into the failure message,
      // so a multi-id seed names the advert that failed.
      ASSERT_NE(list->asyncAddToFavorites(velmo::AdvertId(id)), nullptr) << id;
      settle();
    }
    // Seeding {4001, 4006} leaves exactly two ids on the server.
    ASSERT_EQ(standin().store().favoriteIds(kMax).size(), ids.size());
  }
  // max logged in with these favourites, then the favourites opened from the menu; null when a step failed.
  std::shared_ptr<FavouritesViewController> openAsMaxWith(const std::vector<int>& ids) {
    logIn();
    favouritesOfMax(ids);
    // A failed seed must stop the test before the screen opens. The null return makes the caller's
    // ASSERT_NE fail visibly.
    if (HasFatalFailure()) return nullptr;
    return openFromMenu();
  }
  std::shared_ptr<velmo::VLAdvertDetailFavoriteList> favouritesList() {
    return context()->advertDetailFavoriteList();
  }

  // The app's tabs with the member-area menu selected (on the tablet beside the detail pane), then the
  // menu's "Favoriten" row tapped.
  std::shared_ptr<FavouritesViewController> openFromMenu() {
    // A new menu on every call, so the fixture's menu_, and with it stack(), refer to the latest
    // opening.
    menu_ = make<MyKivanoViewController>();
    std::shared_ptr<ui::ViewController> pane;
    // Only the tablet gets a detail pane. On the phone pane stays null, so showTabs builds tabs
    // without a detail slot and selections push a pager instead.
    if (pad_) {
      // realPane_ has to be set before this call. It picks the app's own
      // AdvertDetailViewController over the RecordingPane, which leaves pane_ unset.
      if (realPane_) {
        realPaneScreen_ = make<app::AdvertDetailViewController>();
        pane = realPaneScreen_;
      } else {
        pane_ = make<RecordingPane>();
        pane = pane_;
      }
    }
    bar_ = showTabs({.memberArea = menu_, .detail = pane});
    // Selects the member-area tab, the one showTabs was given memberArea for, so the menu appears
    // before its row is tapped.
    bar_->setSelectedIndex(2);
    settleAll();
    // Section 0, item 1 of the menu's table, the row that pushes the favourites screen.
    EXPECT_TRUE(driver().tapRow(menu_->tableView(), {0, 1}));
    settleAll();
    auto* stack = menu_->navigationController();
    // Right after opening, the menu's stack holds the menu at index 0 and the pushed screen at
    // index 1. Fewer than two controllers means the tap pushed nothing, and the test receives
    // null.
    if (!stack || stack->viewControllers().size() < 2) return nullptr;
    return std::dynamic_pointer_cast<FavouritesViewController>(stack->viewControllers()[1]);
  }
  ui::NavigationController& stack() { return *menu_->navigationController(); }

  // Reads the screen's model, not its cells. An unset list (logged out or cleared) gives an empty
  // vector, and a null entry shows up as 0.
  static std::vector<int> shownIds(FavouritesViewController& screen) {
    std::vector<int> ids;
    if (screen.favorites())
      for (const auto& advert : *screen.favorites()) ids.push_back(advert ? advert->id() : 0);
    return ids;
  }
  // The ids in the items on screen, top to bottom.
  static std::vector<int> idsOnScreen(FavouritesViewController& screen) {
    std::vector<int> ids;
    auto& collection = screen.collectionView();
    for (int item = 0; item < collection.numberOfItems(0); ++item) {
      auto* cell = dynamic_cast<AdvertFavouritesCollectionViewCell*>(collection.cellForItem({0, item}));
      ids.push_back(cell && cell->advertDetail() ? cell->advertDetail()->id() : 0);
    }
    return ids;
  }
  // The header's title while it shows; "" without a header.
  static std::string headerTitle(FavouritesViewController& screen) {
    // The header is looked up as section 0's header supplementary view. A view of another type, a
    // zero-height one or a hidden one all count as no header, so an empty list compares equal to
    // "".
    auto* header =
        screen.collectionView().supplementaryView(ui::CollectionView::kElementKindSectionHeader, 0);
    auto* list = dynamic_cast<app::HeaderListView*>(header);
    if (!list || header->frame().size.height <= 0 || !ui::testing::Driver::isShowing(*header)) return "";
    return list->lblTitle().text();
  }
  // Returns a reference that tests such as RemovingOneAfterItsConfirmation keep across taps on the
  // same cell.
  AdvertFavouritesCollectionViewCell& cellAt(FavouritesViewController& screen, int item) {
    auto* cell =
        dynamic_cast<AdvertFavouritesCollectionViewCell*>(screen.collectionView().cellForItem({0, item}));
    EXPECT_NE(cell, nullptr) << "item " << item;
    return *cell;
  }
  // Taps the item's delete control, then Delete in its confirmation.
  void confirmRemoval(FavouritesViewController& screen, int item, const std::string& snapshot = "") {
    auto& cell = cellAt(screen, item);
    driver().tap(cell.btnFavorite());
    driver().advance(AdvertFavouritesCollectionViewCell::kConfirmTransition);
    settle();
    ASSERT_TRUE(cell.isConfirmationVisible());
    ASSERT_TRUE(ui::testing::Driver::isShowing(cell.btnDelete()));
    EXPECT_EQ(cell.lblConfirm().text(), text("apps.action.delete_from_favourites"));
    if (!snapshot.empty()) driver().snapshot(snapshot);
    driver().tap(cell.btnDelete());
    settleAll();
  }
  // Counts every push of the event since the test began, so repeated checks within one test see
  // running totals.
  int count(const std::string& event) const { return static_cast<int>(events(event).size()); }
  // The advert the data layer named when the first such event went out ("" for none).
  std::string listingIdOf(const std::string& event) const {
    std::string listing;
    for (const auto& push : tagPushes()) {
      // With exceptions off, nlohmann::json returns a discarded value for unparsable text, which
      // fails is_object and is skipped.
      const auto json = nlohmann::json::parse(push, nullptr, false);
      if (!json.is_object()) continue;
      if (json.contains("listingId") && json["listingId"].is_string()) listing = json["listingId"];
      if (json.value("event", "") == event) return listing;
    }
    return "";
  }
  // The shown note views inside the list.
  static int notesIn(FavouritesViewController& screen) {
    return static_cast<int>(ui::testing::Driver::findAll<app::NoteView>(screen.collectionView()).size());
  }

  bool pad_ = false;
  // Checked only when pad_ is set.
  bool realPane_ = false;  // the app's own detail pane instead of the recording one
  // Set only when realPane_ was set at opening. Otherwise it stays null and pane_ is used.
  std::shared_ptr<app::AdvertDetailViewController> realPaneScreen_;
  std::shared_ptr<MyKivanoViewController> menu_;
  std::shared_ptr<ui::TabBarController> bar_;
  // Null on the phone and when the real pane was chosen.
  std::shared_ptr<RecordingPane> pane_;
};

// ---- appearance ----

struct AppearanceCase {
  const char* name;
  // The order favouritesOfMax adds them, oldest first.
  std::vector<int> added;  // in this order
  // Expected newest first, for both the model and the cells.
  std::vector<int> shown;
  // Expected header title, or "" when headerTitle should find no header.
  const char* header;  // "" for none
  // Whether the no-favourites note is expected to show.
  bool note;
  // Runs the case on the tablet, with a RecordingPane beside the list.
  bool pad;
};

class FavouritesAppearance : public Favourites, public ::testing::WithParamInterface<AppearanceCase> {};

// For "two-phone", adding {4001, 4006} must show {4006, 4001} under "Favoriten (2)" with no note.
// For "none-*", nothing is added, so no header shows and the note does.
TEST_P(FavouritesAppearance, ShowsTheMembersFavouritesNewestFirstOrTheNote) {
  const auto& c = GetParam();
  if (c.pad) usePad();
  auto screen = openAsMaxWith(c.added);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), text("apps.favorites"));
  EXPECT_EQ(shownIds(*screen), c.shown);
  EXPECT_EQ(idsOnScreen(*screen), c.shown);
  EXPECT_EQ(headerTitle(*screen), c.header);
  EXPECT_EQ(screen->isNoteVisible(), c.note);
  EXPECT_FALSE(screen->isLoading());
  // At least one GET, because the screen fetches on appearance and the exact count may grow with
  // later appearances.
  EXPECT_GE(requestsTo("GET", "favorites").size(), 1u);
  const auto views = events(kView);
  ASSERT_FALSE(views.empty());
  // The latest view event reports the count as a string, "2" for two favourites and "0" for none.
  EXPECT_EQ(views.back().value("favouritesCount", ""), std::to_string(c.shown.size()));
  EXPECT_EQ(count(kOpened), 0) << "the tablet's automatic first selection is no member's tap";
  // The screen view carries the screen's category.
  EXPECT_TRUE(std::any_of(tagPushes().begin(), tagPushes().end(), [](const std::string& push) {
    return push.find("\"screenCategory\":\"Favorite\"") != std::string::npos;
  })) << ::testing::PrintToString(tagPushes());
  if (c.note) {
    EXPECT_EQ(screen->noteView()->lblTitle->text(), text("apps.nofavorites"));
    EXPECT_EQ(screen->noteButton()->currentTitle(), text("apps.action.search"));
  }
  if (c.pad) {
    ASSERT_NE(pane_, nullptr);
    // The first shown favourite goes to the pane automatically, and an empty list leaves it at 0.
    EXPECT_EQ(pane_->shownId(), c.shown.empty() ? 0 : c.shown.front());
    if (!c.shown.empty()) {
      EXPECT_EQ(pane_->openFromScreen, app::DetailOpenedFromFavourites);
      // The pane's title is position over total, "1 / 2" for the first of two.
      EXPECT_EQ(pane_->title(), "1 / " + std::to_string(c.shown.size()));
      // Both sides are raw pointers to the delegate interface, so the screen pointer is cast to
      // that base before the comparison.
      EXPECT_EQ(pane_->detailDelegate.lock().get(),
                static_cast<app::AdvertDetailViewDelegate*>(screen.get()));
    }
  }
  // The snapshot name comes from the case, for example "favourites-two-pad".
  driver().snapshot(std::string("favourites-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Members, FavouritesAppearance,
    ::testing::Values(AppearanceCase{"two-phone", {4001, 4006}, {4006, 4001}, "Favoriten (2)", false, false},
                      AppearanceCase{"none-phone", {}, {}, "", true, false},
                      AppearanceCase{"two-pad", {4001, 4006}, {4006, 4001}, "Favoriten (2)", false, true},
                      AppearanceCase{"none-pad", {}, {}, "", true, true}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so each '-' becomes
      // '_'.
      std::string name = info.param.name;
      for (auto& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// A member with as many favourites as the device keeps: after the last one, the list says that the
// older ones are held on the server only.
class FullFavourites : public Favourites, public ::testing::WithParamInterface<bool> {};

// Runs on both devices: false means phone, true means tablet.
TEST_P(FullFavourites, AfterTheLastOneTheListSaysTheOlderAreOnTheServerOnly) {
  // The model's own maximum, so the test follows whatever bound the list keeps.
  constexpr int kKept = velmo::VLAdvertDetailFavoriteList::kMaximumEntries;
  if (GetParam()) usePad();
  logIn();
  // The back-end's list, newest first: its sample adverts over and over, each under an id of its own.
  const auto samples = standin().store().advertsJson(standin().store().advertIds(), false);
  ASSERT_FALSE(samples.empty());
  nlohmann::json reply = nlohmann::json::array();
  // The templates are cycled with i % size, so any store size fills kKept entries. Ids count down
  // from 100000 + kKept, newest first. Were kKept 3, the ids would be 100003, 100002, 100001.
  for (int i = 0; i < kKept; ++i) {
    auto element = samples[static_cast<std::size_t>(i) % samples.size()];
    element["Id"] = 100000 + kKept - i;
    reply.push_back(std::move(element));
  }
  // Replaces the GET reply for every fetch in this test, since no times limit is given.
  standin().script("GET", "favorites", {.body = reply.dump()});
  auto screen = openFromMenu();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(shownIds(*screen).size(), static_cast<std::size_t>(kKept));
  // The newest entry built above is first, as the screen shows newest first.
  EXPECT_EQ(shownIds(*screen).front(), 100000 + kKept);
  EXPECT_EQ(headerTitle(*screen), "Favoriten (" + std::to_string(kKept) + ")");

  auto& collection = screen->collectionView();
  // Scrolls to the bottom edge: content height plus the bottom inset, minus the visible height.
  // The footer after the last item is laid out and can be checked only there.
  collection.setContentOffset(
      {0, collection.contentSize().height + collection.contentInset().bottom - collection.bounds().size.height});
  settle();
  // Section 0's footer is the note saying that only the newest favourites are kept on the device.
  auto* note = dynamic_cast<app::FavouritesKeptNoteView*>(
      collection.supplementaryView(ui::CollectionView::kElementKindSectionFooter, 0));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(ui::testing::Driver::isShowing(note->label()));
  // The bound is formatted by Helper::formattedInt before substitution, so a large bound is
  // expected with the app's number formatting.
  EXPECT_EQ(note->label().text(), kit::DVLocalization::substitute(text("apps.favorites.keptonthisdevice"),
                                                                  {app::Helper::formattedInt(kKept)}));
  // The bound stands in the words, written as the app writes numbers.
  EXPECT_NE(note->label().text().find(app::Helper::formattedInt(kKept) + " neuesten Favoriten"), std::string::npos)
      << note->label().text();
  driver().snapshot("favourites-full-" + device());
}

// Names the two runs "phone" and "pad".
INSTANTIATE_TEST_SUITE_P(Devices, FullFavourites, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "pad" : "phone"); });

// No logIn here, so opening the screen presents the log-in over the tab bar instead of fetching.
TEST_F(Favourites, LoggedOutTheLogInOpensOnceAndClosingItShowsTheNote) {
  auto screen = openFromMenu();
  ASSERT_NE(screen, nullptr);
  auto* presented = dynamic_cast<ui::NavigationController*>(bar_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto* login = dynamic_cast<app::LoginViewController*>(presented->topViewController());
  ASSERT_NE(login, nullptr);
  // The log-in knows it was opened for the favourites.
  EXPECT_EQ(login->fromScreen(), app::AccountOpenedFromFavourites);
  EXPECT_TRUE(requestsTo("GET", "favorites").empty()) << "nobody to fetch for";

  // Cancel closes the log-in; the favourites show the note.
  login->navigationItem().leftBarButtonItem()->trigger();
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_EQ(stack().topViewController(), screen.get());
  EXPECT_TRUE(screen->isNoteVisible());
  // Unset (nullopt) rather than an empty list, because nothing was ever fetched.
  EXPECT_FALSE(screen->favorites().has_value());
  EXPECT_EQ(headerTitle(*screen), "");
  driver().snapshot("favourites-logged-out-phone");

  // Another appearance offers no second log-in.
  stack().pushViewController(make<AskingScreen>(), false);
  settleAll();
  stack().popViewController(false);
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_TRUE(screen->isNoteVisible());
}

TEST_F(Favourites, LoggingInFromTheOfferedLogInFetchesTheFavourites) {
  // The favourites list model is obtained from the context before the screen opens and the log-in
  // runs.
  favouritesList();
  auto screen = openFromMenu();
  ASSERT_NE(screen, nullptr);
  auto* presented = dynamic_cast<ui::NavigationController*>(bar_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto* login = dynamic_cast<app::LoginViewController*>(presented->topViewController());
  ASSERT_NE(login, nullptr);
  driver().type(login->txtUsername(), "max");
  driver().type(login->txtPassword(), "max-secret");
  driver().tap(login->btnLogin());
  settle();
  // The log-in screen notifies its delegate only after kDelegateDelay, so the clock is advanced
  // past it before settling.
  driver().advance(app::LoginViewController::kDelegateDelay);
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_EQ(stack().topViewController(), screen.get()) << "the favourites stay; no account screen follows";
  // max's favourites as the stand-in made them.
  EXPECT_EQ(screen->favorites().value_or(std::vector<AdvertPtr>{}).size(),
            standin().store().favoriteIds(kMax).size());
  EXPECT_FALSE(screen->isNoteVisible());
}

TEST_F(Favourites, ALogOutWhileTheListShowsLeavesTheNoteAndAnEmptyPane) {
  // On the tablet the list stays beside the pane while the account logs out.
  usePad();
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(pane_->shownId(), 4006);
  // As the account screen logs out (the tablet's list stays beside it).
  logOutThroughSession();
  settleAll();
  EXPECT_FALSE(screen->favorites().has_value());
  // The collection view also drops its items, not just the model.
  EXPECT_EQ(screen->collectionView().numberOfItems(0), 0);
  EXPECT_EQ(headerTitle(*screen), "");
  EXPECT_TRUE(screen->isNoteVisible());
  // The pane is emptied along with the list.
  EXPECT_EQ(pane_->advert(), nullptr);
}

// Three empty fetches come from the opening plus two reappearances, and they must not stack up
// note views.
TEST_F(Favourites, TheNoteIsOneViewAfterThreeEmptyFetches) {
  auto screen = openAsMaxWith({});
  ASSERT_NE(screen, nullptr);
  // Each push and pop without animation makes the screen appear again, and each appearance
  // fetches.
  for (int i = 0; i < 2; ++i) {
    stack().pushViewController(make<AskingScreen>(), false);
    settleAll();
    stack().popViewController(false);
    settleAll();
  }
  EXPECT_GE(requestsTo("GET", "favorites").size(), 3u);
  EXPECT_EQ(notesIn(*screen), 1);
  // Only one search button under the note's accessibility identifier, so repeated fetches add no
  // second button either.
  EXPECT_EQ(ui::testing::Driver::findAll<ui::Button>(
                screen->collectionView(),
                [](ui::Button& b) { return b.accessibilityIdentifier() == "favouritesNoteSearch"; })
                .size(),
            1u);
  EXPECT_TRUE(screen->isNoteVisible());

  // Favourites that appear later push the note away.
  favouritesOfMax({4003});
  stack().pushViewController(make<AskingScreen>(), false);
  settleAll();
  stack().popViewController(false);
  settleAll();
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4003});
  EXPECT_FALSE(screen->isNoteVisible());
  EXPECT_EQ(headerTitle(*screen), "Favoriten (1)");
}

// The first fetch is held back so the loading footer can be seen while the push is still running.
TEST_F(Favourites, WhileTheFirstFetchRunsTheLoadingFooterShows) {
  logIn();
  favouritesOfMax({4001});
  // The stand-in's own answer, late.
  standin().script("GET", "favorites",
                   {.body = standin().store().favoritesJson(kMax).dump(),
                    .delay = std::chrono::milliseconds(400),
                    .times = 1});
  // The menu is shown in a stack of its own here, without tabs.
  menu_ = make<MyKivanoViewController>();
  auto menuStack = show(menu_);
  settle();
  // The count before the row tap, so the check below sees that the push alone sent no request.
  const auto fetchesBefore = requestsTo("GET", "favorites").size();
  ASSERT_TRUE(driver().tapRow(menu_->tableView(), {0, 1}));
  // runUntilIdle does not advance the clock, so the push transition is still running and the
  // screen has not appeared.
  driver().runUntilIdle();
  auto screen = std::dynamic_pointer_cast<FavouritesViewController>(menuStack->viewControllers().back());
  ASSERT_NE(screen, nullptr);
  // Pushed but not yet appeared (the push ends after its duration): the loading row already shows.
  EXPECT_EQ(requestsTo("GET", "favorites").size(), fetchesBefore) << "the fetch waits for the appearance";
  ASSERT_TRUE(screen->isLoading());
  auto* first = screen->collectionView().supplementaryView(ui::CollectionView::kElementKindSectionFooter, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frame().size.height, FavouritesViewController::kFooterHeightPhone);
  driver().snapshot("favourites-loading-phone-sliding-in");
  // A small step on the clock, still far short of the 400 ms delay. The footer must keep its phone
  // height and no note may show.
  driver().advance(1);
  driver().runUntilIdle();
  ASSERT_TRUE(screen->isLoading());
  auto* footer = screen->collectionView().supplementaryView(ui::CollectionView::kElementKindSectionFooter, 0);
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->frame().size.height, FavouritesViewController::kFooterHeightPhone);
  EXPECT_FALSE(screen->isNoteVisible());
  driver().snapshot("favourites-loading-phone");
  // settleAll lets the delayed reply arrive and the loading state end.
  settleAll();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4001});
  footer = screen->collectionView().supplementaryView(ui::CollectionView::kElementKindSectionFooter, 0);
  // After loading, the footer is either gone or collapsed to zero height.
  EXPECT_TRUE(!footer || footer->frame().size.height == 0);
}

TEST_F(Favourites, TheNotesSearchButtonGoesBackToTheMenu) {
  // An empty seed, so the note and its search button show.
  auto screen = openAsMaxWith({});
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->isNoteVisible());
  driver().tap(*screen->noteButton());
  settleAll();
  // The search button pops back to the menu, the screen below the favourites.
  EXPECT_EQ(stack().topViewController(), menu_.get());
}

TEST_F(Favourites, AFailedFetchShowsTheFailureAndTheNoteForNothingShown) {
  logIn();
  favouritesOfMax({4001});
  // The GET fails with status 500 for every fetch in this test.
  standin().script("GET", "favorites", {.status = 500, .body = "{}"});
  auto screen = openFromMenu();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_FALSE(screen->isLoading());
  // A failed fetch pushes no view event, so favouritesCount is never reported for data that did
  // not arrive.
  EXPECT_EQ(count(kView), 0);
}

// ---- removing one ----

TEST_F(Favourites, RemovingOneAfterItsConfirmation) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(shownIds(*screen), (std::vector<int>{4006, 4001}));

  // Cancel hides the confirmation and sends nothing.
  auto& first = cellAt(*screen, 0);
  driver().tap(first.btnFavorite());
  driver().advance(AdvertFavouritesCollectionViewCell::kConfirmTransition);
  settle();
  ASSERT_TRUE(first.isConfirmationVisible());
  driver().tap(first.btnCancel());
  // Hiding animates too, so the clock is advanced again before the checks.
  driver().advance(AdvertFavouritesCollectionViewCell::kConfirmTransition);
  settle();
  EXPECT_FALSE(first.isConfirmationVisible());
  EXPECT_FALSE(ui::testing::Driver::isShowing(first.btnDelete()));
  EXPECT_TRUE(requestsTo("DELETE", "favorites/4006").empty());

  // The newest favourite, 4006, sits at item 0.
  confirmRemoval(*screen, 0, "favourites-confirm-phone");
  EXPECT_EQ(requestsTo("DELETE", "favorites/4006").size(), 1u);
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4001});
  EXPECT_EQ(idsOnScreen(*screen), std::vector<int>{4001});
  EXPECT_EQ(headerTitle(*screen), "Favoriten (1)");
  const auto deleted = events(kDelete);
  ASSERT_EQ(deleted.size(), 1u);
  // The delete event names the removed advert, 4006, not the one left.
  EXPECT_EQ(listingIdOf(kDelete), "4006");
  EXPECT_FALSE(cellAt(*screen, 0).isConfirmationVisible()) << "the remaining item shows no old confirmation";
  driver().snapshot("favourites-after-removal-phone");

  // The last one: the note.
  confirmRemoval(*screen, 0);
  EXPECT_EQ(requestsTo("DELETE", "favorites/4001").size(), 1u);
  EXPECT_TRUE(shownIds(*screen).empty());
  EXPECT_EQ(headerTitle(*screen), "");
  EXPECT_TRUE(screen->isNoteVisible());
  EXPECT_EQ(count(kDelete), 2);
  driver().snapshot("favourites-empty-after-removal-phone");
}

TEST_F(Favourites, AFailedRemovalKeepsTheItemAndItsConfirmation) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  // Only the DELETE for 4006 fails, so the list's GET keeps working.
  standin().script("DELETE", "favorites/4006", {.status = 500, .body = "{}"});
  confirmRemoval(*screen, 0);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(shownIds(*screen), (std::vector<int>{4006, 4001}));
  // The confirmation is left open after the failure, and no delete event is pushed.
  EXPECT_TRUE(cellAt(*screen, 0).isConfirmationVisible()) << "left for the member to cancel";
  EXPECT_EQ(count(kDelete), 0);
}

TEST_F(Favourites, ARemovalStartedOnADetailScreenUpdatesTheListWithoutItsEvent) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  // Marks the removal as coming from a detail screen. The list must still update, but the
  // favourites' own delete event must not go out.
  env()->state().setIsFavoritingFromDetail(true);
  auto advert = velmo::VLAdvertDetail::getById(4001);
  ASSERT_NE(advert, nullptr);
  // Removes through the model directly, as a detail screen's favourite toggle would.
  favouritesList()->asyncRemoveFromFavorites(velmo::AdvertId(4001), advert);
  settleAll();
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4006});
  EXPECT_EQ(headerTitle(*screen), "Favoriten (1)");
  EXPECT_EQ(count(kDelete), 0);
}

TEST_F(Favourites, OnTheTabletRemovalsKeepThePaneInStep) {
  usePad();
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(pane_->shownId(), 4006);
  // Removing 4006, which the pane showed automatically, moves the pane to 4001.
  confirmRemoval(*screen, 0, "favourites-confirm-pad");
  EXPECT_EQ(pane_->shownId(), 4001) << "the first remaining favourite";
  EXPECT_EQ(pane_->title(), "1 / 1");
  confirmRemoval(*screen, 0);
  EXPECT_EQ(pane_->advert(), nullptr) << "emptied with the last one";
  EXPECT_TRUE(screen->isNoteVisible());
  EXPECT_EQ(count(kDelete), 2);
  // Selections made because of removals are not taps, so no opened event is pushed.
  EXPECT_EQ(count(kOpened), 0);
  driver().snapshot("favourites-empty-pad");
}

// The favourites select the next favourite into the pane as soon as the removal ends; the pane's event
// still names the advert it removed.
TEST_F(Favourites, OnTheTabletARemovalFromThePaneIsTrackedWithTheAdvertItRemoved) {
  usePad();
  // Set before opening, so openFromMenu builds the app's own detail pane.
  realPane_ = true;
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  // Item 1 is 4001, the older of the two.
  ASSERT_TRUE(driver().tapItem(screen->collectionView(), {0, 1}));
  settleAll();
  ASSERT_NE(realPaneScreen_->selectedAdvertDetail(), nullptr);
  ASSERT_EQ(realPaneScreen_->selectedAdvertDetail()->id(), 4001);
  auto* page = dynamic_cast<app::AdvertDetailCollectionViewCell_iPad*>(
      realPaneScreen_->collectionView()->cellForItem(ui::IndexPath{0, 0}));
  ASSERT_NE(page, nullptr);
  // Section 0's page in the pane carries the favourite toggle in its header. It starts selected
  // because 4001 is a favourite.
  auto& button = page->headerContentView()->favoriteButton();
  ASSERT_TRUE(button.isSelected());
  driver().tap(button);
  settleAll();
  EXPECT_EQ(requestsTo("DELETE", "favorites/4001").size(), 1u);
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4006});
  EXPECT_EQ(realPaneScreen_->selectedAdvertDetail()->id(), 4006) << "the next favourite went to the pane";
  // The pane pushes its own delete event, naming 4001, while the list pushes none.
  EXPECT_EQ(count("app_Interaction_PI-Detail-Delete_Favourite"), 1);
  EXPECT_EQ(listingIdOf("app_Interaction_PI-Detail-Delete_Favourite"), "4001");
  EXPECT_EQ(count(kDelete), 0) << "the pane's removal is the pane's event";
}

// A removal whose refreshed list is not the old one less that advert: the list reloads instead of
// deleting one item.
struct UnevenRemovalCase {
  const char* name;
  int removed;
  // Removed through the model synchronously, without the list being told through its own removal
  // path.
  std::vector<int> goneMeanwhile;  // removed on the device behind the list's back
  // Fetched, then added through the model synchronously, again bypassing the list.
  std::vector<int> comeMeanwhile;  // added on the device behind the list's back
  // Expected newest first after the tapped removal.
  std::vector<int> after;
};

class UnevenRemoval : public Favourites, public ::testing::WithParamInterface<UnevenRemovalCase> {};

// "OneGoneOneCome" starts from {4006, 4002, 4001}. 4002 goes and 4004 comes behind the list's
// back, then 4006 is removed. The refreshed list {4004, 4001} is not the shown list less 4006
// ({4002, 4001}), so a single-item delete would leave the cells inconsistent, and a full reload is
// expected instead.
TEST_P(UnevenRemoval, ReloadsWithoutAnInconsistentUpdate) {
  const auto& c = GetParam();
  auto screen = openAsMaxWith({4001, 4002, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(shownIds(*screen), (std::vector<int>{4006, 4002, 4001}));
  for (int id : c.goneMeanwhile) ASSERT_TRUE(favouritesList()->removeFromFavorites(velmo::AdvertId(id)));
  for (int id : c.comeMeanwhile) {
    velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id))->asyncGetAdvertDetail();
    settle();
    ASSERT_TRUE(favouritesList()->addToFavorites(velmo::AdvertId(id)));
  }
  // A favourite the server holds and this list never showed (added on another device meanwhile).
  auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(c.removed));
  ASSERT_NE(advert, nullptr);
  // An advert with no title has not been loaded on the device yet. It is made a server favourite
  // and fetched, which covers "AnAdvertNotShown", where 4003 was never in the list.
  if (!advert->title()) {
    standin().store().addFavorite(kMax, c.removed);
    advert->asyncGetAdvertDetail();
    settle();
  }
  // Collects log output during the tap, so the check afterwards sees only lines logged by this
  // removal.
  platform::LogCapture log;
  screen->buttonFavoriteTapped(advert);
  settleAll();
  // No line containing "CollectionView:" may be logged during the update. The log is printed on
  // failure.
  EXPECT_FALSE(log.contains("CollectionView:")) << log.joined();
  EXPECT_EQ(shownIds(*screen), c.after);
  EXPECT_EQ(idsOnScreen(*screen), c.after);
  // The header follows the refreshed count: "Favoriten (1)" for "TwoGoneAtOnce".
  EXPECT_EQ(headerTitle(*screen), "Favoriten (" + std::to_string(c.after.size()) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnevenRemoval,
    ::testing::Values(UnevenRemovalCase{"TwoGoneAtOnce", 4006, {4002}, {}, {4001}},
                      UnevenRemovalCase{"OneGoneOneCome", 4006, {4002}, {4004}, {4004, 4001}},
                      UnevenRemovalCase{"AnAdvertNotShown", 4003, {}, {}, {4006, 4002, 4001}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- removing all ----

TEST_F(Favourites, RemoveAllAsksFirstAndReportsOnlyWhatTheServerTook) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  auto* header = dynamic_cast<app::HeaderListView*>(
      screen->collectionView().supplementaryView(ui::CollectionView::kElementKindSectionHeader, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->btnDeleteAll().currentTitle(), text("apps.action.deletefavorites"));

  // No: nothing is sent.
  driver().tap(header->btnDeleteAll());
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.deleteallfavorites"));
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.no"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), text("apps.action.yes"));
  driver().snapshot("favourites-delete-all-alert-phone");
  ASSERT_TRUE(driver().tapAlertButton(0));
  settleAll();
  EXPECT_TRUE(requestsTo("DELETE", "favorites").empty());
  EXPECT_EQ(shownIds(*screen).size(), 2u);

  // Yes with a failing server: no event, the favourites stay.
  standin().script("DELETE", "favorites", {.status = 500, .body = "{}", .times = 1});
  driver().tap(header->btnDeleteAll());
  settle();
  ASSERT_TRUE(driver().tapAlertButton(1));
  settleAll();
  EXPECT_EQ(requestsTo("DELETE", "favorites").size(), 1u);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(count(kDeleteAll), 0);
  EXPECT_EQ(shownIds(*screen), (std::vector<int>{4006, 4001}));
  // The error overlay is dismissed so that the next tap on the header is not blocked by it.
  window().statusOverlay().dismiss();
  settleAll();

  // Yes: the removal, then the note and the event.
  header = dynamic_cast<app::HeaderListView*>(
      screen->collectionView().supplementaryView(ui::CollectionView::kElementKindSectionHeader, 0));
  ASSERT_NE(header, nullptr);
  driver().tap(header->btnDeleteAll());
  settle();
  ASSERT_TRUE(driver().tapAlertButton(1));
  settleAll();
  const auto removals = requestsTo("DELETE", "favorites");
  // Two DELETE requests in total: the failed one and this one. Tapping No sent none.
  ASSERT_EQ(removals.size(), 2u);
  // The remove-all request carries the app's language in its query.
  EXPECT_THAT(removals.back().query, ::testing::HasSubstr("language=de"));
  EXPECT_TRUE(standin().store().favoriteIds(kMax).empty());
  EXPECT_TRUE(shownIds(*screen).empty());
  EXPECT_TRUE(screen->isNoteVisible());
  EXPECT_EQ(count(kDeleteAll), 1);
}

// ---- opening ----

TEST_F(Favourites, OnThePhoneAnItemOpensThePagerOverTheFavourites) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  // Item 1 is 4001. On the phone the tap pushes a pager holding the whole list.
  ASSERT_TRUE(driver().tapItem(screen->collectionView(), {0, 1}));
  settleAll();
  auto* pager = dynamic_cast<AdvertDetailCollectionViewController*>(stack().topViewController());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->openFromScreen(), app::DetailOpenedFromFavourites);
  // The pager gets all favourites in the list's order, newest first, with the tapped one selected.
  ASSERT_EQ(pager->adverts().size(), 2u);
  EXPECT_EQ(pager->adverts()[0]->id(), 4006);
  EXPECT_EQ(pager->adverts()[1]->id(), 4001);
  ASSERT_TRUE(pager->selectedIndexPath().has_value());
  EXPECT_EQ(pager->selectedIndexPath()->item(), 1);
  // Position over total: the second of two.
  EXPECT_EQ(pager->title(), "2 / 2");
  EXPECT_TRUE(pager->hidesBottomBarWhenPushed());
  const auto opened = events(kOpened);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].value("screenType", ""), "DetailView");
  EXPECT_EQ(listingIdOf(kOpened), "4001");
}

TEST_F(Favourites, LeavingThePagerAfterItRemovedTheAdvertShowsTheRest) {
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(driver().tapItem(screen->collectionView(), {0, 1}));
  settleAll();
  auto* pager = dynamic_cast<AdvertDetailCollectionViewController*>(stack().topViewController());
  ASSERT_NE(pager, nullptr);
  // The pager's favourite toggle removes 4001 as a detail screen does.
  env()->state().setIsFavoritingFromDetail(true);
  // The pager's copy of 4001 is removed as the pager's own toggle would remove it, flagged as a
  // detail removal just before.
  favouritesList()->asyncRemoveFromFavorites(velmo::AdvertId(4001), pager->adverts()[1]);
  settle();
  // Going back must show the list without 4001 and push no favourites delete event.
  pager->backButtonTapped();
  settleAll();
  EXPECT_EQ(stack().topViewController(), screen.get());
  EXPECT_EQ(shownIds(*screen), std::vector<int>{4006});
  EXPECT_EQ(idsOnScreen(*screen), std::vector<int>{4006});
  EXPECT_EQ(headerTitle(*screen), "Favoriten (1)");
  EXPECT_EQ(count(kDelete), 0);
}

TEST_F(Favourites, OnTheTabletAnItemGoesToThePaneOnceWithItsHistory) {
  usePad();
  auto screen = openAsMaxWith({4001, 4006});
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(pane_->shownId(), 4006);
  EXPECT_EQ(count(kOpened), 0);
  // The automatic first selection adds nothing to the history, so 4001 is absent until it is
  // tapped.
  EXPECT_FALSE(context()->advertDetailHistoryList()->contains(velmo::AdvertId(4001)));
  driver().snapshot("favourites-list-pad");

  // A tap on the tablet hands the advert to the pane instead of pushing a pager, records it in the
  // history and pushes one opened event.
  ASSERT_TRUE(driver().tapItem(screen->collectionView(), {0, 1}));
  settleAll();
  EXPECT_EQ(pane_->shownId(), 4001);
  EXPECT_EQ(pane_->title(), "2 / 2");
  EXPECT_EQ(pane_->openFromScreen, app::DetailOpenedFromFavourites);
  EXPECT_EQ(count(kOpened), 1);
  EXPECT_TRUE(context()->advertDetailHistoryList()->contains(velmo::AdvertId(4001)));
  EXPECT_EQ(stack().topViewController(), screen.get()) << "no pager on the tablet";

  // The advert shown already: nothing.
  const int handed = pane_->handed;
  ASSERT_TRUE(driver().tapItem(screen->collectionView(), {0, 1}));
  settleAll();
  EXPECT_EQ(pane_->handed, handed);
  EXPECT_EQ(count(kOpened), 1);

  // Leaving the favourites empties the pane.
  stack().popViewController(false);
  settleAll();
  EXPECT_EQ(pane_->advert(), nullptr);
}

TEST_F(Favourites, ThePagerScrollsTheListToTheAdvertItShowedLast) {
  // Five favourites, shown newest first, so index 4 is the oldest, 4001, at the bottom.
  auto screen = openAsMaxWith({4001, 4002, 4003, 4004, 4006});
  ASSERT_NE(screen, nullptr);
  screen->scrollToAdvertAtIndex(4);
  settle();
  const auto visible = screen->collectionView().indexPathsForVisibleItems();
  EXPECT_NE(std::find(visible.begin(), visible.end(), ui::IndexPath{0, 4}), visible.end());
  // An index past the list changes nothing.
  screen->scrollToAdvertAtIndex(9);
  settle();
  EXPECT_EQ(shownIds(*screen).size(), 5u);
}

// Logged out on the tablet, the log-in appears as a popup rather than over the tabs.
TEST_F(Favourites, TheScreenSwitchesPopupBackgroundsToNotificationsAndClosesTheLogInOnOne) {
  usePad();
  auto screen = openFromMenu();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(window().popupPresenter().count(), 1u) << "the log-in popup";
  driver().snapshot("favourites-login-popup-pad");
  // While the screen shows, the popup presenter reports background taps instead of ignoring them.
  EXPECT_TRUE(window().popupPresenter().notifiesOnBackgroundTap());
  // In this mode a tap on the dimmed background beside the popup tells the screen, which closes it.
  ASSERT_TRUE(tapBesideThePopup());
  settleAll();
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_TRUE(screen->isNoteVisible());
  EXPECT_EQ(pane_->advert(), nullptr);
}

}  // namespace
