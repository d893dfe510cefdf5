// The own adverts: the list of the member's adverts and the management of one advert, end to end
// against the stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/AdInfoHeaderView.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/DraftButtonsCell.h"
#include "app/screens/insertion/MyAdvertTableViewCell.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/shell/AppState.h"
#include "app/shell/Navigator.h"
#include "app/shell/LoadingView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

namespace {

using accounttest::AccountScreenTest;
using accounttest::AskingScreen;
using app::AdvertEditingButtonsCell;
using app::AdvertEditingViewController;
using app::MyAdvertTableViewCell;
using app::MyAdvertsViewController;
using app::MyKivanoViewController;
using velmo::VLAdvertDetail;

// The path of the list's GET. Tests count requests to it, so a refetch shows up as a count of two.
constexpr const char* kOwnAdvertsPath = "Members/42/Adverts";

// Fixture for the member's own adverts. tabs() must run before openList() and stack(), because it
// creates menu_ and bar_, which those helpers read. openListAsMax() logs in first, so the list's
// first appearance already has credentials.
class OwnAdverts : public AccountScreenTest {
 protected:
  // The app's three tabs with the member-area menu on the third, selected.
  std::shared_ptr<ui::TabBarController> tabs() {
    // A fresh menu on each call. stack() and openList() reach the navigation through this pointer,
    // so a second tabs() call replaces what they see.
    menu_ = make<MyKivanoViewController>();
    auto bar = showTabs({.memberArea = menu_});
    // Index 2 is the third tab, where showTabs placed the member-area menu. runUntilIdle lets the
    // selection finish before any row is tapped.
    bar->setSelectedIndex(2);
    driver().runUntilIdle();
    bar_ = bar;
    return bar;
  }
  // Dereferenced without a check, so it needs tabs() to have run.
  ui::NavigationController& stack() { return *menu_->navigationController(); }
  // Gives nullptr for an empty stack, so a push that did not happen turns into a failed cast in
  // the callers rather than a crash.
  static std::shared_ptr<ui::ViewController> topOf(ui::NavigationController& nav) {
    const auto& all = nav.viewControllers();
    return all.empty() ? nullptr : all.back();
  }
  // Taps "#Meine Inserate" in the menu and waits for the list.
  std::shared_ptr<MyAdvertsViewController> openList() {
    // Row 0 of section 0 is the menu's entry for the list. settleAll lets the push and any request
    // finish before the top is read.
    driver().tapRow(menu_->tableView(), {0, 0});
    settleAll();
    // nullptr when something other than the list is on top, for example when the push did not
    // happen.
    return std::dynamic_pointer_cast<MyAdvertsViewController>(topOf(stack()));
  }
  // Log-in, tabs, then the list, in that order. A missing list is reported as a non-fatal failure
  // and returned as nullptr for the caller to assert on.
  std::shared_ptr<MyAdvertsViewController> openListAsMax() {
    logIn();
    tabs();
    auto list = openList();
    EXPECT_TRUE(list);
    return list;
  }
  // Each advert has its own section with a single row, so section picks the advert. The result is
  // nullptr if the tap pushed no management screen.
  std::shared_ptr<AdvertEditingViewController> openAdvert(MyAdvertsViewController& list, int section) {
    driver().tapRow(list.tableView(), {section, 0});
    settleAll();
    return std::dynamic_pointer_cast<AdvertEditingViewController>(topOf(stack()));
  }
  // The shown list's first advert in that state (changed on the record before the management opens).
  std::shared_ptr<AdvertEditingViewController> manageInState(std::int32_t state, int section = 0) {
    auto list = openListAsMax();
    // Gives nullptr when the list is missing, not yet loaded, or has no advert at that section, so
    // callers can assert on one pointer.
    if (!list || !list->adverts() || list->adverts()->size() <= static_cast<size_t>(section)) return nullptr;
    (*list->adverts())[static_cast<size_t>(section)]->setState(state);
    // The state was set on the list's own model object just before the tap, so the management
    // screen reads it at load and builds its rows from it. No request changed it on the back-end.
    return openAdvert(*list, section);
  }
  // The action buttons live in row 3 of section 0. A draft's screen has only two rows, so for a
  // draft this gives nullptr.
  static AdvertEditingButtonsCell* buttonsOf(AdvertEditingViewController& screen) {
    return dynamic_cast<AdvertEditingButtonsCell*>(screen.tableView().cellForRow({0, 3}));
  }
  // True when inner lies wholly within outer, shared edges included. Both rects must be in the
  // same coordinates, which is why callers convert to window coordinates first.
  static bool inside(const ui::Rect& outer, const ui::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
  }
  // Counts the POSTs to "advertdetails/" plus kind. For example, kind "deactivate" counts pauses
  // and "activate" counts activations.
  int stateRequests(const std::string& kind) { return static_cast<int>(requestsTo("POST", "advertdetails/" + kind).size()); }

