// The own adverts: the list of the member's adverts and the management of one advert, end to end
// against the stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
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

constexpr const char* kOwnAdvertsPath = "Members/42/Adverts";

class OwnAdverts : public AccountScreenTest {
 protected:
  // The app's three tabs with the member-area menu on the third, selected.
  std::shared_ptr<ui::TabBarController> tabs() {
    menu_ = make<MyKivanoViewController>();
    auto bar = showTabs({.memberArea = menu_});
    bar->setSelectedIndex(2);
    driver().runUntilIdle();
    bar_ = bar;
    return bar;
  }
  ui::NavigationController& stack() { return *menu_->navigationController(); }
  static std::shared_ptr<ui::ViewController> topOf(ui::NavigationController& nav) {
    const auto& all = nav.viewControllers();
    return all.empty() ? nullptr : all.back();
  }
  // Taps "#Meine Inserate" in the menu and waits for the list.
  std::shared_ptr<MyAdvertsViewController> openList() {
    driver().tapRow(menu_->tableView(), {0, 0});
    settleAll();
    return std::dynamic_pointer_cast<MyAdvertsViewController>(topOf(stack()));
  }
  std::shared_ptr<MyAdvertsViewController> openListAsMax() {
    logIn();
    tabs();
    auto list = openList();
    EXPECT_TRUE(list);
    return list;
  }
  std::shared_ptr<AdvertEditingViewController> openAdvert(MyAdvertsViewController& list, int section) {
    driver().tapRow(list.tableView(), {section, 0});
    settleAll();
    return std::dynamic_pointer_cast<AdvertEditingViewController>(topOf(stack()));
  }
  // The shown list's first advert in that state (changed on the record before the management opens).
  std::shared_ptr<AdvertEditingViewController> manageInState(std::int32_t state, int section = 0) {
    auto list = openListAsMax();
    if (!list || !list->adverts() || list->adverts()->size() <= static_cast<size_t>(section)) return nullptr;
    (*list->adverts())[static_cast<size_t>(section)]->setState(state);
    return openAdvert(*list, section);
  }
  static AdvertEditingButtonsCell* buttonsOf(AdvertEditingViewController& screen) {
    return dynamic_cast<AdvertEditingButtonsCell*>(screen.tableView().cellForRow({0, 3}));
  }
  int stateRequests(const std::string& kind) { return static_cast<int>(requestsTo("POST", "advertdetails/" + kind).size()); }

  std::shared_ptr<MyKivanoViewController> menu_;
  std::shared_ptr<ui::TabBarController> bar_;
};

TEST_F(OwnAdverts, LoggedOutTheFirstAppearanceAsksForTheLogInOnceAndSendsNothing) {
  tabs();
  auto list = openList();
  ASSERT_TRUE(list) << "the menu pushes the list through the registry";
  auto* login = dynamic_cast<ui::NavigationController*>(bar_->presentedViewController());
  ASSERT_TRUE(login) << "the router presents the log-in";
  EXPECT_TRUE(dynamic_cast<app::LoginViewController*>(login->viewControllers().front().get()));
  EXPECT_TRUE(requestsTo("GET", kOwnAdvertsPath).empty());

  // Closing the log-in without logging in: the list appears again, empty, and asks no more.
  list->loginViewDidClose();
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_FALSE(list->adverts().has_value());
  EXPECT_EQ(list->tableView().numberOfSections(), 0);
  EXPECT_TRUE(requestsTo("GET", kOwnAdvertsPath).empty());
}

TEST_F(OwnAdverts, AsMaxTheListShowsEveryOwnAdvertFromOneAuthorizedRequest) {
  logIn();
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  const auto requests = requestsTo("GET", kOwnAdvertsPath);
  ASSERT_EQ(requests.size(), 1u);
  const auto authorization = requests.front().header("Authorization");
  ASSERT_TRUE(authorization);
  EXPECT_EQ(authorization->rfind("Basic ", 0), 0u);
  EXPECT_NE(requests.front().query.find("language="), std::string::npos);

  ASSERT_TRUE(list->adverts());
  EXPECT_EQ(list->adverts()->size(), 5u) << "max owns every twelfth of the stand-in's 60 adverts";
  EXPECT_EQ(list->tableView().numberOfSections(), 5);
  for (const auto& advert : *list->adverts()) EXPECT_EQ(advert->userId(), 42);
  EXPECT_EQ(list->tableView().tableFooterView(), nullptr) << "no loading footer after the reply";
  auto* cell = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblTitle().text(), list->adverts()->front()->title().value_or(""));
}

