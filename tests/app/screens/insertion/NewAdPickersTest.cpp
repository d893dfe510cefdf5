/*
 * Drives the new-ad form through its attribute pickers and its category browser, and checks where
 * each choice lands. The fixture logs a member in, shows the form inside tabs and selects a
 * category. It then pushes and pops a screen so the form reappears and rebuilds its rows. Rows are
 * found by matching their automation title against the attribute id as text. Choices go through
 * SearchHelper on the form's own search parameters. The tests then compare the form's filter
 * lists, the row values and the user's current search, which must stay apart.
 */
#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "platform/ui/TextField.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/shell/BaseSelectionViewController.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::NewAdViewController;

class NewAdPickers : public insertiontest::InsertionScreenTest {
 protected:
  // The category is selected before reappear, so the rows built on reappearance already belong to
  // it. Tests that pick a category through the browser, or that take it from a handed-over advert,
  // pass 0.
  std::shared_ptr<NewAdViewController> showFormForMax(int categoryId) {
    logIn("max", "max-secret");
    auto form = make<NewAdViewController>();
    tabs(form);
    form->selectedCategory(velmo::VLCategory::getById(categoryId));
    reappear(*form);
    return form;
  }
  // Pushes a throwaway screen without animation and pops it, settling after each step. The form
  // thus disappears and appears again, as after a picker closes, and its appearance logic rebuilds
  // the rows.
  void reappear(NewAdViewController& form) {
    auto* nav = form.navigationController();
    nav->pushViewController(make<accounttest::AskingScreen>(), false);
    settle();
    nav->popViewController(false);
    settle();
  }
  // Taps the attribute's row; the screen it pushed.
  ui::ViewController* tapAttributeRow(NewAdViewController& form, int attributeId) {
    // Walks every section and row of the layout in order and stops at the first row whose
    // automation title equals the attribute id. It returns null when no row matches or when the
    // tap does not land.
    for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        if (form.titleForAutomation(form.pairAtIndexPath(path)->type(), path) != std::to_string(attributeId)) continue;
        // Scrolls the row to the middle first: a row outside the visible area has no cell the
        // driver could tap.
        form.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
        settle();
        if (!driver().tapRow(form.tableView(), path)) return nullptr;
        // One tick lets the push take effect before the top of the navigation stack is read.
        driver().advance(1);
        settle();
        return form.navigationController()->topViewController();
      }
    return nullptr;
  }
  // Pops without animation, then lets one tick pass and settles, so the form has reappeared before
  // the caller reads its rows or filter.
  void back(NewAdViewController& form) {
    form.navigationController()->popViewController(false);
    driver().advance(1);
    settle();
  }
  // Uses the same row search as tapAttributeRow. The value is read as std::string, so
  // std::any_cast throws if the matching row holds another type. When no row matches it returns
  // "<no row>", which makes a missing row fail the comparison in readable form.
  static std::string rowValue(const NewAdViewController& form, int attributeId) {
    for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        auto pair = form.pairAtIndexPath(path);
        if (form.titleForAutomation(pair->type(), path) == std::to_string(attributeId)) {
          const std::any value = pair->value();
          return std::any_cast<std::string>(value);
        }
      }
    return "<no row>";
  }
  // Keeps the entries' ids in list order, so ElementsAre checks both the content and the order.
  static std::vector<int> ids(const std::vector<std::shared_ptr<velmo::VLAttributeEntry>>& entries) {
    std::vector<int> out;
    for (const auto& entry : entries) out.push_back(entry->id());
    return out;
  }
};

// One parameter set: the category to select and the attribute to open, two entry ids picked in
// turn, and the text the row must show after each pick.
struct MultiCase {
  const char* name;
  int categoryId, attributeId;
  int first, second;  // entry ids
  const char* firstName;
  const char* secondName;
};

class NewAdMultiSelect : public NewAdPickers, public ::testing::WithParamInterface<MultiCase> {};