  // Set by tabs(); null until then.
  std::shared_ptr<MyKivanoViewController> menu_;
  // The tab bar from the last tabs() call. It is used to read the presented log-in and the
  // selected tab index.
  std::shared_ptr<ui::TabBarController> bar_;
};

// Logged out, the list is still pushed, but the log-in is presented modally over the tab bar and
// no GET for the list leaves while no one is logged in.
TEST_F(OwnAdverts, LoggedOutTheFirstAppearanceAsksForTheLogInOnceAndSendsNothing) {
  tabs();
  auto list = openList();
  ASSERT_TRUE(list) << "the menu pushes the list through the registry";
  // The log-in comes wrapped in its own navigation controller, whose first controller must be the
  // log-in screen.
  auto* login = dynamic_cast<ui::NavigationController*>(bar_->presentedViewController());
  ASSERT_TRUE(login) << "the router presents the log-in";
  EXPECT_TRUE(dynamic_cast<app::LoginViewController*>(login->viewControllers().front().get()));
  EXPECT_TRUE(requestsTo("GET", kOwnAdvertsPath).empty());

  // Closing the log-in without logging in: the list appears again, empty, and asks no more.
  list->loginViewDidClose();
  // After the close the adverts stay unset rather than becoming an empty vector, and the table has
  // no sections. A GET count still at zero shows that closing did not fetch.
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_FALSE(list->adverts().has_value());
  EXPECT_EQ(list->tableView().numberOfSections(), 0);
  EXPECT_TRUE(requestsTo("GET", kOwnAdvertsPath).empty());
}

TEST_F(OwnAdverts, AsMaxTheListShowsEveryOwnAdvertFromOneAuthorizedRequest) {
  // Logged in before the list first appears, so its single fetch is authorized.
  logIn();
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  const auto requests = requestsTo("GET", kOwnAdvertsPath);
  ASSERT_EQ(requests.size(), 1u);
  // rfind with position 0 returns 0 only when the header starts with "Basic ", so this checks the
  // scheme without reading the credentials.
  const auto authorization = requests.front().header("Authorization");
  ASSERT_TRUE(authorization);
  EXPECT_EQ(authorization->rfind("Basic ", 0), 0u);
  // Only the language parameter's presence is checked, not its value.
  EXPECT_NE(requests.front().query.find("language="), std::string::npos);

  ASSERT_TRUE(list->adverts());
  // 60 adverts in the store with every twelfth owned by member 42 gives 5, and each gets its own
  // section.
  EXPECT_EQ(list->adverts()->size(), 5u) << "max owns every twelfth of the stand-in's 60 adverts";
  EXPECT_EQ(list->tableView().numberOfSections(), 5);
  for (const auto& advert : *list->adverts()) EXPECT_EQ(advert->userId(), 42);
  // The footer is cleared once the reply has filled the list.
  EXPECT_EQ(list->tableView().tableFooterView(), nullptr) << "no loading footer after the reply";
  auto* cell = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  // The first row shows the first advert's title; a missing title is compared as the empty string.
  EXPECT_EQ(cell->lblTitle().text(), list->adverts()->front()->title().value_or(""));
}

TEST_F(OwnAdverts, TheLoadingFooterShowsOnlyWhileTheFirstReplyIsAwaited) {
  logIn();
  tabs();
  // The menu row is tapped by hand instead of through openList(), so the list can be read before
  // the reply has settled.
  driver().tapRow(menu_->tableView(), {0, 0});
  // advance(1) moves the driver by one step, which may or may not deliver the reply. The footer
  // check below only runs while adverts are still unset, so the test holds either way.
  driver().advance(1);
  auto list = std::dynamic_pointer_cast<MyAdvertsViewController>(topOf(stack()));
  ASSERT_TRUE(list);
  if (!list->adverts()) {
    EXPECT_EQ(list->tableView().tableFooterView(), list->loadingView()) << "before the reply";
  }
  settleAll();
  // After settling, the footer is gone and the 5 sections show.
  EXPECT_EQ(list->tableView().tableFooterView(), nullptr);
  EXPECT_EQ(list->tableView().numberOfSections(), 5);
}

TEST_F(OwnAdverts, ALogInWhileTheListShowsRefetchesIt) {
  // Opened logged out, with the log-in closed, then logged in through the session while the list
  // is on screen. Exactly one GET proves the logged-out appearance sent none and the log-in
  // brought one.
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  list->loginViewDidClose();
  settleAll();
  logInThroughSession();
  settleAll();
  EXPECT_EQ(requestsTo("GET", kOwnAdvertsPath).size(), 1u);
  EXPECT_EQ(list->tableView().numberOfSections(), 5);
}

// One row's inputs and expected look: price, product ids, state, whether an expiry date is set,
// and which of the price, the premium band and the status line show.
struct CellCase {
  const char* name;
  double price;
  std::vector<std::int32_t> products;
  std::int32_t state;
  // false leaves the advert without any date.
  bool expiring;
  // Whether the price label is visible. A price of 0 hides it while 0.5 already shows it.
  bool pricedShown;
  bool premium;
  const char* line;  // the status line's key: the online-until date's or the state's own
};

TEST_F(OwnAdverts, TheRowShowsPriceBandDateAndStateBadge) {
  // The cases differ in price, products and state. The "premium" case is the only one with a
  // product id and the only one expecting the band.
  const CellCase cases[] = {
      {"price 0 hidden", 0, {}, 10, true, false, false, "#Online bis: %@"},
      {"price 0.5 shown", 0.5, {}, 5, true, true, false, "#Online bis: %@"},
      {"premium", 1200, {19}, 2, true, true, true, "apps.ownadvert.paused"},
      {"draft without date", 250, {}, 6, false, true, false, "apps.ownadvert.draft"},
  };
  // The theme is read once and compared against for the band image, the price font and the badge.
  auto& theme = env()->theme();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds an advert alone and fills a fresh cell. No list or request is involved.
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Titel ") + c.name);
    advert->setPrice(c.price);
    advert->setProductIds(c.products);
    advert->setState(c.state);
    // 30 days ahead of the machine's clock, so the date counts as coming. It is computed for every
    // case but set only when expiring is true.
    const auto when = kit::DVDateOf(std::chrono::system_clock::now() + std::chrono::hours(24 * 30));
    if (c.expiring) advert->setExpiring(when);
    auto cell = std::make_shared<MyAdvertTableViewCell>(env()->theme());
    // A cell created alone needs construct() before setData.
    cell->construct();
    cell->setData(advert);
    EXPECT_EQ(cell->lblTitle().text(), std::string("Titel ") + c.name);
    EXPECT_EQ(!cell->lblPrice().isHidden(), c.pricedShown);
    if (c.pricedShown) {
      EXPECT_EQ(cell->lblPrice().text(), app::Helper::formattedPrice(c.price));
    }
    // No pictures were set, so the thumbnail is the store's "ListNoImage" image and no thumbnail
    // URL is set.
    EXPECT_EQ(cell->thumbView().image(), ui::ImageStore::shared().named("ListNoImage")) << "no pictures";
    EXPECT_TRUE(cell->thumbnailUrl().empty());
    EXPECT_EQ(!cell->topView().isHidden(), c.premium);
    if (c.premium) {
      // The band shows the theme's image 0.
      EXPECT_EQ(cell->topView().image(), theme.image(0));
    }
    // The price font follows the band: regular 14 on a premium row, light 14 otherwise.
    EXPECT_EQ(cell->lblPrice().font(), c.premium ? theme.regularFont14() : theme.lightFont14());
    EXPECT_EQ(cell->lblDate().text(),
              kit::DVLocalization::substitute(env()->text(c.line), {*app::Helper::stringFromDate(when)}));
    // The expected badge comes from the theme applied to a blank button with the same state. The
    // test therefore follows the theme's titles and colours instead of fixed strings.
    ui::Button badge(ui::Rect{});
    theme.setupButtonState(&badge, c.state);
    EXPECT_EQ(cell->btnState().title(ui::StateNormal), badge.title(ui::StateNormal));
    EXPECT_EQ(cell->btnState().backgroundColor(), badge.backgroundColor());
  }
}