TEST_F(OwnAdverts, TheLoadingFooterShowsOnlyWhileTheFirstReplyIsAwaited) {
  logIn();
  tabs();
  driver().tapRow(menu_->tableView(), {0, 0});
  driver().advance(1);
  auto list = std::dynamic_pointer_cast<MyAdvertsViewController>(topOf(stack()));
  ASSERT_TRUE(list);
  if (!list->adverts()) {
    EXPECT_EQ(list->tableView().tableFooterView(), list->loadingView()) << "before the reply";
  }
  settleAll();
  EXPECT_EQ(list->tableView().tableFooterView(), nullptr);
  EXPECT_EQ(list->tableView().numberOfSections(), 5);
}

TEST_F(OwnAdverts, ALogInWhileTheListShowsRefetchesIt) {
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

struct CellCase {
  const char* name;
  double price;
  std::vector<std::int32_t> products;
  std::int32_t state;
  bool expiring;
  bool pricedShown;
  bool premium;
};

TEST_F(OwnAdverts, TheRowShowsPriceBandDateAndStateBadge) {
  const CellCase cases[] = {
      {"price 0 hidden", 0, {}, 10, true, false, false},
      {"price 0.5 shown", 0.5, {}, 5, true, true, false},
      {"premium", 1200, {19}, 2, true, true, true},
      {"draft without date", 250, {}, 6, false, true, false},
  };
  auto& theme = env()->theme();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Titel ") + c.name);
    advert->setPrice(c.price);
    advert->setProductIds(c.products);
    advert->setState(c.state);
    const auto when = std::chrono::system_clock::now() + std::chrono::hours(24 * 30);
    if (c.expiring) advert->setExpiring(when);
    auto cell = std::make_shared<MyAdvertTableViewCell>(env()->theme());
    cell->construct();
    cell->setData(advert);
    EXPECT_EQ(cell->lblTitle().text(), std::string("Titel ") + c.name);
    EXPECT_EQ(!cell->lblPrice().isHidden(), c.pricedShown);
    if (c.pricedShown) {
      EXPECT_EQ(cell->lblPrice().text(), app::Helper::formattedPrice(c.price));
    }
    EXPECT_EQ(cell->thumbView().image(), ui::ImageStore::shared().named("ListNoImage")) << "no pictures";
    EXPECT_TRUE(cell->thumbnailUrl().empty());
    EXPECT_EQ(!cell->topView().isHidden(), c.premium);
    if (c.premium) {
      EXPECT_EQ(cell->topView().image(), theme.image(0));
    }
    EXPECT_EQ(cell->lblPrice().font(), c.premium ? theme.regularFont14() : theme.lightFont14());
    EXPECT_EQ(cell->lblDate().text(),
              c.expiring ? kit::DVLocalization::substitute(env()->text("#Online bis: %@"), {*app::Helper::stringFromDate(when)})
                         : std::string());
    ui::Button badge(ui::Rect{});
    theme.setupButtonState(&badge, c.state);
    EXPECT_EQ(cell->btnState().title(ui::StateNormal), badge.title(ui::StateNormal));
    EXPECT_EQ(cell->btnState().backgroundColor(), badge.backgroundColor());
  }
}

// The title of an own advert keeps clear of the premium band only when the band shows: without it the
// summary's one line has the card's whole width, so a short title is not cut.
TEST_F(OwnAdverts, TheSummaryTitleTakesTheBandsRoomWhenThereIsNoBand) {
  auto list = openListAsMax();
  ASSERT_TRUE(list && list->adverts());
  int plain = -1;
  for (size_t i = 0; i < list->adverts()->size(); ++i)
    if (!app::AdvertDetailHelper::isPremiumAdvertDetail((*list->adverts())[i]) &&
        !app::AdvertDetailHelper::isPrestigeAdvertDetail((*list->adverts())[i])) {
      plain = static_cast<int>(i);
      break;
    }
  ASSERT_GE(plain, 0) << "max has an advert without a band";
  const std::string title = "Helle Wohnung mit Balkon";
  (*list->adverts())[static_cast<size_t>(plain)]->setTitle(title);
  auto screen = openAdvert(*list, plain);
  ASSERT_TRUE(screen);
  auto* summary = dynamic_cast<app::AdvertEditingTableViewCell*>(screen->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->topView().isHidden());
  const auto& label = summary->lblTitle();
  EXPECT_EQ(label.text(), title);
  EXPECT_EQ(label.frame().maxX(), summary->lblDate().frame().maxX()) << "the whole width of the text column";
  EXPECT_GE(label.frame().width(), ui::TextMeasurer::standard().widthOf(title, label.font()) - 0.5) << "not cut";
  driver().snapshot("own-advert-summary-without-band-phone");

  // A premium advert's title stops where its band begins.
  summary->topView().setHidden(false);
  summary->setNeedsLayout();
  summary->layoutIfNeeded();
  EXPECT_LE(summary->lblTitle().frame().maxX(), summary->topView().frame().minX());
}