// Picks through the real picker screen but applies each tap the way the search form's picker does.
// The form's filter must hold only the latest pick, in its AND list, and publishing must read
// exactly one value for the attribute.
TEST_P(NewAdMultiSelect, IsOneChoiceInTheAndListOfRow16) {
  const auto& c = GetParam();
  auto form = showFormForMax(c.categoryId);
  auto row = app::CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(c.attributeId),
                                                                        form->populateAttributes());
  ASSERT_NE(row, nullptr);
  auto attribute = row->attribute();
  // The filter is fetched once; the checks after each pick read this same object, so the form must
  // keep its filter across picks.
  auto filter = form->searchParameters()->attributeFilter();
  auto pick = [&](int entryId) {
    // Each pick opens the picker afresh from the form's row and closes it with back, so the row is
    // rebuilt between picks.
    auto* picker = dynamic_cast<app::BaseSelectionViewController*>(tapAttributeRow(*form, c.attributeId));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->searchParameters, form->searchParameters()) << "the picker edits row 16";
    // What the search form's picker does with a tap: toggles the entry (type 11 in the OR list).
    app::SearchHelper::categoryAttribute(row, velmo::VLAttributeEntry::getById(entryId), picker->searchParameters,
                                         false);
    back(*form);
  };

  // First pick: the entry lands in the AND list, the OR list stays empty, and the row shows the
  // entry's name.
  pick(c.first);
  EXPECT_THAT(ids(filter->selectedAndAttributeEntriesForAttribute(attribute)), ::testing::ElementsAre(c.first));
  EXPECT_TRUE(filter->selectedOrAttributeEntriesForAttribute(attribute).empty());
  EXPECT_EQ(rowValue(*form, c.attributeId), c.firstName);

  pick(c.second);
  EXPECT_THAT(ids(filter->selectedAndAttributeEntriesForAttribute(attribute)), ::testing::ElementsAre(c.second))
      << "a second pick replaces the first";
  EXPECT_EQ(rowValue(*form, c.attributeId), c.secondName);

  // Picking the entry already held must not toggle it off: the AND list keeps exactly that entry.
  pick(c.second);
  EXPECT_THAT(ids(filter->selectedAndAttributeEntriesForAttribute(attribute)), ::testing::ElementsAre(c.second))
      << "the held entry picked again stays";

  // Publishing reads the AND list: the advert gets the one entry.
  int published = 0;
  // Counts the values built from the form's parameters that belong to the attribute. More than one
  // would mean the advert carries several entries of it.
  for (const auto& value : app::SearchHelper::advertAttributeValuesFromSearch(form->searchParameters()))
    if (value.attributeId == c.attributeId) ++published;
  EXPECT_EQ(published, 1);
  // The app-wide current search is a different object from the form's parameters, and no pick may
  // reach it.
  EXPECT_TRUE(app::SearchHelper::currentSearch()->attributeFilter()->selectedAndAttributeEntriesForAttribute(attribute).empty())
      << "the user's search is untouched";
}

