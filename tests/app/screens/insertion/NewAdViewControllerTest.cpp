/*
 * Tests the new-advert form screen in two groups. The parameterised Gate suite logs in (or not)
 * with optional scripted roles, shows the form in a tab on phone and tablet, and checks that
 * either the rows with their bar buttons appear or a notice of the given variant replaces them.
 * The NewAdForm fixture then drives a logged-in form through its row layout, picker taps, typing,
 * cancel, tablet layout and advert hand-over. Tests that change the category, price type or
 * handed-over advert call reappear before reading rows, so their checks run on the form as it
 * looks after it shows again.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/FreeTextCell.h"
#include "app/screens/insertion/InsertionDescriptionCell.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/InsertionView.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/FromToSelectionViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::NewAdViewController;
using screentest::LoginRouter;
using insertiontest::InsertionScreenTest;
using ::testing::ElementsAre;
using Variant = app::InsertionView::Variant;

// ---- the gate ----

struct GateCase {
  // Used in the generated test name and in the snapshot name.
  const char* name;
  const char* username;  // null: nobody logs in
  const char* password;
  // Put into the "Roles" field of the scripted profile for the members request.
  const char* roles;     // non-null: the log-in answers with these roles
  Variant variant;       // Variant::None: the form shows
  // Text key whose text must be the notice's first text; only read when variant is not None.
  const char* firstText;
  const char* buttonKey;  // non-null: the notice's filled button is titled with this key's text
};

// Each case runs twice: the bool picks the tablet (true) or the phone (false).
class Gate : public InsertionScreenTest, public ::testing::WithParamInterface<std::tuple<GateCase, bool>> {};

TEST_P(Gate, OnlyAnSmsValidatedMemberSeesTheRowsAnybodyElseTheNoticeOfWhatIsMissing) {
  // The device is switched before the form is made, so the layout checks and the snapshot use that
  // device's size.
  const auto& [c, pad] = GetParam();
  if (pad) useDevice(ui::Device::pad());
  // Scripted before logIn so the members request the log-in makes gets this profile; cases without
  // roles leave that answer unscripted.
  if (c.roles) {
    const nlohmann::json profile = {{"Id", 42}, {"Language", "de"}, {"LastLogin", "2026-12-13T09:00:00"},
                                    {"Roles", c.roles}};
    standin().script("GET", "members", {.body = profile.dump()});
  }
  if (c.username) logIn(c.username, c.password);
  auto form = make<NewAdViewController>();
  tabs(form);
  auto& table = form->tableView();
  const auto& items = form->navigationItem();
  // Form branch: rows, both bar buttons with Publish on the right, the footer, and a header that
  // is not the notice.
  if (c.variant == Variant::None) {
    EXPECT_GT(table.numberOfSections(), 0);
    EXPECT_NE(items.leftBarButtonItem(), nullptr);
    ASSERT_NE(items.rightBarButtonItem(), nullptr);
    EXPECT_EQ(items.rightBarButtonItem()->title(), env()->text("#Publish"));
    EXPECT_EQ(table.tableFooterView(), form->footerView());
    EXPECT_NE(table.tableHeaderView(), form->insertionView());
  } else {
    EXPECT_EQ(table.numberOfSections(), 0);
    EXPECT_EQ(items.leftBarButtonItem(), nullptr);
    EXPECT_EQ(items.rightBarButtonItem(), nullptr);
    EXPECT_EQ(table.tableFooterView(), nullptr);
    ASSERT_NE(form->insertionView(), nullptr);
    EXPECT_EQ(table.tableHeaderView(), form->insertionView());
    EXPECT_EQ(form->insertionView()->variant(), c.variant);
    ASSERT_FALSE(form->insertionView()->texts().empty());
    EXPECT_EQ(form->insertionView()->texts().front(), env()->text(c.firstText));
    // Every text lies inside the notice and below the one before (they wrap at the width less 46).
    double bottom = 0;
    for (auto* label : ui::testing::Driver::findAll<ui::Label>(*form->insertionView())) {
      EXPECT_GE(label->frame().origin.y, bottom) << label->text();
      // The 0.5 allows for rounding of the label frames.
      EXPECT_LE(label->frame().size.width, form->insertionView()->bounds().size.width - 46 + 0.5);
      bottom = label->frame().origin.y + label->frame().size.height;
    }
    // Only the no-login and SMS cases name a button to look for.
    if (c.buttonKey) {
      const auto title = env()->text(c.buttonKey);
      EXPECT_NE(ui::testing::Driver::find<ui::Button>(
                    *form->insertionView(), [&](ui::Button& b) { return b.currentTitle() == title; }),
                nullptr)
          << title;
    }
    // The promotion button of a published advert has no place in the notice.
    EXPECT_EQ(ui::testing::Driver::find<ui::Button>(*form->insertionView(), [&](ui::Button& b) {
                return b.currentTitle() == env()->text("#Web offnen & Promoten");
              }),
              nullptr);
  }
  // For example "insertion-gate-sms-tablet".
  driver().snapshot(std::string("insertion-gate-") + c.name + (pad ? "-tablet" : "-phone"));
}

// Four cases: no log-in gives NoLogin; a log-in without scripted roles gives NoConfirmEmail; a
// log-in whose profile has the roles "member" gives NoVerifySMS; the last case logs in and must
// see the rows.
const GateCase kGateCases[] = {
    {"visitor", nullptr, nullptr, nullptr, Variant::NoLogin, "#Registration erforderlich", "#Registration starten"},
    {"alice", "alice", "s3cret", nullptr, Variant::NoConfirmEmail, "#E-Mail Account bestatigen", nullptr},
    {"sms", "max", "max-secret", "member", Variant::NoVerifySMS, "#SMS Verifizierung erforderlich",
     "#SMS Verifikation starten"},
    {"max", "max", "max-secret", nullptr, Variant::None, "", nullptr},
};

// Combine crosses the four cases with both devices, eight runs in all, named like "sms_tablet".
INSTANTIATE_TEST_SUITE_P(Members, Gate, ::testing::Combine(::testing::ValuesIn(kGateCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_tablet" : "_phone");
                         });

// Fixture for a form shown in a tab; most tests log in first so that the rows show instead of the
// notice.
class NewAdForm : public InsertionScreenTest {
 protected:
  // When out is given it receives the tab bar, so a test can switch tabs or read what the bar
  // presents.
  std::shared_ptr<NewAdViewController> showForm(std::shared_ptr<ui::TabBarController>* out = nullptr) {
    auto form = make<NewAdViewController>();
    auto bar = tabs(form);
    if (out) *out = bar;
    return form;
  }
  // Logs in the account the last gate case shows the rows for, then shows the form.
  std::shared_ptr<NewAdViewController> showFormForMax() {
    logIn("max", "max-secret");
    return showForm();
  }
  // The form shows again, as when a picker closes.
  void reappear(NewAdViewController& form) {
    // Needs the form to sit inside a navigation controller, as tabs provides. The push and the pop
    // are unanimated, and settle runs after each so that the form's disappear and appear handling
    // both take place.
    auto* nav = form.navigationController();
    nav->pushViewController(make<accounttest::AskingScreen>(), false);
    settle();
    nav->popViewController(false);
    settle();
  }
  static std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute(int id) {
    return velmo::VLCategoryAttribute::getById(id);
  }
  // First reverses the entry the form's search currently holds for the price-type row (the call
  // with true), then applies entryId (the call with false), so a later pick replaces an earlier
  // one rather than adding to it.
  void choosePriceType(NewAdViewController& form, int entryId) {
    auto row = categoryAttribute(NewAdViewController::kPriceTypeCategoryAttributeId);
    auto search = form.searchParameters();
    if (auto held = app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(row, search))
      app::SearchHelper::categoryAttribute(row, held, search, true);
    app::SearchHelper::categoryAttribute(row, velmo::VLAttributeEntry::getById(entryId), search, false);
  }
  // Writes the price as the first member of the price attribute's numeric range in the form's own
  // search parameters; the other two members stay 0 and false.
  void storePrice(NewAdViewController& form, double price) {
    auto attribute = form.categoryAttributePrice()->attribute();
    form.searchParameters()->attributeFilter()->numericRange(attribute->numericRange(), {price, 0, false});
  }
  // Walks the form's layout section by section and compares each pair's automation title with the
  // identifier, returning the first match. It reads the model, not the cells, so rows scrolled out
  // of view are found too.
  static std::optional<ui::IndexPath> indexPathOf(const NewAdViewController& form, const std::string& identifier) {
    for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        if (form.titleForAutomation(form.pairAtIndexPath(path)->type(), path) == identifier) return path;
      }
    return std::nullopt;
  }
  // Searches only the cells the table view currently holds, so a row outside the visible area can
  // give null; callers scroll it in first.
  ui::TableViewCell* cellWithIdentifier(NewAdViewController& form, const std::string& identifier) {
    return ui::testing::Driver::find<ui::TableViewCell>(form.tableView(), [&](ui::TableViewCell& cell) {
      return cell.accessibilityIdentifier() == identifier;
    });
  }
};

// With the log-in-before flag saved, the first appearance asks the router once, naming the form as
// requester and screen 0. Showing the form again inside its own tab does not ask again, but coming
// back from another tab does.
TEST_F(NewAdForm, LoginBeforeOpensTheLogInByItselfOncePerEntryIntoTheTab) {
  app::Helper::saveObject(true, NewAdViewController::kLoginBeforeKey);
  logIn("alice", "s3cret");
  auto router = holdAccountRequests();
  std::shared_ptr<ui::TabBarController> bar;
  auto form = showForm(&bar);
  EXPECT_EQ(router->calls, 1) << "first appearance";
  EXPECT_EQ(router->lastRequester.lock(), form);
  EXPECT_EQ(router->lastFromScreen, 0);

  reappear(*form);
  EXPECT_EQ(router->calls, 1) << "covered by a screen of its own tab, then shown again";

  // The form sits at tab index 1, so selecting 0 and then 1 leaves its tab and enters it again.
  bar->setSelectedIndex(0);
  settle();
  bar->setSelectedIndex(1);
  settle();
  EXPECT_EQ(router->calls, 2) << "back from another tab";
}

TEST_F(NewAdForm, WithoutAnEarlierLogInNothingOpensByItself) {
  logIn("alice", "s3cret");
  // Saving nullptr clears the flag after the log-in, so nothing must be asked for.
  app::Helper::saveObject(nullptr, NewAdViewController::kLoginBeforeKey);
  auto router = holdAccountRequests();
  showForm();
  EXPECT_EQ(router->calls, 0);
}

// With nobody logged in the notice is the NoLogin one with two buttons: the first (register) must
// not reach the router, the second (log in) must reach it exactly once.
TEST_F(NewAdForm, TheNoticesLogInLinkAsksTheRouterAndTheOtherButtonsDoNothing) {
  auto router = holdAccountRequests();
  auto form = showForm();
  const auto& buttons = form->insertionView()->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  driver().tap(*buttons[0]);
  EXPECT_EQ(router->calls, 0) << "register";
  driver().tap(*buttons[1]);
  EXPECT_EQ(router->calls, 1) << "log in";
}

// Two extra appearances must not add buttons; counting both the buttons list and the button views
// in the notice catches leftover views as well as a grown list.
TEST_F(NewAdForm, TheNoticeMakesItsButtonsOncePerVariant) {
  auto form = showForm();
  reappear(*form);
  reappear(*form);
  EXPECT_EQ(form->insertionView()->buttons().size(), 2u);
  EXPECT_EQ(ui::testing::Driver::findAll<ui::Button>(*form->insertionView()).size(), 2u);
}

// loginViewDidLogin is called directly after logIn, as the log-in screen would, and the form must
// then gain its rows and footer.
TEST_F(NewAdForm, AfterALogInFromTheNoticeTheFormRebuildsWithItsRows) {
  auto form = showForm();
  ASSERT_EQ(form->tableView().numberOfSections(), 0);
  logIn("max", "max-secret");
  form->loginViewDidLogin();
  settle();
  EXPECT_GT(form->tableView().numberOfSections(), 0);
  EXPECT_EQ(form->tableView().tableFooterView(), form->footerView());
}

// ---- the rows ----

TEST_F(NewAdForm, AnEmptyFormHasItsSevenRowsInOrder) {
  // Order of the row types on a fresh form for a logged-in member; the price row's title is not
  // checked.
  auto form = showFormForMax();
  using namespace app;
  EXPECT_THAT(typesOf(*form),
              ElementsAre(InsertionRowTypeTitle, InsertionRowTypeDescription, InsertionRowTypeInsertionType,
                          InsertionRowTypeCategory, InsertionRowTypePriceType, InsertionRowTypePrice,
                          InsertionRowTypeAddress));
  const auto rows = rowsOf(*form);
  EXPECT_EQ(rows[0].title, env()->text("#Title hinzufugen"));
  EXPECT_EQ(rows[1].title, env()->text("#Beschhreibung"));
  EXPECT_EQ(rows[2].title, "Inseratetyp");
  EXPECT_EQ(rows[3].title, text("apps.category"));
  // With no category chosen the category row shows a single space as its value.
  EXPECT_EQ(rows[3].value, " ");
  EXPECT_EQ(rows[4].title, "Preisart");
  EXPECT_EQ(rows[6].title, env()->text("#Standort des Angebotes"));
  // The picture strip above pushes the last rows below the fold: each is looked for once scrolled in.
  const std::vector<const char*> ids = {"title", "description", "adtype", "category_0", "pricetype", "price", "address"};
  std::size_t k = 0;
  auto& table = form->tableView();
  for (int section = 0; section < table.numberOfSections(); ++section)
    for (int row = 0; row < table.numberOfRows(section) && k < ids.size(); ++row, ++k) {
      table.scrollToRow(ui::IndexPath::forRow(row, section), ui::TableViewScrollPosition::None, false);
      settle();
      EXPECT_NE(cellWithIdentifier(*form, ids[k]), nullptr) << ids[k];
    }
  // Every identifier was visited, so the table had at least seven rows.
  EXPECT_EQ(k, ids.size());
  // Back to the top so the snapshot shows the start of the form.
  table.setContentOffset({0, 0});
  settle();
  driver().snapshot("insertion-form-empty-phone");
}

struct LayoutCase {
  const char* name;
  int categoryId;
  // A value that starts with "apps." is a text key and is translated before comparing; any other
  // value is compared as written.
  std::vector<std::pair<std::string, std::string>> categoryRows;  // title key, value
  std::vector<std::string> attributeIds;                           // the attribute rows' identifiers
};

class Layout : public NewAdForm, public ::testing::WithParamInterface<LayoutCase> {};

// Picks the case's category, shows the form again, and compares the category rows as (title,
// value) pairs in order, then the ids of populateAttributes in order with the attribute row count.
TEST_P(Layout, TheCategoryBringsItsChainAndItsFurtherAttributes) {
  const auto& c = GetParam();
  auto form = showFormForMax();
  form->selectedCategory(velmo::VLCategory::getById(c.categoryId));
  reappear(*form);
  std::vector<std::pair<std::string, std::string>> chain;
  for (const auto& row : rowsOf(*form))
    if (row.type == app::InsertionRowTypeCategory) chain.push_back({row.title, row.value});
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& [key, value] : c.categoryRows)
    expected.push_back({text(key), value.rfind("apps.", 0) == 0 ? text(value) : value});
  EXPECT_EQ(chain, expected);
  std::vector<std::string> attributes;
  for (const auto& attribute : form->populateAttributes()) attributes.push_back(std::to_string(attribute->attributeId()));
  EXPECT_EQ(attributes, c.attributeIds);
  EXPECT_EQ(countOf(*form, app::InsertionRowTypeTitle), 1) << "the title row shows in every category";
  EXPECT_EQ(countOf(*form, app::InsertionRowTypeAttribute), static_cast<int>(c.attributeIds.size()));
}

// A leaf category gives three chain rows; category 410 has children, so its last level shows the
// "all" text; category 113 gives two chain rows and seven attributes.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Layout,
    ::testing::Values(
        LayoutCase{"leaf",
                   4101,
                   {{"apps.category", "Immobilien"}, {"apps.subcategory", "Mieten"}, {"apps.subcategory", "Wohnungen"}},
                   {"28", "29", "37"}},
        LayoutCase{"withChildren",
                   410,
                   {{"apps.category", "Immobilien"}, {"apps.subcategory", "Mieten"}, {"apps.subcategory", "apps.all"}},
                   {"28", "29", "36", "37"}},
        LayoutCase{"passengerCars113",
                   113,
                   {{"apps.category", "Autos"}, {"apps.subcategory", "Personenwagen"}},
                   {"30", "31", "4", "35", "32", "33", "34"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stores 1234567 first. Entry 15219 keeps the price row and the advert's price; entries 15220 and
// 15221 each remove the row and read the price as 0; entry 15222 brings the row back, and the
// stored amount returns with it.
TEST_F(NewAdForm, APriceTypeWithoutAmountTakesThePriceRowAwayAndAnAmountTypeBringsItBackWithItsValue) {
  auto form = showFormForMax();
  storePrice(*form, 1234567);
  choosePriceType(*form, 15219);
  reappear(*form);
  EXPECT_EQ(countOf(*form, app::InsertionRowTypePrice), 1);
  EXPECT_DOUBLE_EQ(form->advert()->price(), 1234567);

  for (int noPrice : {15220, 15221}) {
    choosePriceType(*form, noPrice);
    reappear(*form);
    EXPECT_EQ(countOf(*form, app::InsertionRowTypePrice), 0) << noPrice;
    EXPECT_DOUBLE_EQ(form->advert()->price(), 0) << noPrice;
  }

  choosePriceType(*form, 15222);
  reappear(*form);
  ASSERT_EQ(countOf(*form, app::InsertionRowTypePrice), 1);
  for (const auto& row : rowsOf(*form))
    if (row.type == app::InsertionRowTypePrice) {
      // Expected: "CHF 1’234’567.-", the digits grouped in threes by U+2019 and ending in ".-".
      EXPECT_EQ(row.value, "CHF 1\u2019234\u2019567.-") << "in full, as prices show everywhere in the app";
    }
  EXPECT_DOUBLE_EQ(form->advert()->price(), 1234567) << "no single-precision round trip";
}

// ---- taps ----

// What a screen opened for a row shows: its kind, the row it edits, the category level it lists, and
// whether it writes into the form's row 16.
struct OpenedPicker {
  std::string screen;
  std::shared_ptr<velmo::VLCategoryAttribute> row;
  std::shared_ptr<velmo::VLCategory> parent;
  std::shared_ptr<velmo::VLSearchParameters> search;
};

// The casts run in a fixed order and the first that matches wins. Only the entries and range
// pickers report search parameters; only the category browser reports a parent.
OpenedPicker openedPicker(ui::ViewController* top) {
  if (auto* entries = dynamic_cast<app::AttributeEntriesViewController*>(top))
    return {"AttributeEntriesViewController", entries->categoryAttribute(), nullptr,
            entries->searchParameters};
  if (auto* range = dynamic_cast<app::FromToSelectionViewController*>(top)) {
    // The range picker must be editable and must open on its from side.
    EXPECT_TRUE(range->isAnyEnabled());
    EXPECT_TRUE(range->isFrom());
    return {"FromToSelectionViewController", range->categoryAttribute(), nullptr, range->searchParameters};
  }
  if (auto* number = dynamic_cast<app::NewAdFreeTextViewCtronller*>(top))
    return {"NewAdFreeTextViewCtronller", number->categoryAttribute(), nullptr, nullptr};
  if (auto* input = dynamic_cast<app::AttributeInputViewController*>(top))
    return {"AttributeInputViewController", input->categoryAttribute(), nullptr, nullptr};
  if (auto* browser = dynamic_cast<app::CategoriesViewController*>(top)) {
    // The category browser must open with drill-down off and marked as opened from the new-ad
    // form.
    EXPECT_TRUE(browser->drillDownDisabled);
    EXPECT_TRUE(browser->fromNewAd);
    return {"CategoriesViewController", nullptr, browser->category, nullptr};
  }
  return {top ? typeid(*top).name() : "<none>", nullptr, nullptr, nullptr};
}

// With category 410 every row is tapped in turn; each must push exactly one picker of the listed
// kind, bound to the right row and category level, and the address row must present its form
// modally.
TEST_F(NewAdForm, EachRowOpensItsPickerWithWhatItEdits) {
  logIn("max", "max-secret");
  std::shared_ptr<ui::TabBarController> bar;
  auto form = showForm(&bar);
  form->selectedCategory(velmo::VLCategory::getById(410));
  reappear(*form);
  struct Expect {
    std::string identifier;  // the row's accessibility identifier
    std::string screen;
    int categoryAttributeOrAttribute;  // category attribute id for 3012/5618, attribute id otherwise; 0 none
    int parentCategory;                // 0: none
  };
  // Each category level lists the children of the level above: category_0 lists the top level with
  // no parent, category_1 lists under 16, category_2 under 410.
  const Expect table[] = {
      {"adtype", "AttributeEntriesViewController", 3012, 0},
      {"pricetype", "AttributeEntriesViewController", 5618, 0},
      {"price", "NewAdFreeTextViewCtronller", 1, 0},
      {"category_0", "CategoriesViewController", 0, 0},
      {"category_1", "CategoriesViewController", 0, 16},
      {"category_2", "CategoriesViewController", 0, 410},
      {"28", "FromToSelectionViewController", 28, 0},
      {"29", "NewAdFreeTextViewCtronller", 29, 0},
      {"36", "AttributeInputViewController", 36, 0},
  };
  auto* stack = form->navigationController();
  for (const auto& e : table) {
    const auto indexPath = indexPathOf(*form, e.identifier);
    ASSERT_TRUE(indexPath.has_value()) << e.identifier;
    ASSERT_TRUE(driver().tapRow(form->tableView(), *indexPath)) << e.identifier;
    // advance lets timed work from the tap run before settle.
    driver().advance(1);
    settle();
    // Exactly the form plus the one picker.
    ASSERT_EQ(stack->viewControllers().size(), 2u) << e.identifier << ": one screen pushed";
    const auto shown = openedPicker(stack->topViewController());
    EXPECT_EQ(shown.screen, e.screen) << e.identifier;
    // The two fixed rows are matched by category attribute id; every other row is matched by its
    // attribute id.
    if (e.categoryAttributeOrAttribute == 3012 || e.categoryAttributeOrAttribute == 5618) {
      ASSERT_NE(shown.row, nullptr) << e.identifier;
      EXPECT_EQ(shown.row->id(), e.categoryAttributeOrAttribute) << e.identifier;
    } else if (e.categoryAttributeOrAttribute != 0) {
      ASSERT_NE(shown.row, nullptr) << e.identifier;
      EXPECT_EQ(shown.row->attributeId(), e.categoryAttributeOrAttribute) << e.identifier;
    }
    EXPECT_EQ(shown.parent ? shown.parent->id() : 0, e.parentCategory) << e.identifier;
    if (shown.search) {
      // Pointer equality: the picker must hold the form's own search parameters object.
      EXPECT_EQ(shown.search, form->searchParameters()) << e.identifier << " edits row 16";
    }
    // Back to the form before the next row, so every tap starts from the same stack.
    stack->popToRootViewController(false);
    settle();
  }
  // The location row presents the address form over the tab bar.
  const auto address = indexPathOf(*form, "address");
  ASSERT_TRUE(address.has_value());
  ASSERT_TRUE(driver().tapRow(form->tableView(), *address));
  driver().advance(1);
  settle();
  // The address form is presented from the tab bar inside a navigation controller, not pushed onto
  // the form's stack.
  auto* presented = dynamic_cast<ui::NavigationController*>(bar->presentedViewController());
  ASSERT_NE(presented, nullptr);
  EXPECT_NE(dynamic_cast<app::AddressViewController*>(presented->topViewController()), nullptr);
}

// Category 4101 has attribute 37. Flipping its switch must select it in the form's search
// parameters and leave the member's current search unchanged.
TEST_F(NewAdForm, TheYesNoSwitchWritesIntoTheInsertionSearchNotTheUsersSearch) {
  auto form = showFormForMax();
  form->selectedCategory(velmo::VLCategory::getById(4101));
  reappear(*form);
  const auto balconyRow = indexPathOf(*form, "37");
  ASSERT_TRUE(balconyRow.has_value());
  // Scrolled to the middle so the cell exists before it is looked up.
  form->tableView().scrollToRow(*balconyRow, ui::TableViewScrollPosition::Middle, false);
  settle();
  auto* cell = cellWithIdentifier(*form, "37");
  ASSERT_NE(cell, nullptr);
  auto* toggle = ui::testing::Driver::find<ui::Switch>(*cell);
  ASSERT_NE(toggle, nullptr);
  driver().tap(*toggle);
  settle();
  auto balcony = app::CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(37),
                                                                              form->populateAttributes());
  EXPECT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(balcony, form->searchParameters()));
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(balcony, app::SearchHelper::currentSearch()));
  driver().snapshot("insertion-form-category-phone");
}

// ---- typing ----

TEST_F(NewAdForm, TitleAndDescriptionGoIntoTheAdvertAsTypedAndARefusedTitleTurnsRed) {
  auto form = showFormForMax();
  auto* title = dynamic_cast<app::FreeTextCell*>(cellWithIdentifier(*form, "title"));
  auto* description = dynamic_cast<app::InsertionDescriptionCell*>(cellWithIdentifier(*form, "description"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(title->txtValue().placeholder(), env()->text("#Title hinzufugen"));

  driver().tap(title->txtValue());
  driver().type(title->txtValue(), "Velo");
  // The advert's title follows each change, before return is pressed.
  EXPECT_EQ(form->advert()->title().value_or(""), "Velo") << "on every change";
  driver().pressReturn(title->txtValue());
  settle();
  // Four letters are refused on return and the text turns red.
  EXPECT_EQ(title->txtValue().textColor(), env()->theme().redColor()) << "too short: refused";

  driver().tap(title->txtValue());
  // Tapping into the field again restores the normal text colour before any new text is typed.
  EXPECT_EQ(title->txtValue().textColor(), env()->theme().mainTextColor()) << "editing begins again";
  // Typing appends to the text already in the field.
  driver().type(title->txtValue(), " Helvetia fast neu");
  driver().pressReturn(title->txtValue());
  settle();
  EXPECT_EQ(form->advert()->title().value_or(""), "Velo Helvetia fast neu");
  EXPECT_EQ(title->txtValue().textColor(), env()->theme().mainTextColor());

  driver().tap(description->txtValue());
  driver().type(description->txtValue(), "Kaum gefahren, mit Licht und Schloss.");
  EXPECT_EQ(form->advert()->description().value_or(""), "Kaum gefahren, mit Licht und Schloss.");

  // A reload keeps what was typed.
  form->tableView().reloadData();
  settle();
  title = dynamic_cast<app::FreeTextCell*>(cellWithIdentifier(*form, "title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->txtValue().text(), "Velo Helvetia fast neu");
  driver().snapshot("insertion-form-filled-phone");
}

// After the title, category 4101 and a price are set, the left bar button must at once clear the
// title, go back to a single category row with category id 0, and empty the price row.
TEST_F(NewAdForm, CancelEmptiesTheFormAtOnce) {
  auto form = showFormForMax();
  form->advertManager()->setTitle("Velo Helvetia fast neu");
  form->selectedCategory(velmo::VLCategory::getById(4101));
  storePrice(*form, 250);
  reappear(*form);
  ASSERT_EQ(rowsOf(*form)[0].value, "Velo Helvetia fast neu");
  form->navigationItem().leftBarButtonItem()->trigger();
  settle();
  const auto rows = rowsOf(*form);
  EXPECT_EQ(rows[0].value, "");
  EXPECT_EQ(countOf(*form, app::InsertionRowTypeCategory), 1);
  EXPECT_EQ(form->searchParameters()->categoryId(), 0);
  for (const auto& row : rows)
    if (row.type == app::InsertionRowTypePrice) {
      EXPECT_EQ(row.value, "");
    }
}

// The filled form in the tablet's column: its rows show their values whole, inside the window.
TEST_F(NewAdForm, TheFormLooksRightOnTheTablet) {
  useDevice(ui::Device::pad());
  auto form = showFormForMax();
  form->advertManager()->setTitle("Velo Helvetia fast neu");
  form->selectedCategory(velmo::VLCategory::getById(4101));
  storePrice(*form, 1234567);
  reappear(*form);
  driver().snapshot("insertion-form-filled-tablet");

  const ui::Rect window = this->window().rootView().bounds();
  // Converting to nullptr gives the table's frame in window coordinates.
  const ui::Rect table = form->tableView().convertRect(form->tableView().bounds(), nullptr);
  EXPECT_GE(table.minX(), window.minX());
  EXPECT_LE(table.maxX(), window.maxX());
  EXPECT_LE(table.width(), 320) << "the tablet's column";
  auto* title = dynamic_cast<app::FreeTextCell*>(cellWithIdentifier(*form, "title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->txtValue().text(), "Velo Helvetia fast neu");
  EXPECT_EQ(countOf(*form, app::InsertionRowTypeCategory), 3) << "the category's path, one row each";
  std::vector<std::string> texts;
  // showing lists the texts of the views on screen; dump prints the whole tree when a check fails.
  for (const auto& entry : ui::testing::ViewTree::showing(this->window())) texts.push_back(entry.text);
  for (const char* category : {"Immobilien", "Mieten", "Wohnungen"})
    EXPECT_THAT(texts, ::testing::Contains(category)) << ui::testing::ViewTree::dump(this->window());
  // Substring match because the price row adds the currency and ending around the grouped digits.
  EXPECT_THAT(texts, ::testing::Contains(::testing::HasSubstr(app::Helper::formattedInt(1234567))))
      << ui::testing::ViewTree::dump(this->window());
  EXPECT_THAT(layoutFaults(), ::testing::IsEmpty()) << ui::testing::ViewTree::dump(this->window());
}

// ---- hand-over ----

TEST_F(NewAdForm, AHandedOverAdvertIsTakenOverOnceAndAFailedFetchKeepsTheForm) {
  // A handed-over advert that is not fully loaded is taken from the shared state at appearance and
  // fetched once. The fetch fails, yet its title and category stay in the form, and a title typed
  // afterwards survives the next appearance without a second fetch.
  auto form = showFormForMax();
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(777001);
  advert->setTitle(std::string("Wohnung mit Balkon am See"));
  advert->setCategoryId(4101);
  advert->setIsFullyPopulated(false);
  // Status 500 with an empty JSON object makes the detail fetch fail.
  standin().script("GET", "advertdetails/777001", {.status = 500, .body = "{}"});
  env()->state().setAdvertDetail(advert);
  reappear(*form);
  // The form clears the shared advert when it takes it over, so a later appearance has nothing to
  // take.
  EXPECT_EQ(env()->state().advertDetail(), nullptr) << "taken over at once";
  EXPECT_EQ(requestsTo("GET", "advertdetails/777001").size(), 1u);
  auto rows = rowsOf(*form);
  EXPECT_EQ(rows[0].value, "Wohnung mit Balkon am See");
  EXPECT_EQ(form->searchParameters()->categoryId(), 4101);
  EXPECT_EQ(countOf(*form, app::InsertionRowTypeCategory), 3);

  // Typed after the failed fetch: a second appearance keeps it.
  form->advertManager()->setTitle("Wohnung mit Balkon und Seesicht");
  reappear(*form);
  EXPECT_EQ(rowsOf(*form)[0].value, "Wohnung mit Balkon und Seesicht");
  // Still one request: the second appearance found no advert to take over.
  EXPECT_EQ(requestsTo("GET", "advertdetails/777001").size(), 1u);
}

// An advert from the logged-in member's own list, marked as not fully loaded, is fetched once on
// appearance, and the form keeps the same object with its values refreshed.
TEST_F(NewAdForm, AnOwnAdvertNotFullyLoadedIsFetchedAndItsValuesRefreshInPlace) {
  auto form = showFormForMax();
  auto list = context()->advertDetailLoggedMemberList();
  list->asyncGetAdvertDetails();
  settle();
  const auto own = list->adverts();
  // Depends on the scripted server data holding adverts for this account.
  ASSERT_FALSE(own.empty()) << "max has adverts on the stand-in";
  auto advert = own.front();
  advert->setIsFullyPopulated(false);
  const auto title = advert->title().value_or("");
  env()->state().setAdvertDetail(advert);
  reappear(*form);
  EXPECT_EQ(env()->state().advertDetail(), nullptr);
  EXPECT_EQ(requestsTo("GET", "advertdetails/" + std::to_string(advert->id())).size(), 1u);
  // Pointer equality: the fetch must update the handed-over object rather than replace it.
  EXPECT_EQ(form->advert(), advert) << "the same advert, refreshed in place";
  EXPECT_EQ(rowsOf(*form)[0].value, title);
  EXPECT_EQ(form->searchParameters()->categoryId(), advert->categoryId());
  // Only at least one, since the length of the chain depends on the advert's category.
  EXPECT_GE(countOf(*form, app::InsertionRowTypeCategory), 1);
  driver().snapshot("insertion-form-handed-over-phone");
}

}  // namespace