// The status line under an own advert's title never contradicts its state, which decides it as it
// decides the badge: a draft says it was never published and a paused advert that buyers do not see it,
// whatever their dates; an online advert is online until its date, and online with its run ended once
// the model's clock has passed that day (the back-end keeps it online on its last day, before its expiry
// run): no "until" of a day gone; an expired advert expired on its date, unless that date has not come.
// The notice over an online advert's management says the same.
TEST_F(OwnAdverts, TheStatusLineAgreesWithTheState) {
  // Where the expiry date lies relative to the model's now. None sets no date at all.
  enum class Date { None, Coming, Today, Yesterday, Passed };
  struct LineCase {
    const char* name;
    std::int32_t state;
    Date date;
    const char* key;  // null: no line
    const char* notice = nullptr;  // the management's notice; null: none
  };
  // "online, its last day" and "online, ended yesterday" differ only in which side of midnight
  // their date falls on. The first keeps the "until" line; the second gets the ended-run line.
  const LineCase cases[] = {
      {"online", velmo::VLAdvertStateActive, Date::Coming, "#Online bis: %@",
       "#Ihr Inserat ist noch bis am %@ online."},
      {"online, its last day", velmo::VLAdvertStateActive, Date::Today, "#Online bis: %@",
       "#Ihr Inserat ist noch bis am %@ online."},
      {"online, ended yesterday", velmo::VLAdvertStateActive, Date::Yesterday, "apps.ownadvert.onlinepastend",
       "apps.ownadvert.onlinepastendnotice"},
      {"online, date passed", velmo::VLAdvertStateActive, Date::Passed, "apps.ownadvert.onlinepastend",
       "apps.ownadvert.onlinepastendnotice"},
      {"online without date", velmo::VLAdvertStateActive, Date::None, nullptr, "apps.ownadvert.onlinenotice"},
      {"in review", velmo::VLAdvertStateInReview, Date::Coming, "#Online bis: %@"},
      {"in review, date passed", velmo::VLAdvertStateInReview, Date::Passed, "apps.ownadvert.onlinepastend"},
      {"draft with a date", velmo::VLAdvertStateDraft, Date::Coming, "apps.ownadvert.draft"},
      {"draft without date", velmo::VLAdvertStateDraft, Date::None, "apps.ownadvert.draft"},
      {"paused", velmo::VLAdvertStateInactive, Date::Coming, "apps.ownadvert.paused"},
      {"paused, date passed", velmo::VLAdvertStateInactive, Date::Passed, "apps.ownadvert.paused"},
      {"expired", velmo::VLAdvertStateExpired, Date::Passed, "apps.ownadvert.expired"},
      {"expired, date to come", velmo::VLAdvertStateExpired, Date::Coming, nullptr},
  };
  // "Now" is the model's clock, not the machine's: midday of 15.01.2027 in the device's time zone.
  std::tm midday{};
  // tm months count from 0, so 0 is January. tm_isdst of -1 lets mktime decide daylight saving,
  // and mktime reads the fields as local time, so the point is midday on the device.
  midday.tm_year = 2027 - 1900;
  midday.tm_mon = 0;
  midday.tm_mday = 15;
  midday.tm_hour = 12;
  midday.tm_isdst = -1;
  const auto now = std::chrono::system_clock::from_time_t(std::mktime(&midday));
  // From here the model's clock always returns this fixed point. The row is given the same point
  // through setNow below.
  env()->context()->setClock([now] { return now; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Inserat"));
    advert->setState(c.state);
    // Offsets from midday. Passed is 72 hours back, three days earlier. Yesterday is 13 hours
    // back, 23:00 of the previous day. Today is 11 hours back, 01:00 of the same day. Coming and
    // None are 72 hours ahead.
    const auto hours = c.date == Date::Passed      ? -24 * 3
                       : c.date == Date::Yesterday ? -13
                       : c.date == Date::Today     ? -11
                                                   : 24 * 3;
    const auto when = kit::DVDateOf(now + std::chrono::hours(hours));
    // None computes a date only to build the expected text; the advert itself gets none.
    if (c.date != Date::None) advert->setExpiring(when);
    // stringFromDate returns an optional; value() takes it for every case so the notice text can
    // be built too.
    const auto shown = app::Helper::stringFromDate(when).value();
    // A null key expects an empty line. An example is the expired advert whose date is still to
    // come.
    const std::string expected = c.key ? kit::DVLocalization::substitute(env()->text(c.key), {shown}) : "";
    // The list's row and the management screen's summary.
    auto row = std::make_shared<MyAdvertTableViewCell>(env()->theme());
    row->construct();
    // setNow comes before setData so the line is chosen against the model's fixed midday, not the
    // machine's clock.
    row->setNow(now);
    row->setData(advert);
    EXPECT_EQ(row->lblDate().text(), expected);
    // The same advert in a management screen. Its summary in row 0 must show the identical line,
    // and its header is the notice or nothing.
    auto screen = make<AdvertEditingViewController>();
    screen->setAdvertDetail(advert);
    show(screen);
    settleAll();
    auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(screen->tableView().cellForRow({0, 0}));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->lblDate().text(), expected);
    auto* header = dynamic_cast<app::AdInfoHeaderView*>(screen->tableView().tableHeaderView().get());
    // An ASSERT, so a missing or extra notice stops the case before the text is read.
    ASSERT_EQ(header != nullptr, c.notice != nullptr);
    if (header) {
      EXPECT_EQ(header->lblDescription().text(),
                kit::DVLocalization::substitute(env()->text(c.notice), {shown}));
    }
  }
  // Two texts are checked literally: the German draft line, and the ended-run line with a date
  // substituted into it.
  EXPECT_EQ(env()->text("apps.ownadvert.draft"), "Entwurf – nicht veröffentlicht");
  EXPECT_EQ(kit::DVLocalization::substitute(env()->text("apps.ownadvert.onlinepastend"), {"10.12.2026"}),
            "Online, Laufzeitende: 10.12.2026");
}

// The title of an own advert keeps clear of the premium band only when the band shows: without it the
// summary's one line has the card's whole width, so a short title is not cut.
TEST_F(OwnAdverts, TheSummaryTitleTakesTheBandsRoomWhenThereIsNoBand) {
  // A real list is needed here, since the advert must be opened from it.
  auto list = openListAsMax();
  ASSERT_TRUE(list && list->adverts());
  int plain = -1;
  // The first advert that is neither premium nor prestige. The loop stops at the first match.
  for (size_t i = 0; i < list->adverts()->size(); ++i)
    if (!app::AdvertDetailHelper::isPremiumAdvertDetail((*list->adverts())[i]) &&
        !app::AdvertDetailHelper::isPrestigeAdvertDetail((*list->adverts())[i])) {
      plain = static_cast<int>(i);
      break;
    }
  ASSERT_GE(plain, 0) << "max has an advert without a band";
  // A short title that must fit on the one line without being cut.
  const std::string title = "Helle Wohnung mit Balkon";
  (*list->adverts())[static_cast<size_t>(plain)]->setTitle(title);
  auto screen = openAdvert(*list, plain);
  ASSERT_TRUE(screen);
  auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(screen->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->topView().isHidden());
  const auto& label = summary->lblTitle();
  EXPECT_EQ(label.text(), title);
  // The title ends at the same right edge as the date line under it, that is, it spans the whole
  // text column.
  EXPECT_EQ(label.frame().maxX(), summary->lblDate().frame().maxX()) << "the whole width of the text column";
  // The 0.5 allows for rounding between the frame's width and the measured text width.
  EXPECT_GE(label.frame().width(), ui::TextMeasurer::standard().widthOf(title, label.font()) - 0.5) << "not cut";
  driver().snapshot("own-advert-summary-without-band-phone");

  // A premium advert's title stops where its band begins.
  summary->topView().setHidden(false);
  // The band is shown by hand and the cell laid out again. This checks the other branch on the
  // same cell: the title must end at or before the band's left edge.
  summary->setNeedsLayout();
  summary->layoutIfNeeded();
  EXPECT_LE(summary->lblTitle().frame().maxX(), summary->topView().frame().minX());
}

// heights lists the expected row heights of section 0 in order. notice says whether the
// online-until header shows. pauseTitle is the pause button's text key, or null where the draft's
// buttons row stands instead.
struct RowsCase {
  std::int32_t state;
  std::vector<double> heights;
  bool notice;
  const char* pauseTitle;
  // When true, the expiry is set 10 days back instead of 10 days ahead.
  bool datePassed = false;
};