struct RowsCase {
  std::int32_t state;
  std::vector<double> heights;
  bool notice;
  const char* pauseTitle;
};

TEST_F(OwnAdverts, TheManagementRowsFollowTheStateAtLoad) {
  const RowsCase cases[] = {
      {6, {81, 96}, false, nullptr},
      {10, {81, 44, 44, 133}, true, "#Pausieren"},
      {5, {81, 44, 44, 133}, false, "#Pausieren"},
      {2, {81, 44, 44, 133}, false, "#Aktivieren"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Inserat"));
    advert->setState(c.state);
    advert->setExpiring(std::chrono::system_clock::now() + std::chrono::hours(24 * 10));
    auto screen = make<AdvertEditingViewController>();
    screen->setAdvertDetail(advert);
    show(screen);
    settleAll();
    auto& table = screen->tableView();
    ASSERT_EQ(table.numberOfRows(0), static_cast<int>(c.heights.size()));
    for (size_t r = 0; r < c.heights.size(); ++r) {
      EXPECT_EQ(table.rectForRow({0, static_cast<int>(r)}).size.height, c.heights[r]) << "row " << r;
    }
    auto* header = dynamic_cast<app::AdInfoHeaderView*>(table.tableHeaderView().get());
    EXPECT_EQ(header != nullptr, c.notice);
    if (header) {
      EXPECT_EQ(header->lblDescription().text(),
                kit::DVLocalization::substitute(env()->text("#Ihr Inserat ist noch bis am %@ online."),
                                                {*app::Helper::stringFromDate(advert->expiring())}));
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
  const Case cases[] = {{kit::Language::German, 0, "0 Ansichten"}, {kit::Language::German, 1, "1 Ansicht"},
                        {kit::Language::French, 0, "0 vue"},       {kit::Language::French, 1, "1 vue"},
                        {kit::Language::French, 332, "332 vues"},  {kit::Language::Italian, 0, "0 visualizzazioni"},
                        {kit::Language::Italian, 1, "1 visualizzazione"}};
  auto& localization = env()->context()->localization();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    localization.setCurrentLanguage(c.language);
    auto advert = VLAdvertDetail::create();
    advert->setTitle(std::string("Inserat"));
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
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_F(OwnAdverts, PausingAnOnlineAdvertDeactivatesItAndTheButtonsFollow) {
  auto screen = manageInState(velmo::VLAdvertStateActive);
  ASSERT_TRUE(screen);
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Pausieren"));
  driver().tap(buttons->btnPause());
  settleAll();
  EXPECT_EQ(stateRequests("deactivate"), 1);
  EXPECT_EQ(stateRequests("activate"), 0);
  EXPECT_EQ(screen->advertDetail()->state(), velmo::VLAdvertStateInactive);
  buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->btnPause().title(ui::StateNormal), env()->text("#Aktivieren"));
  driver().snapshot("own-advert-paused-phone");

  // The next tap reads the state the reply left: it activates again.
  driver().tap(buttons->btnPause());
  settleAll();
  EXPECT_EQ(stateRequests("activate"), 1);
  EXPECT_EQ(screen->advertDetail()->state(), velmo::VLAdvertStateActive);
}

TEST_F(OwnAdverts, ActivatingAnInactiveAdvertSendsTheActivation) {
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
  auto list = openListAsMax();
  ASSERT_TRUE(list);
  const auto before = list->adverts()->size();
  const auto id = list->adverts()->back()->id();
  auto screen = openAdvert(*list, static_cast<int>(before) - 1);
  ASSERT_TRUE(screen);
  driver().tap(buttonsOf(*screen)->btnDelete());
  settleAll();
  const auto requests = requestsTo("DELETE", "advertdetails");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests.front().query.find("advertId=" + std::to_string(id)), std::string::npos);
  EXPECT_NE(requests.front().query.find("language="), std::string::npos);
  EXPECT_EQ(topOf(stack()), list) << "the screen popped";
  ASSERT_TRUE(list->adverts());
  EXPECT_EQ(list->adverts()->size(), before - 1);
  EXPECT_EQ(list->tableView().numberOfSections(), static_cast<int>(before) - 1);
  // Every row still reads an advert of the snapshot: the last row is the new last advert.
  const int last = static_cast<int>(before) - 2;
  list->tableView().scrollRectToVisible(list->tableView().rectForRow({last, 0}), false);
  driver().runUntilIdle();
  auto* cell = dynamic_cast<MyAdvertTableViewCell*>(list->tableView().cellForRow({last, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->advert(), list->adverts()->back());
  EXPECT_EQ(requestsTo("GET", kOwnAdvertsPath).size(), 2u) << "refetched on the way back";
}

struct FailureCase {
  const char* name;
  std::int32_t state;
  const char* method;
  const char* path;
  int button;  // 1 pause or activate, 2 delete
};

class OwnAdvertFailures : public OwnAdverts, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OwnAdvertFailures, AFailedChangeShowsTheErrorAndKeepsScreenAndState) {
  const auto& c = GetParam();
  auto screen = manageInState(c.state);
  ASSERT_TRUE(screen);
  standin().script(c.method, c.path, {.status = 500, .body = "{}"});
  auto* buttons = buttonsOf(*screen);
  ASSERT_TRUE(buttons);
  driver().tap(c.button == 1 ? buttons->btnPause() : buttons->btnDelete());
  settleAll();
  EXPECT_EQ(requestsTo(c.method, c.path).size(), 1u);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.servernotavailable"));
  EXPECT_EQ(topOf(stack()), screen) << "the screen stays";
  EXPECT_EQ(screen->advertDetail()->state(), c.state);
  driver().snapshot(std::string("own-advert-failed-") + c.name);
}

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
    auto screen = openAdvert(*list, 0);
    ASSERT_TRUE(screen);
    weak = screen;
    screen->advertDetail()->asyncDeactivateAdvert();
    stack().popViewController(false);
  }
  settleAll();
  EXPECT_EQ(topOf(stack()), list);
  EXPECT_EQ(requestsTo("POST", "advertdetails/deactivate").size(), 1u);
}

TEST_F(OwnAdverts, EditingHandsTheAdvertToTheInsertionTab) {
  auto screen = manageInState(velmo::VLAdvertStateActive);
  ASSERT_TRUE(screen);
  driver().tap(buttonsOf(*screen)->btnEdit());
  settleAll();
  EXPECT_EQ(env()->state().advertDetail(), screen->advertDetail());
  EXPECT_EQ(bar_->selectedIndex(), 1u);
}

TEST_F(OwnAdverts, FinishingADraftHandsItToTheInsertionTab) {
  auto screen = manageInState(velmo::VLAdvertStateDraft);
  ASSERT_TRUE(screen);
  auto* draft = dynamic_cast<app::DraftButtonsCell*>(screen->tableView().cellForRow({0, 1}));
  ASSERT_TRUE(draft);
  driver().tap(draft->btnFinish());
  settleAll();
  EXPECT_EQ(env()->state().advertDetail(), screen->advertDetail());
  EXPECT_EQ(bar_->selectedIndex(), 1u);
}

// Snapshots for a person: the list with all four states and a missing thumbnail, the management of a
// draft and of an online advert, on the phone and the tablet.
class OwnAdvertsSnapshots : public OwnAdverts, public ::testing::WithParamInterface<bool> {};

TEST_P(OwnAdvertsSnapshots, ListAndManagement) {
  const bool pad = GetParam();
  if (pad) {
    useDevice(ui::Device::pad());
  }
  const std::string device = pad ? "pad" : "phone";
  auto list = openListAsMax();
  ASSERT_TRUE(list);
  ASSERT_GE(list->adverts()->size(), 4u);
  const std::int32_t states[] = {10, 5, 2, 6};
  for (size_t i = 0; i < 4; ++i) (*list->adverts())[i]->setState(states[i]);
  (*list->adverts())[1]->setPictures({});
  (*list->adverts())[1]->setThumbnail(std::nullopt);
  list->tableView().reloadData();
  settleAll();
  driver().snapshot("own-adverts-list-" + device);

  auto online = openAdvert(*list, 0);
  ASSERT_TRUE(online);
  driver().snapshot("own-advert-online-" + device);
  stack().popViewController(false);
  settleAll();
  (*list->adverts())[3]->setState(6);
  auto draft = openAdvert(*list, 3);
  ASSERT_TRUE(draft);
  ASSERT_EQ(draft->layout().size(), 2u);
  driver().snapshot("own-advert-draft-" + device);
}

INSTANTIATE_TEST_SUITE_P(Devices, OwnAdvertsSnapshots, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pad" : "Phone"; });

}  // namespace