// Type 11 is a multiple choice only in a search; an advert holds one of its entries. (An advert's multiple
// choice, type 2, holds every entry its list leaves ticked: AdvertValuesTest.)
INSTANTIATE_TEST_SUITE_P(Types, NewAdMultiSelect,
                         ::testing::Values(MultiCase{"workloadType11", 14, 39, 3902, 3901, "80%", "100%"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An advert handed over through the shared state fills the form on reappearance. Its value for
// attribute 39 must show in the row and also land in the form's AND list, the list a pick writes.
TEST_F(NewAdPickers, AHandedOverAdvertKeepsItsMultipleChoiceValue) {
  // Category 0 here: the category comes from the advert, which carries 14.
  auto form = showFormForMax(0);
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(777002);
  advert->setTitle(std::string("Pflegefachperson gesucht"));
  advert->setCategoryId(14);
  advert->setIsFullyPopulated(true);
  velmo::VLAdvertDetail::AttributeList values;
  for (const auto& [attributeId, entryId] : {std::pair{38, 3801}, std::pair{39, 3902}}) {
    auto value = velmo::VLAdvertDetailAttribute::create();
    value->setAttributeId(attributeId);
    value->setAttributeEntryId(entryId);
    values.push_back(value);
  }
  advert->setAttributes(values);
  env()->state().setAdvertDetail(advert);
  // Handing the advert over takes effect only when the form appears again.
  reappear(*form);
  EXPECT_EQ(rowValue(*form, 38), "Festanstellung");
  EXPECT_EQ(rowValue(*form, 39), "80%") << "a type 11 value of the advert";
  auto workload = velmo::VLAttribute::getById(39);
  ASSERT_NE(workload, nullptr);
  EXPECT_THAT(ids(form->searchParameters()->attributeFilter()->selectedAndAttributeEntriesForAttribute(workload)),
              ::testing::ElementsAre(3902));
}

// A text already stored in the user's search must neither show in the form's input nor be replaced
// by what is typed there. The typed text goes only into the form's parameters and its row.
TEST_F(NewAdPickers, ATextTypedInTheSearchFormsInputGoesIntoRow16AndTheUsersSearchKeepsItsOwn) {
  auto form = showFormForMax(14);
  auto row = app::CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(40),
                                                                        form->populateAttributes());
  ASSERT_NE(row, nullptr);
  auto users = app::SearchHelper::currentSearch();
  // Seeds the user's current search, not the form's parameters, so an input that read the wrong
  // parameters would show this text.
  app::SearchHelper::categoryAttribute(row, std::optional<std::string>("Eigene Suche GmbH"), users);

  auto* input = dynamic_cast<app::AttributeInputViewController*>(tapAttributeRow(*form, 40));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->txtAttributeValue().text(), "") << "the form's own value, not the user's search";
  driver().type(input->txtAttributeValue(), "Muster AG");
  back(*form);

  EXPECT_EQ(app::SearchHelper::inputtedTextForCategoryAttribute(row, form->searchParameters()).value_or(""),
            "Muster AG");
  EXPECT_EQ(app::SearchHelper::inputtedTextForCategoryAttribute(row, users).value_or(""), "Eigene Suche GmbH");
  EXPECT_EQ(rowValue(*form, 40), "Muster AG");
}

// Opens the browser from the category row of each level in turn. Each pick returns to the form and
// adds the row for the next level, named "category_" plus its level.
TEST_F(NewAdPickers, TheCategoryBrowserPicksLevelByLevel) {
  auto form = showFormForMax(0);
  auto pickIn = [&](const char* rowIdentifier, const char* name) {
    // The picture strip above pushes the lower rows below the fold: the row is looked for once scrolled in.
    auto& table = form->tableView();
    ui::TableViewCell* cell = nullptr;
    // Scrolls to each row in turn and searches for the cell only once it is showing. The loop
    // stops at the first showing cell with the wanted identifier.
    for (int section = 0; section < table.numberOfSections() && !cell; ++section)
      for (int r = 0; r < table.numberOfRows(section) && !cell; ++r) {
        table.scrollToRow(ui::IndexPath::forRow(r, section), ui::TableViewScrollPosition::None, false);
        settle();
        cell = ui::testing::Driver::find<ui::TableViewCell>(table, [&](ui::TableViewCell& c) {
          return c.accessibilityIdentifier() == rowIdentifier && ui::testing::Driver::isShowing(c);
        });
      }
    ASSERT_NE(cell, nullptr) << rowIdentifier;
    driver().tap(*cell);
    driver().advance(1);
    settle();
    auto* browser = dynamic_cast<app::CategoriesViewController*>(form->navigationController()->topViewController());
    ASSERT_NE(browser, nullptr) << rowIdentifier;
    // The browser's rows are named after their categories.
    auto* row = ui::testing::Driver::find<ui::TableViewCell>(*browser->view(), [&](ui::TableViewCell& c) {
      return c.accessibilityIdentifier() == name && ui::testing::Driver::isShowing(c);
    });
    ASSERT_NE(row, nullptr) << name;
    driver().tap(*row);
    driver().advance(1);
    settle();
    // Each pick must close the browser and leave the form on top; otherwise the next level's row
    // cannot be reached.
    ASSERT_EQ(form->navigationController()->topViewController(), form.get()) << name;
  };
  pickIn("category_0", "Immobilien");
  // Picking the top level already sets the category in the form's parameters; the deeper picks
  // replace it with the deepest one chosen.
  EXPECT_EQ(form->searchParameters()->categoryId(), 16);
  pickIn("category_1", "Mieten");
  pickIn("category_2", "Wohnungen");
  EXPECT_EQ(form->searchParameters()->categoryId(), 4101);
  std::vector<std::string> chain;
  // Keeps only category-type rows, in layout order, so the chain reads from top level to deepest.
  for (const auto& row : rowsOf(*form))
    if (row.type == app::InsertionRowTypeCategory) chain.push_back(row.value);
  EXPECT_THAT(chain, ::testing::ElementsAre("Immobilien", "Mieten", "Wohnungen"));
  driver().snapshot("insertion-form-category-picked-phone");
}

}  // namespace