TEST_F(OwnAdverts, TheManagementRowsFollowTheStateAtLoad) {
  // State 6 gives two rows of 81 and 96 and the draft's buttons. The others give four rows of 81,
  // 44, 44 and 133, and only state 10 brings the notice.
  const RowsCase cases[] = {
      {6, {81, 96}, false, nullptr},
      {10, {81, 44, 44, 133}, true, "#Pausieren"},
      {5, {81, 44, 44, 133}, false, "#Pausieren"},
      {2, {81, 44, 44, 133}, false, "#Aktivieren"},
      // Online past its date by the model's clock: the state decides, the notice tells it online, its run
      // ended.
      {10, {81, 44, 44, 133}, true, "#Pausieren", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // A lone advert in a fresh management screen, so only its state and date decide the layout.
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Inserat"));
    advert->setState(c.state);
    // Ten days ahead of or behind the machine's clock.
    advert->setExpiring(kit::DVDateOf(std::chrono::system_clock::now() +
                                      std::chrono::hours(c.datePassed ? -24 * 10 : 24 * 10)));
    auto screen = make<AdvertEditingViewController>();
    screen->setAdvertDetail(advert);
    show(screen);
    settleAll();
    auto& table = screen->tableView();
    // The count is asserted first, so the height loop never reads past the last row.
    ASSERT_EQ(table.numberOfRows(0), static_cast<int>(c.heights.size()));
    for (size_t r = 0; r < c.heights.size(); ++r) {
      EXPECT_EQ(table.rectForRow({0, static_cast<int>(r)}).size.height, c.heights[r]) << "row " << r;
    }
    auto* header = dynamic_cast<app::AdInfoHeaderView*>(table.tableHeaderView().get());
    EXPECT_EQ(header != nullptr, c.notice);
    if (header) {
      // The notice's text depends on whether the date has passed: the ended-run notice or the
      // online-until notice, each with the formatted expiry.
      EXPECT_EQ(header->lblDescription().text(),
                kit::DVLocalization::substitute(env()->text(c.datePassed ? "apps.ownadvert.onlinepastendnotice"
                                                                          : "#Ihr Inserat ist noch bis am %@ online."),
                                                {*app::Helper::stringFromDate(advert->expiring())}));
      // The notice's button carries the extend text but has no TouchUpInside action attached.
      EXPECT_EQ(header->button().title(ui::StateNormal), env()->text("#JetZt Verlangern"));
      EXPECT_FALSE(header->button().hasActionsFor(ui::TouchUpInside)) << "extending leads nowhere";
    }
    if (c.pauseTitle) {
      auto* buttons = buttonsOf(*screen);
      ASSERT_TRUE(buttons);
      EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text(c.pauseTitle));
      EXPECT_EQ(buttons->btnEdit().title(ui::StateNormal), env()->text("#Bearbeiten"));
      EXPECT_EQ(buttons->btnDelete().title(ui::StateNormal), env()->text("#Inserat loschen"));
    } else {
      // Without a pause title, row 1 must be the draft's buttons cell.
      EXPECT_TRUE(dynamic_cast<app::DraftButtonsCell*>(table.cellForRow({0, 1})));
    }
  }
}

// The views row counts in the member's language: French takes the singular for nought and one, German
// and Italian for one only.
TEST_F(OwnAdverts, TheViewsRowTakesTheSingularAsTheLanguageDoes) {
  struct Case {
    kit::Language language;
    std::int32_t hits;
    const char* shown;
  };
  // French uses the singular for 0 and 1, as the cases "0 vue" and "1 vue" show. German and
  // Italian use the plural for 0.
  const Case cases[] = {{kit::Language::German, 0, "0 Ansichten"}, {kit::Language::German, 1, "1 Ansicht"},
                        {kit::Language::French, 0, "0 vue"},       {kit::Language::French, 1, "1 vue"},
                        {kit::Language::French, 332, "332 vues"},  {kit::Language::Italian, 0, "0 visualizzazioni"},
                        {kit::Language::Italian, 1, "1 visualizzazione"}};
  auto& localization = env()->context()->localization();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The language is set on the shared localization before the screen is built, so the row
    // renders in it.
    localization.setCurrentLanguage(c.language);
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Inserat"));
    // State 10 gives the four-row layout, whose row 1 is the views row read below.
    advert->setState(10);
    advert->setHits(c.hits);
    auto screen = make<AdvertEditingViewController>();
    screen->setAdvertDetail(advert);
    show(screen);
    settleAll();
    auto* row = screen->tableView().cellForRow({0, 1});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel()->text(), c.shown);
  }
  // Put back to German so later tests sharing the environment start in it.
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_F(OwnAdverts, PausingAnOnlineAdvertDeactivatesItAndTheButtonsFollow) {
  auto list = openListAsMax();
  // The first advert is made online with a date 20 days ahead before it is opened. The screen
  // therefore loads with the notice and the pause button.
  ASSERT_TRUE(list && list->adverts() && !list->adverts()->empty());
  (*list->adverts())[0]->setState(velmo::VLAdvertStateActive);
  (*list->adverts())[0]->setExpiring(
      kit::DVDateOf(std::chrono::system_clock::now() + std::chrono::hours(24 * 20)));
  auto screen = openAdvert(*list, 0);
  ASSERT_TRUE(screen);
  EXPECT_NE(screen->tableView().tableHeaderView(), nullptr) << "online: the online-until notice";
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Pausieren"));
  // Pausing sends one deactivate and no activate. The screen's advert then reads inactive, with no
  // reload of the list needed.
  driver().tap(buttons->btnPause());
  settleAll();
  EXPECT_EQ(stateRequests("deactivate"), 1);
  EXPECT_EQ(stateRequests("activate"), 0);
  EXPECT_EQ(screen->advertDetail()->state(), velmo::VLAdvertStateInactive);
  // Read again from the table after the change instead of reusing the pointer from before it.
  buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Aktivieren"));
  // Paused, the advert is no longer online: no notice says it is, and its line says buyers do not see it.
  EXPECT_EQ(screen->tableView().tableHeaderView(), nullptr);
  // After the pause, the summary row follows the new state: the paused line and the badge's
  // inactive title.
  auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(screen->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->lblDate().text(), env()->text("apps.ownadvert.paused"));
  EXPECT_EQ(summary->btnState().title(ui::StateNormal), env()->text("#INAkTIV"));
  driver().snapshot("own-advert-paused-phone");

  // The next tap reads the state the reply left: it activates again.
  driver().tap(buttons->btnPause());
  settleAll();
  EXPECT_EQ(stateRequests("activate"), 1);
  EXPECT_EQ(screen->advertDetail()->state(), velmo::VLAdvertStateActive);
}

TEST_F(OwnAdverts, ActivatingAnInactiveAdvertSendsTheActivation) {
  // The model is paused before opening, so the button reads activate. One tap sends one activation
  // whose query names the advert's id, and the button turns back to pause.
  auto screen = manageInState(velmo::VLAdvertStateInactive);
  ASSERT_TRUE(screen);
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Aktivieren"));
  driver().tap(buttons->btnPause());
  settleAll();
  const auto requests = requestsTo("POST", "advertdetails/activate");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests.front().query.find("advertId=" + std::to_string(screen->advertDetail()->id())), std::string::npos);
  EXPECT_EQ(buttonsOf(*screen)->btnPause().title(ui::StateNormal), env()->text("#Pausieren"));
}

TEST_F(OwnAdverts, DeletingPopsAndTheListComesBackOneShorter) {
  // The last advert is deleted, so the list loses its last section and the new last row must show
  // the new last advert.
  auto list = openListAsMax();
  ASSERT_TRUE(list);
  const auto before = list->adverts()->size();
  // The id is taken before the delete, because the list's back is a different advert afterwards.
  const auto id = list->adverts()->back()->id();
  auto screen = openAdvert(*list, static_cast<int>(before) - 1);
  ASSERT_TRUE(screen);
  driver().tap(buttonsOf(*screen)->btnDelete());
  // Tapping delete only raises the question; the request leaves once the alert's delete button is
  // tapped.
  ASSERT_TRUE(driver().tapAlertButton(AdvertEditingViewController::kDeleteButtonIndex));
  settleAll();
  const auto requests = requestsTo("DELETE", "advertdetails");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests.front().query.find("advertId=" + std::to_string(id)), std::string::npos);
  EXPECT_NE(requests.front().query.find("language="), std::string::npos);
  // The management screen was popped and the list is on top again.
  EXPECT_EQ(topOf(stack()), list) << "the screen popped";
  ASSERT_TRUE(list->adverts());
  EXPECT_EQ(list->adverts()->size(), before - 1);
  EXPECT_EQ(list->tableView().numberOfSections(), static_cast<int>(before) - 1);
  // Every row still reads an advert of the snapshot: the last row is the new last advert.
  const int last = static_cast<int>(before) - 2;
  // Scrolled there so the table has a cell for that row.
  list->tableView().scrollRectToVisible(list->tableView().rectForRow({last, 0}), false);
  driver().runUntilIdle();
  auto* cell = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({last, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->advert(), list->adverts()->back());
  // Two GETs: the first opening and the fetch on coming back to the list.
  EXPECT_EQ(requestsTo("GET", kOwnAdvertsPath).size(), 2u) << "refetched on the way back";
}

