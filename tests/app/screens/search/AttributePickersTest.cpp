/*
 * Drives the search screens' attribute pickers through a screen-test harness and checks both what
 * they show and what they write into search parameters. The pickers covered are entry lists,
 * from/to bound lists, typed ranges, free text, the advert number and a checkmark cell. Each
 * picker is either pushed over a plain screen, as the search form pushes it, or opened by tapping
 * a row of a real search form or of the tablet refine popup. The fixture helpers build
 * category-attribute rows and read AND/OR entry lists and ranges back out of a search's attribute
 * filter. They also tell whether a picker popped back to the plain screen. Case-table tests clear
 * the shared default filter before each case, so one case's taps never leak into the next.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/routes/Routes.h"
#include "app/screens/Screens.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/AttributeInputViewDelegate.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/FromToSelectionViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/screens/search/VLAttributeEntriesCell.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/Menu.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/support/screen/ScreenTest.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
using SearchPtr = std::shared_ptr<velmo::VLSearchParameters>;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// Delegate that keeps every advert number and every refused text, in call order, so a test can
// check both how often it was called and with which text.
class RecordingInputDelegate : public app::AttributeInputViewDelegate {
 public:
  // Appends without dropping duplicates, so a number handed on at Done and again as the screen
  // goes shows up twice.
  void advertNumberChanged(const std::string& advertNumber) override { numbers.push_back(advertNumber); }
  void advertNumberRefused(const std::string& text) override { refused.push_back(text); }
  std::vector<std::string> numbers;
  std::vector<std::string> refused;
};

// Shared fixture state is base_ and rangeStack_. Each showBase or rangeScreen call overwrites
// them, so popped() always compares against the most recently shown plain screen.
class AttributePickersTest : public screentest::ScreenTest {
 protected:
  void usePad() {
    // Must run before anything is shown, so the screens are laid out for the tablet from the
    // start.
    useDevice(ui::Device::pad());
  }

  // The default advert list's search. Helpers that take an optional search fall back to this one
  // when handed null.
  SearchPtr search() { return context().client()->advertDetailList()->searchParameters(); }

  // The search form of the menu type, shown in its own stack.
  std::shared_ptr<app::SearchViewController> showForm(int menuType, std::shared_ptr<ui::NavigationController>& nav) {
    // The menu carries only menuType, which is the only thing the form reads from it in these
    // tests. The nav out-parameter receives the stack so callers can inspect its top after a tap.
    auto form = make<app::SearchViewController>();
    auto menu = std::make_shared<app::Menu>("", nullptr, nullptr);
    menu->menuType = menuType;
    form->setMenu(menu);
    nav = show(form);
    // Settling lets layout finish, so the table has cells before any row is scrolled to or tapped.
    settle();
    return form;
  }
  // The refine form in its stack, presented over a plain screen as the tablet's 320 x 708 popup.
  std::shared_ptr<app::SearchViewController> presentRefinePopup() {
    // The blank screen exists only to present the popup from.
    auto presenter = make<app::EmptyScreenViewController>(std::string("apps.search"));
    show(presenter);
    settle();
    auto form = make<app::SearchViewController>();
    // The refine flag is set before the form goes into its stack and is presented.
    form->setIsRefineSearch(true);
    auto formNav = std::make_shared<ui::NavigationController>(form);
    // The frame is set before presenting, so the form lays out at the popup size.
    formNav->view()->setFrame({0, 0, 320, 708});
    presenter->presentViewController(formNav);
    settle();
    return form;
  }
  // Taps the form's first row that matches (scrolled into view) and lets the picker come; its index
  // path, or null when no row matches or the tap missed.
  std::optional<ui::IndexPath> tapFormRow(app::SearchViewController& form,
                                          const std::function<bool(const RowPtr&)>& matches) {
    // The position in populateAttributes is used as the row in section 1. For example, a match at
    // position 4 is tapped as {1, 4}. This only holds while section 1 lists exactly these rows in
    // this order.
    const auto& rows = form.populateAttributes();
    const auto found = std::find_if(rows.begin(), rows.end(), matches);
    if (found == rows.end()) return std::nullopt;
    const ui::IndexPath row{1, static_cast<int>(found - rows.begin())};
    // Scrolled without animation so the cell exists before the tap, since cells exist only for
    // visible rows.
    form.tableView().scrollToRow(row, ui::TableViewScrollPosition::Middle, false);
    settle();
    // A missed tap also yields nullopt, so one ASSERT on the result covers both "no such row" and
    // "tap failed".
    if (!driver().tapRow(form.tableView(), row)) return std::nullopt;
    // One tick lets the push transition start; settle then finishes it, so the picker is on top
    // when this returns.
    driver().advance(1);
    settle();
    return row;
  }
  // Localized text for a key, from the test environment.
  std::string text(const std::string& key) { return env()->text(key); }

  // A row of a master-data attribute, as a category links it.
  static RowPtr attributeRow(std::int32_t attributeId) {
    // The attribute is looked up by the same id; options are left unset, so pickers build their
    // rows from the attribute's own entries.
    auto row = std::make_shared<velmo::VLCategoryAttribute>();
    row->setAttributeId(attributeId);
    row->setAttribute(velmo::VLAttribute::getById(attributeId));
    return row;
  }
  static RowPtr roomsRow() {
    // The rooms row also carries SearchHelper's room options, which the bound pickers list as
    // from/to values.
    auto row = attributeRow(app::SearchHelper::kRoomsAttributeId);
    row->setOptions(app::SearchHelper::buildRoomOptions());
    return row;
  }
  RowPtr generalRow(const char* key, std::int32_t type, const char* identifier) {
    // Named by the localized key. Only searchDistance and stateCode get options; any other
    // identifier gets none.
    auto row = app::CategoryAttributeHelper::categoryAttributeWithName(text(key), type, identifier);
    if (std::string(identifier) == "searchDistance") row->setOptions(app::SearchHelper::buildRadiusOptions());
    if (std::string(identifier) == "stateCode") row->setOptions(app::SearchHelper::buildCantonOptions());
    return row;
  }
  static std::shared_ptr<velmo::VLAttributeEntry> entry(std::int32_t id) { return velmo::VLAttributeEntry::getById(id); }
  static void select(const SearchPtr& search, std::int32_t entryId) {
    // Marks the entry chosen in the given search's filter, not necessarily the default one.
    search->attributeFilter()->setAttributeEntry(entry(entryId), true);
  }
  static std::vector<std::int32_t> ids(const std::vector<std::shared_ptr<velmo::VLAttributeEntry>>& entries) {
    std::vector<std::int32_t> out;
    // Keeps the filter's order, so ElementsAre also checks order; the multi-pick fuel case uses
    // UnorderedElementsAre instead.
    for (const auto& e : entries) out.push_back(e->id());
    return out;
  }
  std::vector<std::int32_t> andIds(std::int32_t attributeId, SearchPtr in = nullptr) {
    // AND-list ids for the attribute, read from the handed search or, when null, from the default
    // one.
    return ids((in ? in : search())->attributeFilter()->selectedAndAttributeEntriesForAttribute(velmo::VLAttribute::getById(attributeId)));
  }
  std::vector<std::int32_t> orIds(std::int32_t attributeId) {
    // OR-list ids, read only from the default search.
    return ids(search()->attributeFilter()->selectedOrAttributeEntriesForAttribute(velmo::VLAttribute::getById(attributeId)));
  }
  velmo::VLRange rangeOf(const RowPtr& row, SearchPtr in = nullptr) {
    // The stored range for the row's attribute; tests read from/to directly and compare 0 against
    // the "no bound" cases.
    return (in ? in : search())->attributeFilter()->selectedRangeForAttribute(row->attribute());
  }
  void setRange(const RowPtr& row, double from, double to) {
    // Writes the range under the attribute's numeric range key. The cases store 0 as an unset
    // bound; for example, {2, 0} means from 2 with no upper bound.
    search()->attributeFilter()->numericRange(row->attribute()->numericRange(), velmo::VLRange{from, to});
  }

  // The picker pushed over a plain screen, as the form pushes it: its pop shows that screen again.
  std::shared_ptr<ui::NavigationController> push(const std::shared_ptr<ui::ViewController>& picker) {
    // A fresh base per push, so popped() can tell whether this particular picker has left.
    auto nav = showBase();
    // Pushed without animation, so the picker is on top right after settle.
    nav->pushViewController(picker, false);
    settle();
    return nav;
  }
  bool popped(const ui::NavigationController& nav) {
    // One tick plus settle lets a pop started by a tap finish. The result is true only when the
    // base is on top again.
    driver().advance(1);
    settle();
    return nav.topViewController() == base_.get();
  }

  template <class Picker>
  static std::vector<std::string> titles(const Picker& picker) {
    std::vector<std::string> out;
    // Titles in the order the picker reports its rows.
    for (int row = 0; row < picker.rowCount(); ++row) out.push_back(picker.titleForRow(row));
    return out;
  }
  template <class Picker>
  static int rowTitled(const Picker& picker, const std::string& title) {
    // Returns the first row with this title.
    for (int row = 0; row < picker.rowCount(); ++row)
      if (picker.titleForRow(row) == title) return row;
    // A missing title is recorded as a failure, and row 0 is returned so the rest of the test
    // still runs.
    ADD_FAILURE() << "no row " << title;
    return 0;
  }
  // The row that shows the checkmark on screen (cells exist only for visible rows).
  static std::optional<int> shownCheckmark(ui::TableView& table) {
    // Any visible cell with an accessory view counts as the checkmark; the first such row is
    // returned, or nullopt if none is visible.
    for (auto path : table.indexPathsForVisibleRows())
      if (auto* cell = table.cellForRow(path); cell && cell->accessoryView()) return path.row;
    return std::nullopt;
  }
  template <class Picker>
  void tapTitled(Picker& picker, const std::string& title) {
    // Picker lists are one section, so the tapped path is always in section 0.
    const ui::IndexPath path{0, rowTitled(picker, title)};
    picker.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    // An ASSERT inside a void helper leaves only this helper; the calling test carries on after
    // the failure is recorded.
    ASSERT_TRUE(driver().tapRow(picker.tableView(), path)) << title;
  }

  std::shared_ptr<app::AttributeEntriesViewController> entriesPicker(const RowPtr& row, bool any,
                                                                     SearchPtr given = nullptr) {
    // Null leaves the picker on its default search; the tests that pass null read the outcome back
    // from search().
    auto picker = make<app::AttributeEntriesViewController>();
    picker->setSearchParameters(given);
    picker->setCategoryAttribute(row);
    // With any true, the localized All/Any row comes first and shifts every entry down by one.
    picker->setIsAnyEnabled(any);
    return picker;
  }
  std::shared_ptr<app::FromToSelectionViewController> boundPicker(bool isFrom) {
    // Always the rooms row with Any enabled; only the side (from or to) varies.
    auto picker = make<app::FromToSelectionViewController>();
    picker->setCategoryAttribute(roomsRow());
    picker->setIsAnyEnabled(true);
    picker->setIsFrom(isFrom);
    return picker;
  }
  // The range typing through its route, pushed over a plain screen as the search form pushes it (into
  // the default list's search without one).
  std::shared_ptr<app::FromToFreeTextViewController> rangeScreen(const RowPtr& row, SearchPtr search = nullptr) {
    // The stack is kept in rangeStack_ so tests can pop it; the route is opened from base_ exactly
    // as the form opens it.
    rangeStack_ = showBase();
    env()->routes().showRangeInput(*base_, {.search = std::move(search), .row = row});
    // The route pushes asynchronously, so one tick is needed before the pushed screen is on top.
    driver().advance(1);
    settle();
    // Null when the route pushed anything other than the free-text range screen; callers ASSERT on
    // it.
    return std::dynamic_pointer_cast<app::FromToFreeTextViewController>(rangeStack_->viewControllers().back());
  }
  std::shared_ptr<ui::NavigationController> showBase() {
    // Replaces base_, so earlier stacks are no longer what popped() compares against.
    base_ = make<app::EmptyScreenViewController>(std::string("apps.search"));
    auto nav = show(base_);
    settle();
    return nav;
  }

  // Stack of the latest rangeScreen call; tests copy it before opening another range screen
  // overwrites it.
  std::shared_ptr<ui::NavigationController> rangeStack_;

  // The latest plain screen pickers are pushed over; popped() checks for it on top.
  std::shared_ptr<app::EmptyScreenViewController> base_;
};

// ---- entry picker ----

TEST_F(AttributePickersTest, EntryPickerRowsCheckmarkAndTheFilterAfterATap) {
  // Each case sets up the filter (state), then lists the expected titles, the checked row, the
  // title to tap and the checks on the filter after the pop.
  struct Case {
    const char* name;
    std::int32_t attributeId;
    std::function<void()> state;
    std::vector<std::string> rows;
    int checked;
    std::string tap;
    std::function<void()> expectAfter;
  };
  // Localized title of the leading All row.
  const std::string all = text("apps.all");
  const std::vector<Case> cases = {
      {"make, nothing chosen", 30, [] {}, {all, "Audi", "BMW", "VW"}, 0, "VW",
       [&] { EXPECT_THAT(andIds(30), ElementsAre(3003)); }},
      {"make VW chosen, BMW tapped", 30, [&] { select(search(), 3003); }, {all, "Audi", "BMW", "VW"}, 3, "BMW",
       [&] { EXPECT_THAT(andIds(30), ElementsAre(3002)); }},
      {"make VW chosen, VW tapped again", 30, [&] { select(search(), 3003); }, {all, "Audi", "BMW", "VW"}, 3, "VW",
       [&] { EXPECT_THAT(andIds(30), ElementsAre(3003)); }},
      {"make VW chosen, All tapped", 30, [&] { select(search(), 3003); }, {all, "Audi", "BMW", "VW"}, 3, all,
       [&] { EXPECT_TRUE(andIds(30).empty()); }},
      {"model under VW", 31, [&] { select(search(), 3003); }, {all, "Golf"}, 0, "Golf",
       [&] { EXPECT_THAT(andIds(31), ElementsAre(3104)); }},
      {"model under Audi", 31, [&] { select(search(), 3001); }, {all, "A3", "A4"}, 0, "A4",
       [&] { EXPECT_THAT(andIds(31), ElementsAre(3102)); }},
      {"model without make", 31, [] {}, {all}, 0, all, [&] { EXPECT_TRUE(andIds(31).empty()); }},
      {"fuel (multiple choice) into the AND list", 32, [] {}, {all, "Diesel", "Elektro", "Benzin"}, 0, "Diesel",
       [&] { EXPECT_THAT(andIds(32), ElementsAre(3202)); }},
      {"fuel: a second pick adds to the list", 32, [&] { select(search(), 3202); }, {all, "Diesel", "Elektro", "Benzin"}, 1,
       "Benzin", [&] { EXPECT_THAT(andIds(32), ::testing::UnorderedElementsAre(3202, 3201)); }},
      {"fuel: All clears every pick", 32, [&] { select(search(), 3202); select(search(), 3201); },
       {all, "Diesel", "Elektro", "Benzin"}, 1, all, [&] { EXPECT_TRUE(andIds(32).empty()); }},
      {"workload (multiple in search) into the OR list", 39, [] {}, {all, "100%", "80%", "50%"}, 0, "80%",
       [&] {
         // A pick for this attribute goes to the OR list and leaves the AND list empty.
         EXPECT_THAT(orIds(39), ElementsAre(3902));
         EXPECT_TRUE(andIds(39).empty());
       }},
      // Colour (type 5) has no search rule: the tap changes nothing and the checkmark stays with the filter.
      {"colour (type 5) keeps the filter", 34, [&] { select(search(), 3401); }, {all, "Schwarz", "Weiss"}, 1, "Weiss",
       [&] { EXPECT_THAT(andIds(34), ElementsAre(3401)); }},
  };
  // The default search is shared across cases, so each case clears its filter before setting its
  // own state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    search()->attributeFilter()->clearAll();
    c.state();
    // Any is enabled for every case, so the All row always comes first, as each case's rows list
    // shows.
    auto picker = entriesPicker(attributeRow(c.attributeId), true);
    auto nav = push(picker);
    EXPECT_EQ(titles(*picker), c.rows);
    EXPECT_EQ(picker->checkedRow(), c.checked);
    // The checkmark is checked both as the picker's model value and as the accessory actually
    // shown on screen.
    EXPECT_EQ(shownCheckmark(picker->tableView()), c.checked);
    // The bar title is the attribute's name, or empty when the attribute has none.
    EXPECT_EQ(nav->navigationBar().titleLabel()->text(), velmo::VLAttribute::getById(c.attributeId)->name().value_or(""));
    // Only "model under VW" has attribute 31 with two rows, so exactly one snapshot is taken.
    if (c.attributeId == 31 && c.rows.size() == 2) driver().snapshot("pickers-entries-model-under-vw-phone");
    tapTitled(*picker, c.tap);
    // Every tap, including a repeated one or All, pops the picker back to the base.
    EXPECT_TRUE(popped(*nav));
    c.expectAfter();
  }
}

TEST_F(AttributePickersTest, GeneralRowsListTheirOptionsByName) {
  // Radius: no All row; the distance 0 is an option of its own, which is no radius: as the row shows none,
  // nothing is checked.
  search()->setSearchDistance(0);
  // Any disabled, so the list starts directly with the distances and has no All row.
  auto radius = entriesPicker(generalRow("apps.radius", 1, "searchDistance"), false);
  auto nav = push(radius);
  EXPECT_THAT(titles(*radius), ElementsAre("0 km", "10 km", "20 km", "30 km"));
  // Distance 0 is stored, yet no row is checked, even though a "0 km" row exists.
  EXPECT_EQ(radius->checkedRow(), std::nullopt);
  driver().snapshot("pickers-entries-radius-phone");
  tapTitled(*radius, "20 km");
  EXPECT_TRUE(popped(*nav));
  EXPECT_EQ(search()->searchDistance(), 20);

  // Canton: All, then the 26 cantons sorted by their names; the chosen one checked and scrolled to.
  search()->setStateCode("zh");
  auto cantons = entriesPicker(generalRow("apps.state", 1, "stateCode"), true);
  nav = push(cantons);
  auto names = titles(*cantons);
  // 27 rows is the All row plus 26 cantons.
  ASSERT_EQ(names.size(), 27u);
  EXPECT_EQ(names.front(), text("apps.all"));
  // The sort check starts after the All row, which stays first whatever its name.
  EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end())) << ::testing::PrintToString(names);
  const int zurich = rowTitled(*cantons, text("apps.canton.zh"));
  EXPECT_EQ(cantons->checkedRow(), zurich);
  EXPECT_EQ(shownCheckmark(cantons->tableView()), zurich);
  const double offset = cantons->tableView().contentOffset().y;
  EXPECT_GT(offset, 0);
  // The scroll offset is positive and a whole multiple of 44 points, so the list lands on a row
  // edge rather than between rows.
  EXPECT_EQ(std::fmod(offset, 44.0), 0.0) << offset;
  driver().snapshot("pickers-entries-canton-scrolled-phone");
  tapTitled(*cantons, text("apps.all"));
  EXPECT_TRUE(popped(*nav));
  // Tapping All clears the state code entirely, rather than storing an empty one.
  EXPECT_FALSE(search()->stateCode().has_value());
}

TEST_F(AttributePickersTest, TheFirstRowChosenLeavesTheListAtTheTop) {
  // Entry 3001 is the first entry of attribute 30. With Any off there is no All row, so it is row
  // 0 and the list should not scroll.
  select(search(), 3001);
  auto picker = entriesPicker(attributeRow(30), false);
  push(picker);
  EXPECT_EQ(picker->checkedRow(), 0);
  EXPECT_EQ(picker->tableView().contentOffset().y, 0);
}

TEST_F(AttributePickersTest, EntryPickerWritesIntoTheSearchItIsHanded) {
  // A separate search, so the test can tell which one the picker writes into; the default search
  // holds a different make.
  auto own = velmo::VLSearchParameters::create();
  own->setId(16);
  select(search(), 3001);
  auto picker = entriesPicker(attributeRow(30), true, own);
  auto nav = push(picker);
  // The picker reads the handed search, where nothing is chosen, so the All row at 0 is checked
  // rather than 3001's row.
  EXPECT_EQ(picker->checkedRow(), 0) << "the handed search has no make";
  tapTitled(*picker, "BMW");
  EXPECT_TRUE(popped(*nav));
  EXPECT_THAT(andIds(30, own), ElementsAre(3002));
  EXPECT_THAT(andIds(30), ElementsAre(3001)) << "the default search stays";
}

TEST_F(AttributePickersTest, MultipleChoicePicksShowInTheFormRowAfterThePop) {
  std::shared_ptr<ui::NavigationController> nav;
  // Menu type 113 yields a form that has the fuel row (attribute 32).
  auto form = showForm(113, nav);
  const auto tapped = tapFormRow(*form, [](const RowPtr& row) { return row->attributeId() == 32; });
  ASSERT_TRUE(tapped) << "the fuel row";
  const ui::IndexPath row = *tapped;
  // The tap pushes the picker onto the form's own stack, so its top is the picker.
  auto* picker = dynamic_cast<app::AttributeEntriesViewController*>(nav->topViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->isAnyEnabled());
  tapTitled(*picker, "Diesel");
  // Tapping a multiple-choice entry still pops the picker; the extra tick lets that pop finish.
  driver().advance(1);
  settle();
  ASSERT_EQ(nav->topViewController(), form.get());
  // Scrolled back after the pop so the row's cell exists and shows the refreshed detail text.
  form->tableView().scrollToRow(row, ui::TableViewScrollPosition::Middle, false);
  settle();
  auto* cell = dynamic_cast<app::VLAttributeEntriesCell*>(form->tableView().cellForRow(row));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->detailTextLabel()->text(), "Diesel");
  EXPECT_THAT(andIds(32), ElementsAre(3202));
}

// ---- from/to picker ----

TEST_F(AttributePickersTest, BoundPickerPreselectsTheStoredBound) {
  // Each case gives a stored range, which bound the picker edits, and the title expected to be
  // checked.
  struct Case {
    const char* name;
    velmo::VLRange stored;
    bool isFrom;
    std::string checked;
  };
  // The third field of {0, 0, true} is notFound, meaning no range is stored at all.
  const std::vector<Case> cases = {
      {"from 3", {3, 0}, true, "3"},
      {"from 1.5 (compared as a float)", {1.5, 0}, true, "1 \u00bd"},
      {"to 10", {2, 10}, false, "10"},
      {"no upper bound", {2, 0}, false, text("apps.any")},
      {"no range", {0, 0, true}, true, text("apps.any")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    search()->attributeFilter()->clearAll();
    // For the notFound case nothing is written, so the picker sees no range for the rooms.
    if (!c.stored.notFound) setRange(roomsRow(), c.stored.from, c.stored.to);
    auto picker = boundPicker(c.isFrom);
    push(picker);
    ASSERT_TRUE(picker->checkedRow().has_value());
    // The stored 1.5 must match the option whose title is "1 ½", so bounds are compared as floats,
    // not as whole numbers.
    EXPECT_EQ(picker->titleForRow(*picker->checkedRow()), c.checked);
    EXPECT_EQ(shownCheckmark(picker->tableView()), picker->checkedRow());
    // The title joins the attribute name with the localized from/to word.
    EXPECT_EQ(picker->title(), "Zimmer " + text(c.isFrom ? "apps.from" : "apps.to"));
    if (!c.isFrom && c.stored.to == 10) driver().snapshot("pickers-bound-to-10-scrolled-phone");
  }
}

TEST_F(AttributePickersTest, BoundPickerWritesTheRange) {
  // Each case gives the stored range, the side edited, the title tapped and the range expected
  // afterwards.
  struct Case {
    const char* name;
    velmo::VLRange stored;
    bool isFrom;
    std::string tap;
    velmo::VLRange expected;
  };
  const std::string any = text("apps.any");
  // The bounds are kept in order. For example, stored {0, 3} with from 5 tapped would give from 5
  // above to 3, so it is stored as {3, 5}.
  const std::vector<Case> cases = {
      {"from 5 with to 3 swaps", {0, 3}, true, "5", {3, 5}},
      {"to 2 with from 4 swaps", {4, 0}, false, "2", {2, 4}},
      {"from 2 keeps to 6", {0, 6}, true, "2", {2, 6}},
      {"from 1 \u00bd", {0, 0}, true, "1 \u00bd", {1.5, 0}},
      {"Any on the only bound removes the range", {2, 0}, true, any, {0, 0}},
      {"Any on one of two bounds keeps the other", {2, 5}, false, any, {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    search()->attributeFilter()->clearAll();
    setRange(roomsRow(), c.stored.from, c.stored.to);
    auto picker = boundPicker(c.isFrom);
    auto nav = push(picker);
    tapTitled(*picker, c.tap);
    EXPECT_TRUE(popped(*nav));
    const auto range = rangeOf(roomsRow());
    EXPECT_EQ(range.from, c.expected.from);
    EXPECT_EQ(range.to, c.expected.to);
  }
  // (0, 0) leaves no entry for the rooms in the filter.
  search()->attributeFilter()->clearAll();
  setRange(roomsRow(), 2, 0);
  auto picker = boundPicker(true);
  auto nav = push(picker);
  tapTitled(*picker, any);
  EXPECT_TRUE(popped(*nav));
  EXPECT_TRUE(search()->attributeFilter()->attributeRanges().value_or(velmo::VLAttributeRanges{}).empty());
}

// ---- keystrokes ----

// Every keystroke stays; the whole text is read when the member is done: digits only (blanks around them
// aside) go to the delegate, anything else is refused as it stands, red with a line saying why (as soon as
// it can no longer become a number), and the delegate is told the text refused instead of a number. A
// letter among the digits never disappears to make another advert number; a whole number that is no
// advert number is not told to be a whole number.
TEST_F(AttributePickersTest, AnAdvertNumberIsTakenWholeOrRefusedWithWhy) {
  // Which refusal line a case expects; Taken means no line.
  enum class Why { Taken, Digits, Length };
  struct Case {
    std::string typed;
    std::optional<std::string> handedOn;  // none: refused
    // Cases that leave why unset are accepted ones.
    Why why = Why::Taken;
  };
  // Ten digits are accepted and eleven are refused for length; surrounding blanks are dropped,
  // while inner blanks, signs and punctuation are refused as non-digits.
  const std::vector<Case> cases = {
      {"123", "123"},
      {"1234567890", "1234567890"},
      {" 5013 ", "5013"},
      {"", ""},
      {"12a3", std::nullopt, Why::Digits},
      {"-5", std::nullopt, Why::Digits},
      {"12345678901", std::nullopt, Why::Length},
      {"9999999999999", std::nullopt, Why::Length},
      {"50 13", std::nullopt, Why::Digits},
      {"1 250", std::nullopt, Why::Digits},
      {"12.-", std::nullopt, Why::Digits},
      {"5013.", std::nullopt, Why::Digits},
      {"#5013", std::nullopt, Why::Digits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    auto delegate = std::make_shared<RecordingInputDelegate>();
    auto screen = make<app::AttributeInputViewController>();
    screen->setCategoryAttribute(generalRow("apps.advertid", 4, "advertNumber"));
    screen->setDelegate(delegate);
    // The screen starts with "77"; the two backspaces empty it, so the field holds only the case's
    // text.
    screen->setAdvertNumber("77");
    auto nav = push(screen);
    driver().pressBackspace(screen->txtAttributeValue(), 2);
    driver().type(screen->txtAttributeValue(), c.typed);
    EXPECT_EQ(screen->txtAttributeValue().text(), c.typed) << "every keystroke stays";
    // The length line fills "10" into its localized template; accepted cases expect an empty line.
    const std::string line = c.why == Why::Digits   ? text("apps.search.advertnumberdigits")
                             : c.why == Why::Length ? kit::DVLocalization::substitute(
                                                          text("apps.search.advertnumberlength"), {"10"})
                                                    : std::string();
    EXPECT_EQ(screen->lblRefused().text(), line) << "said as it is typed";
    ASSERT_NE(screen->btnDone(), nullptr);
    driver().tap(*screen->btnDone());
    settle();
    // Accepted cases stop here, since the refusal checks below apply only to refused text.
    if (c.handedOn) {
      // Handed on as editing ends, on Done and as the screen goes: always the same number.
      EXPECT_THAT(delegate->numbers, AllOf(Not(IsEmpty()), Each(*c.handedOn)));
      EXPECT_TRUE(screen->lblRefused().text().empty());
      EXPECT_TRUE(popped(*nav));
      continue;
    }
    EXPECT_THAT(delegate->numbers, IsEmpty()) << "no number is handed on";
    EXPECT_THAT(delegate->refused, AllOf(Not(IsEmpty()), Each(c.typed))) << "the text refused is";
    // Done on refused text keeps the screen up instead of popping it.
    EXPECT_FALSE(popped(*nav)) << "Done keeps the screen";
    EXPECT_EQ(screen->txtAttributeValue().text(), c.typed);
    EXPECT_EQ(screen->txtAttributeValue().textColor(), env()->theme().redColor());
    EXPECT_EQ(screen->lblRefused().text(), line);
    if (c.typed == "12a3") driver().snapshot("pickers-advert-number-refused-phone");
    // Put right, the line goes as the text turns into a number, and Done hands it on.
    driver().pressBackspace(screen->txtAttributeValue(), static_cast<int>(c.typed.size()));
    driver().type(screen->txtAttributeValue(), "123");
    EXPECT_TRUE(screen->lblRefused().text().empty());
    driver().tap(*screen->btnDone());
    settle();
    EXPECT_THAT(delegate->numbers, AllOf(Not(IsEmpty()), Each("123")));
    EXPECT_TRUE(popped(*nav));
  }
}

// The range typing keeps every keystroke (SearchFormTest's TypedBounds reads what is typed).
TEST_F(AttributePickersTest, RangeTypingKeepsEveryKeystroke) {
  // Two attributes, each with a fresh search, so the typing never touches the default search.
  for (const std::int32_t attributeId : {35, 28}) {
    auto screen = rangeScreen(attributeRow(attributeId), velmo::VLSearchParameters::create());
    ASSERT_NE(screen, nullptr);
    for (const std::string typed : {"12a", "1.5", "2,5", "ca. 500"}) {
      // The field is cleared by its current length before each new text, so each check sees only
      // that text.
      driver().pressBackspace(screen->txtFrom(), static_cast<int>(screen->txtFrom().text().size()));
      driver().type(screen->txtFrom(), typed);
      EXPECT_EQ(screen->txtFrom().text(), typed);
    }
    // The same clearing leaves the field empty after the last text.
    driver().pressBackspace(screen->txtFrom(), static_cast<int>(screen->txtFrom().text().size()));
    EXPECT_EQ(screen->txtFrom().text(), "");
  }
}

// ---- range typing ----

TEST_F(AttributePickersTest, BoundsShowAsTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    std::int32_t type;
    std::string shown;
  };
  // Type 7 keeps fractions; type 6 drops them, so 2.9 shows as "2" rather than a rounded "3". 0
  // shows as an empty field, and 1e15 prints in full, not in exponent form.
  const std::vector<Case> cases = {
      {1234567, 7, "1234567"}, {1.5, 7, "1.5"},    {0.1, 7, "0.1"}, {0, 7, ""},
      {1e15, 7, "1000000000000000"}, {1234567.25, 7, "1234567.25"}, {2.9, 6, "2"}, {0, 6, ""}, {250000, 6, "250000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::FromToFreeTextViewController::displayableBound(c.value, c.type), c.shown) << c.value << " type " << c.type;
}

TEST_F(AttributePickersTest, RangeTypingFillsTitlesAndEmptiesAZeroOnBegin) {
  auto price = generalRow("apps.price", 7, "price");
  // A 0 lower bound counts as unset, so the from field should come up empty.
  setRange(price, 0, 500);
  auto screen = rangeScreen(price);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->lblTitleFrom().text(), "CHF " + text("apps.from"));
  EXPECT_EQ(screen->lblTitleTo().text(), "CHF " + text("apps.to"));
  EXPECT_EQ(screen->title(), text("apps.price"));
  // The from field takes focus when the screen appears; that focus is what empties the shown 0.
  EXPECT_TRUE(screen->txtFrom().isFirstResponder());
  EXPECT_EQ(screen->txtFrom().text(), "") << "the shown 0 goes when editing begins";
  EXPECT_EQ(screen->txtTo().text(), "500");
  driver().snapshot("pickers-range-typing-keyboard-phone");

  // Without a unit the name stands in.
  auto roomsRow = attributeRow(28);
  // The unit is emptied on the looked-up attribute, so the title falls back to its name.
  roomsRow->attribute()->setUnitDe("");
  auto rooms = rangeScreen(roomsRow);
  ASSERT_NE(rooms, nullptr);
  EXPECT_EQ(rooms->lblTitleFrom().text(), "Zimmer " + text("apps.from"));
}

TEST_F(AttributePickersTest, TypedBoundsAreStoredSwapped) {
  auto price = generalRow("apps.price", 7, "price");
  auto screen = rangeScreen(price);
  ASSERT_NE(screen, nullptr);
  // The stack is copied before anything else can overwrite rangeStack_.
  auto nav = rangeStack_;
  driver().type(screen->txtFrom(), "900");
  driver().type(screen->txtTo(), "100");
  // Return stores the typed bounds. 900 and 100 are stored swapped as 100 to 900, while the fields
  // keep showing the text as typed.
  driver().pressReturn(screen->txtTo());
  EXPECT_EQ(rangeOf(price).from, 100);
  EXPECT_EQ(rangeOf(price).to, 900);
  EXPECT_EQ(screen->txtFrom().text(), "900") << "the fields keep what was typed";
  // Going back leaves the stored range as it was written on return.
  screen->buttonBackTapped();
  EXPECT_TRUE(popped(*nav));
  EXPECT_EQ(rangeOf(price).from, 100);
  EXPECT_EQ(rangeOf(price).to, 900);
}

TEST_F(AttributePickersTest, ALargeStoredBoundShowsInFullAndStaysAfterEditing) {
  auto price = generalRow("apps.price", 7, "price");
  setRange(price, 1234567, 0);
  auto screen = rangeScreen(price);
  ASSERT_NE(screen, nullptr);
  auto nav = rangeStack_;
  EXPECT_EQ(screen->txtFrom().text(), "1234567");
  // Return on the untouched from field and focusing the unset to field must neither rewrite the
  // large value nor show 0.
  driver().pressReturn(screen->txtFrom());
  driver().tap(screen->txtTo());
  settle();
  EXPECT_EQ(screen->txtTo().text(), "");
  driver().pressReturn(screen->txtTo());
  EXPECT_EQ(rangeOf(price).from, 1234567);
  EXPECT_EQ(rangeOf(price).to, 0);
  // Popping without edits keeps the stored lower bound unchanged.
  nav->popViewController(false);
  settle();
  EXPECT_EQ(rangeOf(price).from, 1234567);

  // A bound whose text is left alone keeps its stored value; only the edited one is read from its text.
  setRange(price, 1234567.125, 0);
  screen = rangeScreen(price);
  ASSERT_NE(screen, nullptr);
  driver().type(screen->txtTo(), "2000000");
  driver().pressReturn(screen->txtTo());
  EXPECT_EQ(rangeOf(price).from, 1234567.125);
  EXPECT_EQ(rangeOf(price).to, 2000000);
}

// ---- free text ----

TEST_F(AttributePickersTest, FreeTextGoesIntoTheSearch) {
  // Search location is a general row stored directly on the search, not in the attribute filter.
  auto location = generalRow("apps.location", 4, "searchLocation");
  auto screen = make<app::AttributeInputViewController>();
  screen->setCategoryAttribute(location);
  auto nav = push(screen);
  EXPECT_TRUE(screen->txtAttributeValue().isFirstResponder());
  EXPECT_EQ(screen->lblAttributeName().text(), text("apps.location"));
  driver().type(screen->txtAttributeValue(), "Bern");
  driver().pressReturn(screen->txtAttributeValue());
  // Return alone writes the text into the search.
  EXPECT_EQ(search()->searchLocation(), "Bern");
  driver().snapshot("pickers-free-text-phone");
  ASSERT_NE(screen->btnDone(), nullptr);
  driver().tap(*screen->btnDone());
  EXPECT_TRUE(popped(*nav));

  // Opened again it shows the place; emptied, the place goes.
  screen = make<app::AttributeInputViewController>();
  screen->setCategoryAttribute(location);
  nav = push(screen);
  EXPECT_EQ(screen->txtAttributeValue().text(), "Bern");
  // Four backspaces remove all of "Bern"; leaving with an empty field clears the location.
  driver().pressBackspace(screen->txtAttributeValue(), 4);
  nav->popViewController(false);
  settle();
  EXPECT_EQ(search()->searchLocation().value_or(""), "");
  // With the location gone, the search has no general attributes left.
  EXPECT_FALSE(app::SearchHelper::isGeneralAttributesAvailable(search()));
}

TEST_F(AttributePickersTest, TextAttributeGoesIntoTheHandedSearchAndUntouchedTextWritesNothing) {
  // Attribute 40 is a text attribute; its value goes into the attribute filter of the search the
  // screen is handed.
  auto company = attributeRow(40);
  auto own = velmo::VLSearchParameters::create();
  own->setId(16);
  auto screen = make<app::AttributeInputViewController>();
  screen->setSearchParameters(own);
  screen->setCategoryAttribute(company);
  auto nav = push(screen);
  driver().type(screen->txtAttributeValue(), "Migros");
  // Back, not Return, is what stores the typed text here.
  screen->buttonBackTapped();
  EXPECT_TRUE(popped(*nav));
  EXPECT_EQ(own->attributeFilter()->selectedTextForAttribute(company->attribute()), "Migros");
  // The default search stays without text for this attribute.
  EXPECT_FALSE(search()->attributeFilter()->selectedTextForAttribute(company->attribute()).has_value());

  // Opened and left without typing: the default search gets no empty text of its own.
  screen = make<app::AttributeInputViewController>();
  screen->setCategoryAttribute(company);
  nav = push(screen);
  screen->buttonBackTapped();
  EXPECT_TRUE(popped(*nav));
  EXPECT_FALSE(search()->attributeFilter()->selectedTextForAttribute(company->attribute()).has_value());
  // Leaving without typing must not create an empty text filter in the default search.
  EXPECT_FALSE(search()->hasAttributeFilters());
}

TEST_F(AttributePickersTest, TheAdvertNumberGoesToTheDelegateOnly) {
  auto delegate = std::make_shared<RecordingInputDelegate>();
  auto screen = make<app::AttributeInputViewController>();
  screen->setCategoryAttribute(generalRow("apps.advertid", 4, "advertNumber"));
  screen->setDelegate(delegate);
  // An empty start, so the field holds only what is typed.
  screen->setAdvertNumber("");
  auto nav = push(screen);
  // The search's text form is compared before and after, so any write to it would show.
  const auto before = search()->toString();
  driver().type(screen->txtAttributeValue(), "123");
  driver().pressReturn(screen->txtAttributeValue());
  EXPECT_THAT(delegate->numbers, ElementsAre("123"));
  driver().snapshot("pickers-advert-number-phone");
  nav->popViewController(false);
  settle();
  // Handed on once on Return and again as the screen goes, both times with the same number.
  EXPECT_THAT(delegate->numbers, ElementsAre("123", "123")) << "handed on again when the screen goes";
  EXPECT_EQ(search()->toString(), before);

  // Shown again with its number; emptied, the empty text is handed on.
  delegate->numbers.clear();
  screen = make<app::AttributeInputViewController>();
  screen->setCategoryAttribute(generalRow("apps.advertid", 4, "advertNumber"));
  screen->setDelegate(delegate);
  screen->setAdvertNumber("123");
  push(screen);
  EXPECT_EQ(screen->txtAttributeValue().text(), "123");
  driver().pressBackspace(screen->txtAttributeValue(), 3);
  driver().pressReturn(screen->txtAttributeValue());
  // After emptying, Return hands on the empty text as the number.
  EXPECT_THAT(delegate->numbers, ElementsAre(""));
}

TEST_F(AttributePickersTest, TheFormHandsItsAdvertNumberThroughThePicker) {
  std::shared_ptr<ui::NavigationController> nav;
  // Menu type 410 yields a form with an advert-number row.
  auto form = showForm(410, nav);
  ASSERT_TRUE(tapFormRow(*form, [](const RowPtr& row) { return row->identifier() == std::string("advertNumber"); }))
      << "the advert-number row";
  auto* picker = dynamic_cast<app::AttributeInputViewController*>(nav->topViewController());
  ASSERT_NE(picker, nullptr);
  driver().type(picker->txtAttributeValue(), "4711");
  driver().tap(*picker->btnDone());
  driver().advance(1);
  settle();
  ASSERT_EQ(nav->topViewController(), form.get());
  // Done hands the number to the form as the picker's delegate; the form keeps it outside the
  // search.
  EXPECT_EQ(form->advertNumber(), "4711");
}

// ---- the checkmark cell of another form ----

TEST_F(AttributePickersTest, CheckmarkCellWritesIntoTheSearchOfItsContext) {
  auto own = velmo::VLSearchParameters::create();
  own->setId(16);
  int saves = 0;
  // A standalone cell with no table; its context supplies text lookup, the search to write into,
  // and a save callback.
  auto cell = std::make_shared<app::VLAttributeCheckmarkCell>(env()->theme());
  cell->setContext({.text = [this](const std::string& key) { return text(key); }, .search = own, .save = [&] { ++saves; }});
  cell->setCategoryAttribute(attributeRow(37));
  EXPECT_FALSE(cell->switcher().isOn());
  cell->switcher().setOn(true);
  // The handler is called directly after setOn; the test does not rely on setOn firing it.
  cell->switchValueChanged();
  EXPECT_THAT(andIds(37, own), ElementsAre(3701));
  EXPECT_TRUE(andIds(37).empty());
  // Each switch change saves the context exactly once.
  EXPECT_EQ(saves, 1);
}

// ---- the tablet popup of the refine mode ----

TEST_F(AttributePickersTest, PickersInTheRefinePopup) {
  usePad();
  // Category and canton are set before presenting, so the popup's form builds its rows from them.
  search()->setCategoryId(113);
  search()->setStateCode("vs");
  auto form = presentRefinePopup();
  auto* formNav = form->navigationController();
  ASSERT_NE(formNav, nullptr);
  driver().snapshot("pickers-refine-form-pad-popup");

  // Same as tapFormRow but on the popup's form; a missing row is recorded as a failure instead of
  // returned.
  auto open = [&](auto matches) {
    const auto& rows = form->populateAttributes();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!matches(*rows[i])) continue;
      const ui::IndexPath path{1, static_cast<int>(i)};
      form->tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
      settle();
      EXPECT_TRUE(driver().tapRow(form->tableView(), path));
      driver().advance(1);
      settle();
      return;
    }
    ADD_FAILURE() << "no such row";
  };
  auto back = [&] {
    // Pops the picker without animation, so the form is on top again after settle.
    formNav->popViewController(false);
    settle();
  };
  open([](velmo::VLCategoryAttribute& row) { return row.attributeId() == 30; });
  ASSERT_NE(dynamic_cast<app::AttributeEntriesViewController*>(formNav->topViewController()), nullptr);
  driver().snapshot("pickers-entries-make-pad-popup");
  back();
  open([](velmo::VLCategoryAttribute& row) { return row.identifier() == std::string("stateCode"); });
  ASSERT_NE(dynamic_cast<app::AttributeEntriesViewController*>(formNav->topViewController()), nullptr);
  driver().snapshot("pickers-entries-canton-pad-popup");
  back();
  open([](velmo::VLCategoryAttribute& row) { return row.identifier() == std::string("searchDistance"); });
  auto* radius = dynamic_cast<app::AttributeEntriesViewController*>(formNav->topViewController());
  ASSERT_NE(radius, nullptr);
  EXPECT_FALSE(radius->isAnyEnabled());
  driver().snapshot("pickers-entries-radius-pad-popup");
  back();
  open([](velmo::VLCategoryAttribute& row) { return row.identifier() == std::string("price"); });
  auto* range = dynamic_cast<app::FromToFreeTextViewController*>(formNav->topViewController());
  ASSERT_NE(range, nullptr);
  driver().type(range->txtFrom(), "1234567");
  driver().snapshot("pickers-range-typing-pad-popup");
  back();
  // The typed lower bound is stored by the time the picker is popped, even without Return.
  EXPECT_EQ(rangeOf(generalRow("apps.price", 7, "price")).from, 1234567);
  // Opened again, the upper bound that was never set shows as an empty field, not as 0.
  open([](velmo::VLCategoryAttribute& row) { return row.identifier() == std::string("price"); });
  range = dynamic_cast<app::FromToFreeTextViewController*>(formNav->topViewController());
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->txtFrom().text(), "1234567");
  // The upper bound was never set, so the field is empty rather than showing 0.
  EXPECT_EQ(range->txtTo().text(), "");
  driver().snapshot("pickers-range-reopened-pad-popup");
  back();
  open([](velmo::VLCategoryAttribute& row) { return row.identifier() == std::string("advertNumber"); });
  auto* number = dynamic_cast<app::AttributeInputViewController*>(formNav->topViewController());
  ASSERT_NE(number, nullptr);
  driver().type(number->txtAttributeValue(), "123");
  driver().snapshot("pickers-advert-number-pad-popup");
  back();
  // The typed number reaches the form on leaving, without Done.
  EXPECT_EQ(form->advertNumber(), "123");
}

TEST_F(AttributePickersTest, RoomsBoundPickerInThePadPopup) {
  usePad();
  // A stored upper bound of 8 and no lower bound; the form row is then selected directly rather
  // than tapped.
  search()->setCategoryId(410);
  setRange(roomsRow(), 0, 8);
  auto form = presentRefinePopup();
  auto* formNav = form->navigationController();
  ASSERT_NE(formNav, nullptr);
  RowPtr rooms;
  for (const auto& row : form->populateAttributes())
    if (row->attributeId() == 28) rooms = row;
  ASSERT_NE(rooms, nullptr);
  // Selected with false; the picker that comes is the upper-bound one, with 8 checked.
  form->didSelectCategoryAttribute(rooms, false);
  driver().advance(1);
  settle();
  auto* picker = dynamic_cast<app::FromToSelectionViewController*>(formNav->topViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->isFrom());
  EXPECT_EQ(picker->titleForRow(*picker->checkedRow()), "8");
  // The checked row is also the one visibly showing the checkmark in the popup's list.
  EXPECT_EQ(shownCheckmark(picker->tableView()), picker->checkedRow());
  driver().snapshot("pickers-bound-rooms-to-pad-popup");
}

}  // namespace