// ---- the question before a delete ----

// Max's advert as the back-end holds it, made for the test: a draft, or published (online).
struct DeleteCase {
  // Used for the test's name and the snapshot names.
  const char* name;
  // Whether storeAdvert leaves the advert a draft or publishes it.
  bool draft;
  // The title stored on the back-end and expected in the question.
  const char* title;
};

// Names the case in a failure's parameters.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

// Parameterised by the case, the app language as an integer passed to setCurrentLanguage, and
// whether the device is the tablet.
class OwnAdvertDelete : public OwnAdverts,
                        public ::testing::WithParamInterface<std::tuple<DeleteCase, int, bool>> {
 protected:
  const DeleteCase& advert() const { return std::get<0>(GetParam()); }
  bool pad() const { return std::get<2>(GetParam()); }
  // Case, language ISO code ("?" when there is none) and device, for example "draft-de-phone".
  std::string shotName() {
    return std::string(advert().name) + "-" +
           context()->localization().appLanguageIsoString().value_or("?") + "-" + (pad() ? "pad" : "phone");
  }
  // Saves a new advert for member 42 in the store and returns its id. A draft keeps only its basic
  // fields. A published advert also gets price, contact type, attributes and address, and is then
  // set active, so the list shows it online.
  int storeAdvert() {
    nlohmann::json body = {{"Id", 0},
                           {"Title", advert().title},
                           {"Description", "Drei Jahre alt, kaum gebraucht, mit Bettkasten."},
                           {"CategoryId", 4101},
                           {"Language", "de"},
                           {"UserId", 42}};
    if (!advert().draft) {
      body["Price"] = 450;
      body["ContactType"] = 1;
      body["Attributes"] = {{"208", "6"}, {"207", "15219"}, {"1", "450"}};
      body["ContactAddress"] = {{"ZIP", "8001"}, {"City", "Zürich"}, {"CountryCode", "ch"}};
    }
    const auto saved = standin().store().saveAdvert(42, body, true);
    EXPECT_TRUE(saved.status == 200 || saved.status == 201) << saved.body.dump();
    // A reply without Id yields 0, which the caller's id > 0 assertion catches.
    const int id = saved.body.value("Id", 0);
    if (!advert().draft) {
      EXPECT_EQ(standin().store().setAdvertState(42, id, true).status, 200);
    }
    return id;
  }
  // The delete button of the screen's state.
  static ui::Button* deleteButton(AdvertEditingViewController& screen) {
    // A draft's screen has its own buttons in row 1; otherwise the delete is in the buttons row at
    // row 3. nullptr when neither is found.
    if (auto* draft = dynamic_cast<app::DraftButtonsCell*>(screen.tableView().cellForRow({0, 1})))
      return &draft->btnDelete();
    if (auto* buttons = buttonsOf(screen)) return &buttons->btnDelete();
    return nullptr;
  }
};

// The member taps "Inserat löschen" on an advert opened from "Meine Inserate": a question names the
// advert. Cancelling sends nothing and leaves the advert and the screen; confirming deletes it on the
// back-end and closes the screen on the list without it.
TEST_P(OwnAdvertDelete, DeletingAsksFirstAndOnlyAConfirmationDeletes) {
  // The device is chosen before anything is shown, so the whole flow runs on it.
  if (pad()) useDevice(ui::Device::pad());
  context()->localization().setCurrentLanguage(std::get<1>(GetParam()));
  const int id = storeAdvert();
  ASSERT_GT(id, 0);
  // The store holds the state storeAdvert left: draft, or active for a published advert.
  ASSERT_EQ(standin().store().advert(id)->state, advert().draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive);
  auto list = openListAsMax();
  ASSERT_TRUE(list && list->adverts());
  int section = -1;
  // The stored advert is found in the list by its id. If several sections matched, the last would
  // win.
  for (std::size_t i = 0; i < list->adverts()->size(); ++i)
    if ((*list->adverts())[i]->id() == id) section = static_cast<int>(i);
  ASSERT_GE(section, 0) << "the advert is among max's own";
  // The row is scrolled into view before it is tapped.
  list->tableView().scrollRectToVisible(list->tableView().rectForRow({section, 0}), false);
  driver().runUntilIdle();
  auto screen = openAdvert(*list, section);
  ASSERT_TRUE(screen);
  // A draft's management has 2 rows, a published one 4.
  ASSERT_EQ(screen->layout().size(), advert().draft ? 2u : 4u);
  auto* button = deleteButton(*screen);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->title(ui::StateNormal), text("#Inserat loschen"));

  // The question: the advert by its title, cancel first (left), delete second.
  driver().tap(*button);
  driver().runUntilIdle();
  // The alert must be up before any delete request has been sent.
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr) << "a question before anything is deleted";
  EXPECT_TRUE(requestsTo("DELETE", "advertdetails").empty()) << "nothing sent while the question shows";
  EXPECT_EQ(alert->message(), kit::DVLocalization::substitute(text("apps.message.deleteadvert"), {advert().title}));
  ASSERT_EQ(alert->numberOfButtons(), 2);
  // Cancel sits at index 0, the left; the delete is at kDeleteButtonIndex.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.cancel"));
  EXPECT_EQ(alert->buttonTitleAtIndex(AdvertEditingViewController::kDeleteButtonIndex), text("apps.action.delete"));
  // The box is converted into window coordinates, with nullptr as the target, so it can be
  // compared with the window's bounds.
  const auto box = alert->box().convertRect(alert->box().bounds(), nullptr);
  EXPECT_TRUE(inside(window().bounds(), box)) << "the question lies in the window";
  driver().snapshot("own-advert-delete-question-" + shotName());

  // Cancel: nothing sent, nothing changed.
  ASSERT_TRUE(driver().tapAlertButton(0));
  settleAll();
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  EXPECT_TRUE(requestsTo("DELETE", "advertdetails").empty()) << "cancel sends nothing";
  EXPECT_TRUE(standin().store().advert(id)) << "the back-end still holds the advert";
  EXPECT_EQ(topOf(stack()), screen) << "the screen stays";

  // Delete, confirmed: sent once, gone on the back-end, and the screen closes on the list without it.
  driver().tap(*deleteButton(*screen));
  ASSERT_TRUE(driver().tapAlertButton(AdvertEditingViewController::kDeleteButtonIndex));
  settleAll();
  const auto requests = requestsTo("DELETE", "advertdetails");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests.front().query.find("advertId=" + std::to_string(id)), std::string::npos);
  // The store no longer returns the advert.
  EXPECT_FALSE(standin().store().advert(id)) << "deleted on the back-end";
  EXPECT_EQ(topOf(stack()), list) << "the screen closed";
  ASSERT_TRUE(list->adverts());
  // No advert still shown in the refetched list carries the deleted id.
  for (const auto& shown : *list->adverts()) EXPECT_NE(shown->id(), id);
}

// 2 cases times 3 languages times 2 devices give 12 runs.
INSTANTIATE_TEST_SUITE_P(
    DraftAndPublished, OwnAdvertDelete,
    ::testing::Combine(::testing::Values(DeleteCase{"draft", true, "Sofa mit Schlaffunktion"},
                                         DeleteCase{"published", false, "Bett mit Lattenrost 160 cm"}),
                       ::testing::Values(1, 3, 4), ::testing::Bool()),
    [](const auto& info) {
      // The name lambda maps 1 to "de", 3 to "fr" and any other value to "it", followed by the
      // device.
      const int language = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "_" +
             (language == 1 ? "de" : language == 3 ? "fr" : "it") + "_" + (std::get<2>(info.param) ? "pad" : "phone");
    });

// The question names the advert by its title as the member wrote it; a title of any length is cut with an
// ellipsis so that the buttons stay in the window, and an advert without a title is asked about as "this
// advert".
// The delete question marks its delete button as the platforms mark an action that cannot be undone: red
// and not bold, never in the blue of "cancel" beside it, and legible on the alert's box.
void expectDestructiveDelete(const ui::AlertView& alert) {
  // Exactly two buttons, the second marked destructive.
  ASSERT_EQ(alert.numberOfButtons(), 2);
  EXPECT_EQ(alert.destructiveButtonIndex(), 1);
  auto* cancel = alert.buttonAtIndex(0);
  auto* remove = alert.buttonAtIndex(1);
  ASSERT_TRUE(cancel && remove);
  // The delete title must be reddish (red above 0.6, green and blue under 0.2) and differ from the
  // cancel title's colour.
  const auto red = remove->titleColor(ui::StateNormal);
  EXPECT_GT(red.red, 0.6);
  EXPECT_LT(red.green, 0.2);
  EXPECT_LT(red.blue, 0.2);
  EXPECT_NE(red, cancel->titleColor(ui::StateNormal)) << "never the blue of cancel";
  // The delete title must not be medium weight.
  EXPECT_NE(remove->titleFont().weight(), ui::FontWeight::Medium);
  // A contrast of at least 4.5 to 1 against the alert box's background.
  EXPECT_GE(ui::contrastRatio(red, alert.box().backgroundColor()), 4.5);
}

TEST_F(OwnAdverts, TheDeleteQuestionNamesTheAdvertWhateverItsTitle) {
  // 100 characters, the longest title that is still shown whole.
  const std::string longest(100, 'x');
  struct Case {
    const char* what;
    std::optional<std::string> title;
    std::optional<std::string> named;  // null: the question without a name
  };
  // In "longer", 98 x plus "äö" makes 100 characters before the ellipsis. Each umlaut takes two
  // bytes in UTF-8, so counting bytes would cut elsewhere.
  const Case cases[] = {
      {"as written", std::string("Velo «Cube» 28\" für 150.-"), std::string("Velo «Cube» 28\" für 150.-")},
      {"blanks around", std::string("  Velo mit Licht \n"), std::string("Velo mit Licht")},
      {"as long as a title can be", longest, longest},
      // Counted in characters, never cut inside one.
      {"longer", std::string(98, 'x') + "äöü" + std::string(5000, 'y'), std::string(98, 'x') + "äö\u2026"},
      {"none", std::nullopt, std::nullopt},
      {"blank", std::string(" \n "), std::nullopt},
  };
  auto list = openListAsMax();
  ASSERT_TRUE(list && list->adverts() && !list->adverts()->empty());
  // One screen serves every case. Each case sets the title on its advert, opens the question,
  // checks it and cancels, so nothing is deleted.
  auto screen = openAdvert(*list, 0);
  ASSERT_TRUE(screen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // setTitle takes an optional, so nullopt clears the title.
    screen->advertDetail()->setTitle(c.title);
    driver().tap(buttonsOf(*screen)->btnDelete());
    driver().runUntilIdle();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    // Without a name, the question uses its own untitled text instead of substituting.
    EXPECT_EQ(alert->message(), c.named ? kit::DVLocalization::substitute(text("apps.message.deleteadvert"), {*c.named})
                                        : text("apps.message.deleteadvert.untitled"));
    ASSERT_NO_FATAL_FAILURE(expectDestructiveDelete(*alert));
    // Each button, converted to window coordinates, must lie inside the window however long the
    // message.
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
      auto* button = alert->buttonAtIndex(i);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(inside(window().bounds(), button->convertRect(button->bounds(), nullptr)))
          << "button " << i << " in the window";
    }
    // Only the "longer" title exceeds 1000 bytes, so exactly one snapshot is taken.
    if (c.title && c.title->size() > 1000) driver().snapshot("own-advert-delete-question-long-title");
    // Cancelled every time, so the next case starts without an alert.
    ASSERT_TRUE(driver().tapAlertButton(0));
    settleAll();
  }
  // None of the cancels sent a delete.
  EXPECT_TRUE(requestsTo("DELETE", "advertdetails").empty());
}

// One failing change: the state the advert is opened in, the method and path the store is scripted
// to fail, and which button triggers it.
struct FailureCase {
  const char* name;
  std::int32_t state;
  const char* method;
  const char* path;
  int button;  // 1 pause or activate, 2 delete
};

class OwnAdvertFailures : public OwnAdverts, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OwnAdvertFailures, AFailedChangeShowsTheErrorAndKeepsScreenAndState) {
  // Each instance fails a different change on an advert opened in the state that change needs.
  const auto& c = GetParam();
  auto screen = manageInState(c.state);
  ASSERT_TRUE(screen);
  // The store answers this method and path with status 500 and an empty JSON body.
  standin().script(c.method, c.path, {.status = 500, .body = "{}"});
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  driver().tap(c.button == 1 ? buttons->btnPause() : buttons->btnDelete());
  if (c.button == 2) {
    // A delete needs the confirmation before its request leaves.
    ASSERT_TRUE(driver().tapAlertButton(AdvertEditingViewController::kDeleteButtonIndex));
  }
  settleAll();
  EXPECT_EQ(requestsTo(c.method, c.path).size(), 1u);
  // The window's status overlay shows the server-not-available error.
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.servernotavailable"));
  EXPECT_EQ(topOf(stack()), screen) << "the screen stays";
  // The advert keeps the state it was opened in, so a failed pause or activation does not flip it
  // locally.
  EXPECT_EQ(screen->advertDetail()->state(), c.state);
  driver().snapshot(std::string("own-advert-failed-") + c.name);
}

// One instance per change: pause from active, activate from inactive, delete from active.
INSTANTIATE_TEST_SUITE_P(Changes, OwnAdvertFailures,
                         ::testing::Values(FailureCase{"pause", velmo::VLAdvertStateActive, "POST", "advertdetails/deactivate", 1},
                                           FailureCase{"activate", velmo::VLAdvertStateInactive, "POST", "advertdetails/activate", 1},
                                           FailureCase{"delete", velmo::VLAdvertStateActive, "DELETE", "advertdetails", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnAdverts, AReplyAfterTheScreenWentReachesNothing) {
  auto list = openListAsMax();
  ASSERT_TRUE(list);
  std::weak_ptr<AdvertEditingViewController> weak;
  {
    // The screen lives inside this block, so the test drops its own reference before the reply is
    // delivered.
    auto screen = openAdvert(*list, 0);
    ASSERT_TRUE(screen);
    weak = screen;
    // The deactivation is started on the model directly, then the screen is popped at once without
    // animation.
    screen->advertDetail()->asyncDeactivateAdvert();
    stack().popViewController(false);
  }
  // Settling delivers the reply after the screen has left the stack. The list stays on top, and
  // exactly one request went out.
  settleAll();
  EXPECT_EQ(topOf(stack()), list);
  EXPECT_EQ(requestsTo("POST", "advertdetails/deactivate").size(), 1u);
}

TEST_F(OwnAdverts, EditingHandsTheAdvertToTheInsertionTab) {
  auto screen = manageInState(velmo::VLAdvertStateActive);
  ASSERT_TRUE(screen);
  // Edit puts the screen's advert into the app state and switches the tab bar to index 1, the
  // second tab.
  driver().tap(buttonsOf(*screen)->btnEdit());
  settleAll();
  EXPECT_EQ(env()->state().advertDetail(), screen->advertDetail());
  EXPECT_EQ(bar_->selectedIndex(), 1u);
}

TEST_F(OwnAdverts, FinishingADraftHandsItToTheInsertionTab) {
  auto screen = manageInState(velmo::VLAdvertStateDraft);
  ASSERT_TRUE(screen);
  // A draft's finish button, in row 1, hands the advert over the same way edit does.
  auto* draft = dynamic_cast<app::DraftButtonsCell*>(screen->tableView().cellForRow({0, 1}));
  ASSERT_TRUE(draft);
  driver().tap(draft->btnFinish());
  settleAll();
  EXPECT_EQ(env()->state().advertDetail(), screen->advertDetail());
  EXPECT_EQ(bar_->selectedIndex(), 1u);
}

// Max's adverts as the stand-in makes them, its dates counted from its "today" (a fixed day): 22 online
// adverts posted in the weeks before and online until days after it, two paused, one expired before it.
class OwnAdvertsOfTheStandin : public OwnAdverts, public ::testing::WithParamInterface<bool> {
 protected:
  // 300 adverts instead of the default count, so member 42 owns 25.
  int standinAdvertCount() const override { return 300; }
  // The base setup runs first; then the device is picked from the parameter and the app's "now" is
  // set to the store's fixed day, to which its dates are relative.
  void SetUp() override {
    OwnAdverts::SetUp();
    if (GetParam()) useDevice(ui::Device::pad());
    // The app's clock on the stand-in's day.
    env()->context()->setClock([] { return standinToday(); });
  }
  // The date as the app formats it for display.
  std::string date(std::chrono::system_clock::time_point when) const {
    return *app::Helper::stringFromDate(kit::DVDateOf(when));
  }
  // A localized text with the displayed date substituted for its placeholder.
  std::string line(const char* key, std::chrono::system_clock::time_point when) const {
    return kit::DVLocalization::substitute(env()->text(key), {date(when)});
  }
  // The row of the list's section, scrolled into view.
  MyAdvertTableViewCell* row(MyAdvertsViewController& list, int section) {
    // Scrolled first so the table has a cell for that section before it is read.
    list.tableView().scrollRectToVisible(list.tableView().rectForRow({section, 0}), false);
    driver().runUntilIdle();
    return dynamic_cast<MyAdvertTableViewCell*>(list.tableView().cellForRow({section, 0}));
  }
  // The first section whose advert has the state, or -1 when none does.
  int sectionIn(const MyAdvertsViewController& list, std::int32_t state) const {
    for (size_t i = 0; i < list.adverts()->size(); ++i)
      if ((*list.adverts())[i]->state() == state) return static_cast<int>(i);
    return -1;
  }
  // The state badge's title for the state.
  std::string badge(std::int32_t state) {
    // A blank button set up by the theme, read only for its title.
    ui::Button button(ui::Rect{});
    env()->theme().setupButtonState(&button, state);
    return button.title(ui::StateNormal);
  }
};

TEST_P(OwnAdvertsOfTheStandin, EachRowAndNoticeSaysWhatItsBadgeSaysAndAnActivationRunsAFreshPeriod) {
  using std::chrono::hours;
  const auto today = standinToday();
  auto list = openListAsMax();
  ASSERT_TRUE(list && list->adverts());
  // 300 / 12 = 25 adverts.
  ASSERT_EQ(list->adverts()->size(), 25u) << "max owns every twelfth of the stand-in's 300 adverts";
  std::map<std::int32_t, int> states;
  for (int i = 0; i < static_cast<int>(list->adverts()->size()); ++i) {
    const auto& advert = (*list->adverts())[static_cast<size_t>(i)];
    SCOPED_TRACE(std::to_string(advert->id()));
    // Tallied per state, then compared at the end with 22 active, 2 inactive and 1 expired.
    ++states[advert->state()];
    ASSERT_TRUE(advert->posted() && advert->expiring());
    // Each advert was posted between 70 days and one day before the store's day.
    EXPECT_LT(*advert->posted(), today - hours(24)) << "posted before the day";
    EXPECT_GT(*advert->posted(), today - hours(24 * 70)) << "in the weeks before";
    auto* cell = row(*list, i);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->btnState().title(ui::StateNormal), badge(advert->state()));
    switch (advert->state()) {
      case velmo::VLAdvertStateActive:
        // Active adverts expire between 1 and 32 days after the day and show the "until" line.
        EXPECT_GT(*advert->expiring(), today + hours(24)) << "online until days ahead";
        EXPECT_LE(*advert->expiring(), today + hours(24 * 32));
        EXPECT_EQ(cell->lblDate().text(), line("#Online bis: %@", *advert->expiring()));
        break;
      case velmo::VLAdvertStateExpired:
        // The expired one ended more than 10 hours before the day and shows the expired line with
        // its date.
        EXPECT_LT(*advert->expiring(), today - hours(10)) << "ended before the day";
        EXPECT_EQ(cell->lblDate().text(), line("apps.ownadvert.expired", *advert->expiring()));
        break;
      // The remaining states here are the two inactive adverts, which show the paused line without
      // a date.
      default:
        EXPECT_EQ(cell->lblDate().text(), env()->text("apps.ownadvert.paused"));
    }
  }
  EXPECT_EQ(states, (std::map<std::int32_t, int>{{velmo::VLAdvertStateExpired, 1},
                                                 {velmo::VLAdvertStateInactive, 2},
                                                 {velmo::VLAdvertStateActive, 22}}));
  driver().snapshot(std::string("own-adverts-of-the-standin-") + (GetParam() ? "pad" : "phone"));

  // An online advert's management: the notice says until when, the buttons pause it.
  const int online = sectionIn(*list, velmo::VLAdvertStateActive);
  auto screen = openAdvert(*list, online);
  ASSERT_TRUE(screen);
  auto* header = dynamic_cast<app::AdInfoHeaderView*>(screen->tableView().tableHeaderView().get());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->lblDescription().text(),
            line("#Ihr Inserat ist noch bis am %@ online.", *screen->advertDetail()->expiring()));
  EXPECT_EQ(buttonsOf(*screen)->btnPause().title(ui::StateNormal), env()->text("#Pausieren"));
  // Popped without animation and settled before the next screen opens.
  stack().popViewController(false);
  settleAll();

  // The expired advert, activated: online for a fresh period of 30 days from the stand-in's now.
  const int expired = sectionIn(*list, velmo::VLAdvertStateExpired);
  const auto id = (*list->adverts())[static_cast<size_t>(expired)]->id();
  screen = openAdvert(*list, expired);
  ASSERT_TRUE(screen);
  // An expired advert gets no notice, and its button reads activate.
  EXPECT_EQ(screen->tableView().tableHeaderView(), nullptr) << "no notice";
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Aktivieren"));
  driver().tap(buttons->btnPause());
  settleAll();
  ASSERT_EQ(requestsTo("POST", "advertdetails/activate").size(), 1u);
  // The new run is 30 days from the store's day, that is, today plus 24 * 30 hours.
  const auto until = line("#Online bis: %@", today + hours(24 * 30));
  auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(screen->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(summary);
  // The summary's badge and line turn online at once.
  EXPECT_EQ(summary->btnState().title(ui::StateNormal), badge(velmo::VLAdvertStateActive));
  EXPECT_EQ(summary->lblDate().text(), until);
  EXPECT_EQ(buttonsOf(*screen)->btnPause().title(ui::StateNormal), env()->text("#Pausieren"));
  driver().snapshot(std::string("own-advert-activated-") + (GetParam() ? "pad" : "phone"));
  const auto stored = standin().store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->expiring.substr(0, 10), "2026-04-01") << "30 days from 2 March 2026";

  // Back in the list, fetched again: the row reads as its badge.
  stack().popViewController(false);
  settleAll();
  int section = -1;
  // Found by id, not by its old section, since the list was fetched again.
  for (size_t i = 0; i < list->adverts()->size(); ++i)
    if ((*list->adverts())[i]->id() == id) section = static_cast<int>(i);
  ASSERT_GE(section, 0);
  auto* cell = row(*list, section);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->btnState().title(ui::StateNormal), badge(velmo::VLAdvertStateActive));
  EXPECT_EQ(cell->lblDate().text(), until);
}

// Runs once on the phone and once on the pad.
INSTANTIATE_TEST_SUITE_P(Devices, OwnAdvertsOfTheStandin, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

// Snapshots for a person, in German, French and Italian on the phone and the tablet: the list with an
// online, a draft, a paused, an expired and an in-review advert (and a missing thumbnail), and the
// management of each. Each row's line and each notice says what its state badge says.
struct SnapshotCase {
  const char* name;
  bool pad;
  kit::Language language;
  // The language code used in the snapshot names.
  const char* code;
};

class OwnAdvertsSnapshots : public OwnAdverts, public ::testing::WithParamInterface<SnapshotCase> {
 protected:
  // The test changes the language, so it is reset before the base teardown.
  void TearDown() override {
    env()->context()->localization().setCurrentLanguage(kit::Language::German);
    OwnAdverts::TearDown();
  }
};

TEST_P(OwnAdvertsSnapshots, ListAndManagementOfEachState) {
  const auto& c = GetParam();
  if (c.pad) {
    useDevice(ui::Device::pad());
  }
  // The language is set before the list opens, so every row and screen renders in it.
  env()->context()->localization().setCurrentLanguage(c.language);
  const std::string suffix = std::string(c.pad ? "pad" : "phone") + "-" + c.code;
  auto list = openListAsMax();
  ASSERT_TRUE(list);
  // At least five adverts, one for each state row below.
  ASSERT_GE(list->adverts()->size(), 5u);
  // The model's clock: coming is 20 days after it, passed 40 days before.
  const auto now = env()->context()->now();
  const auto coming = kit::DVDateOf(now + std::chrono::hours(24 * 20)),
             passed = kit::DVDateOf(now - std::chrono::hours(24 * 40));
  struct Row {
    const char* name;
    std::int32_t state;
    kit::DVDate expiring;
    const char* key;
  };
  const Row rows[] = {{"online", velmo::VLAdvertStateActive, coming, "#Online bis: %@"},
                      {"draft", velmo::VLAdvertStateDraft, coming, "apps.ownadvert.draft"},
                      {"paused", velmo::VLAdvertStateInactive, coming, "apps.ownadvert.paused"},
                      {"expired", velmo::VLAdvertStateExpired, passed, "apps.ownadvert.expired"},
                      {"review", velmo::VLAdvertStateInReview, coming, "#Online bis: %@"}};
  // The first five adverts take the rows' states and dates in order, so section i shows rows[i].
  for (size_t i = 0; i < 5; ++i) {
    (*list->adverts())[i]->setState(rows[i].state);
    (*list->adverts())[i]->setExpiring(rows[i].expiring);
  }
  (*list->adverts())[1]->setPictures({});
  (*list->adverts())[1]->setThumbnail(std::nullopt);
  // The second advert also loses its pictures and thumbnail for the missing-thumbnail row.
  // reloadData makes the table read the changed models.
  list->tableView().reloadData();
  settleAll();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].name);
    list->tableView().scrollRectToVisible(list->tableView().rectForRow({i, 0}), false);
    driver().runUntilIdle();
    auto* cell = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({i, 0}));
    ASSERT_TRUE(cell);
    // Each row's line must fit whole in its label, with 0.5 allowed for rounding.
    EXPECT_EQ(cell->lblDate().text(), kit::DVLocalization::substitute(env()->text(rows[i].key),
                                                                      {*app::Helper::stringFromDate(rows[i].expiring)}));
    EXPECT_LE(ui::TextMeasurer::standard().widthOf(cell->lblDate().text(), cell->lblDate().font()),
              cell->lblDate().frame().width() + 0.5)
        << "the line shows whole";
  }
  // Back to the top before the list snapshot.
  list->tableView().setContentOffset({0, 0}, false);
  driver().runUntilIdle();
  driver().snapshot("own-adverts-list-" + suffix);

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].name);
    auto screen = openAdvert(*list, i);
    ASSERT_TRUE(screen);
    // Only an online advert has the notice.
    auto* header = dynamic_cast<app::AdInfoHeaderView*>(screen->tableView().tableHeaderView().get());
    // Only an online advert has the notice. A draft's management has 2 rows, the others 4.
    EXPECT_EQ(header != nullptr, rows[i].state == velmo::VLAdvertStateActive);
    EXPECT_EQ(screen->layout().size(), rows[i].state == velmo::VLAdvertStateDraft ? 2u : 4u);
    driver().snapshot(std::string("own-advert-") + rows[i].name + "-" + suffix);
    // Popped and settled before the next section opens.
    stack().popViewController(false);
    settleAll();
  }

  // Online past its date by the model's clock: the back-end's state decides; the row and the notice say
  // online, its run ended on that day, never "until" it.
  (*list->adverts())[0]->setExpiring(passed);
  // The first advert stays online but now has the date 40 days past. It is reloaded and settled so
  // its row reads the change.
  list->tableView().reloadData();
  settleAll();
  auto* row = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->lblDate().text(), kit::DVLocalization::substitute(env()->text("apps.ownadvert.onlinepastend"),
                                                                   {*app::Helper::stringFromDate(passed)}));
  EXPECT_LE(ui::TextMeasurer::standard().widthOf(row->lblDate().text(), row->lblDate().font()),
            row->lblDate().frame().width() + 0.5)
      << "the line shows whole";
  driver().snapshot("own-adverts-list-online-date-passed-" + suffix);
  // Its management must show the ended-run notice, not the online-until one.
  auto late = openAdvert(*list, 0);
  ASSERT_TRUE(late);
  auto* header = dynamic_cast<app::AdInfoHeaderView*>(late->tableView().tableHeaderView().get());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->lblDescription().text(),
            kit::DVLocalization::substitute(env()->text("apps.ownadvert.onlinepastendnotice"),
                                            {*app::Helper::stringFromDate(passed)}));
  driver().snapshot("own-advert-online-date-passed-" + suffix);

  // The delete question, its delete button red; cancelled.
  auto* buttons = buttonsOf(*late);
  ASSERT_TRUE(buttons);
  // The delete question on the late advert, checked for its destructive button and then cancelled,
  // so nothing is sent.
  driver().tap(buttons->btnDelete());
  driver().runUntilIdle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  ASSERT_NO_FATAL_FAILURE(expectDestructiveDelete(*alert));
  driver().snapshot("own-advert-delete-question-" + suffix);
  ASSERT_TRUE(driver().tapAlertButton(0));
  settleAll();
}

// Six instances: three languages on each device.
INSTANTIATE_TEST_SUITE_P(DevicesAndLanguages, OwnAdvertsSnapshots,
                         ::testing::Values(SnapshotCase{"PhoneGerman", false, kit::Language::German, "de"},
                                           SnapshotCase{"PhoneFrench", false, kit::Language::French, "fr"},
                                           SnapshotCase{"PhoneItalian", false, kit::Language::Italian, "it"},
                                           SnapshotCase{"PadGerman", true, kit::Language::German, "de"},
                                           SnapshotCase{"PadFrench", true, kit::Language::French, "fr"},
                                           SnapshotCase{"PadItalian", true, kit::Language::Italian, "it"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
