/*
 * Tests the insertion form's value pickers: the numeric input pushed from a form row, the
 * single-choice list, the subtitle cell and the category suggestion placeholder. The NumericInput
 * fixture logs in, shows a new-advert form inside tabs, finds a row by its automation title by
 * walking every section and row of the form's layout, taps it and returns the input now on top of
 * the navigation stack. Each numeric test types into that input, pops it without animation and
 * settles. Only then does it read the value back, in two places: the price or attribute range in
 * the form's search parameters, and the display string held by the row's pair.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/insertion/InsertionCategoryViewController.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/screens/insertion/SubTitleCell.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::NewAdFreeTextViewCtronller;
using app::NewAdViewController;
using insertiontest::InsertionScreenTest;

class NumericInput : public InsertionScreenTest {
 protected:
  // Logs in before the form is made and puts the form in tabs; the helpers below rely on the form
  // having a navigation controller.
  std::shared_ptr<NewAdViewController> showFormForMax() {
    logIn("max", "max-secret");
    auto form = make<NewAdViewController>();
    tabs(form);
    return form;
  }
  // Taps the form's row of that kind and answers the number input it pushed.
  std::shared_ptr<NewAdFreeTextViewCtronller> openInput(NewAdViewController& form, const std::string& identifier) {
    // Indexes are walked as ints because IndexPath takes ints. The first row whose automation
    // title matches is tapped, and nullptr comes back when none matches.
    for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        if (form.titleForAutomation(form.pairAtIndexPath(path)->type(), path) != identifier) continue;
        driver().tapRow(form.tableView(), path);
        settle();
        driver().advance(1);  // the push is animated
        // After the animation has run, the top controller is whatever the tap pushed, or still the
        // form if the tap pushed nothing.
        auto* top = form.navigationController()->topViewController();
        // The dynamic cast yields nullptr when the top screen is not a numeric input, so a wrong
        // identifier fails at the caller's ASSERT_NE.
        return top ? std::dynamic_pointer_cast<NewAdFreeTextViewCtronller>(top->shared_from_this()) : nullptr;
      }
    return nullptr;
  }
  std::string rowValue(NewAdViewController& form, int type) {
    for (const auto& section : form.layout())
      for (const auto& pair : section)
        if (pair->type() == type) {
          // The value is copied into a local so the pointer form of any_cast can be used; that
          // form gives null on a type mismatch instead of throwing.
          const std::any value = pair->value();
          const auto* text = std::any_cast<std::string>(&value);
          return text ? *text : "<none>";
        }
    return "<no row>";
  }
  // The value of the row of that accessibility name.
  std::string namedRowValue(NewAdViewController& form, const std::string& identifier) {
    // Same walk as openInput, but it reads the row instead of tapping it. This reaches attribute
    // rows named by their attribute id, such as "4".
    for (int s = 0; s < static_cast<int>(form.layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form.layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        auto pair = form.pairAtIndexPath(path);
        if (form.titleForAutomation(pair->type(), path) != identifier) continue;
        const std::any value = pair->value();
        const auto* text = std::any_cast<std::string>(&value);
        return text ? *text : "<none>";
      }
    return "<no row>";
  }
  // The price is read from the search parameters' range for the price attribute, not from the row.
  // The tests expect the entered number on the from side and 0 on the to side.
  velmo::VLRange priceRange(NewAdViewController& form) {
    return form.searchParameters()->attributeFilter()->selectedRangeForAttribute(
        form.categoryAttributePrice()->attribute());
  }
};

TEST_F(NumericInput, LeavingWith250StoresItAsTheFromSideAndTheFormShowsIt) {
  auto form = showFormForMax();
  auto input = openInput(*form, "price");
  ASSERT_NE(input, nullptr);
  // The input is titled after the row, shows the currency as its unit and takes focus at once.
  EXPECT_EQ(input->navigationItem().title(), "Preis");
  EXPECT_EQ(input->lblTitle().text(), "CHF") << "the unit";
  EXPECT_TRUE(input->txtValue().isFirstResponder());
  // A letter is never dropped to let the digits after it make another number: the text stands and is
  // said to be refused.
  driver().type(input->txtValue(), "25x0");
  EXPECT_EQ(input->txtValue().text(), "25x0");
  EXPECT_NE(input->lblRefused().text(), "");
  // Four backspaces remove all of "25x0" before the clean number is typed.
  driver().pressBackspace(input->txtValue(), 4);
  driver().type(input->txtValue(), "250");
  EXPECT_EQ(input->lblRefused().text(), "");
  driver().snapshot("insertion-numeric-input-phone");
  // A non-animated pop followed by settle is the point at which the typed value reaches the form.
  form->navigationController()->popViewController(false);
  settle();
  const auto range = priceRange(*form);
  EXPECT_DOUBLE_EQ(range.from, 250);
  EXPECT_DOUBLE_EQ(range.to, 0);
  // The row formats a whole amount with the currency first and ".-" after, so 250 shows as "CHF
  // 250.-". The advert's own price is set as well.
  EXPECT_EQ(rowValue(*form, app::InsertionRowTypePrice), "CHF 250.-");
  EXPECT_DOUBLE_EQ(form->advert()->price(), 250);
}

TEST_F(NumericInput, OnTheTabletTheInputOpensInTheFormsColumn) {
  // The device must be chosen before the form is built, so the whole screen is laid out for the
  // tablet.
  useDevice(ui::Device::pad());
  auto form = showFormForMax();
  driver().snapshot("insertion-form-empty-tablet");
  auto input = openInput(*form, "price");
  ASSERT_NE(input, nullptr);
  // On the tablet the input is pushed onto the form's own navigation controller, not shown in a
  // separate container.
  EXPECT_EQ(input->navigationController(), form->navigationController());
  driver().type(input->txtValue(), "250");
  driver().snapshot("insertion-numeric-input-tablet");
  form->navigationController()->popViewController(false);
  settle();
  EXPECT_EQ(rowValue(*form, app::InsertionRowTypePrice), "CHF 250.-");
}

TEST_F(NumericInput, ALargePriceShowsInFullAndComesBackUnchangedWhenNotEdited) {
  auto form = showFormForMax();
  auto price = form->categoryAttributePrice()->attribute();
  // The range is stored before the input opens, so the input starts from 1234567.89 rather than
  // empty.
  form->searchParameters()->attributeFilter()->numericRange(price->numericRange(), {1234567.89, 0, false});
  auto input = openInput(*form, "price");
  ASSERT_NE(input, nullptr);
  // The input shows the raw number without grouping. The row groups thousands with a right single
  // quote and keeps both decimals, while the stored value stays exactly 1234567.89.
  EXPECT_EQ(input->txtValue().text(), "1234567.89");
  form->navigationController()->popViewController(false);
  settle();
  EXPECT_DOUBLE_EQ(priceRange(*form).from, 1234567.89);
  EXPECT_EQ(rowValue(*form, app::InsertionRowTypePrice), "CHF 1\u2019234\u2019567.89");
}

TEST_F(NumericInput, AnIntegerAttributeRefusesAFractionAsAWholeAndShowsAStoredZeroAsEmpty) {
  auto form = showFormForMax();
  // Changing the category changes which attribute rows the form lists.
  form->selectedCategory(velmo::VLCategory::getById(113));
  // Pushing and popping another screen makes the form appear again before its rows are searched
  // for attribute 4.
  form->navigationController()->pushViewController(make<accounttest::AskingScreen>(), false);
  settle();
  form->navigationController()->popViewController(false);
  settle();
  // Attribute 4 (first registration, a year) is an integer without options.
  auto input = openInput(*form, "4");
  ASSERT_NE(input, nullptr);
  // A stored zero is shown as empty text.
  EXPECT_EQ(input->txtValue().text(), "");
  driver().type(input->txtValue(), "20.15");
  EXPECT_EQ(input->txtValue().text(), "20.15") << "the point is not dropped: 20.15 never becomes 2015";
  // For an integer attribute "20.15" is refused whole, with the whole-number message. It is not
  // trimmed to digits.
  EXPECT_EQ(input->lblRefused().text(), env()->text("apps.insertion.numberwhole"));
  form->navigationController()->popViewController(false);
  settle();
  // Looks up attribute 4 among the form's populated attributes to get the key under which its
  // range is stored.
  auto year = app::CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(4),
                                                                           form->populateAttributes());
  const auto range = form->searchParameters()->attributeFilter()->selectedRangeForAttribute(year->attribute());
  EXPECT_DOUBLE_EQ(range.from, 0) << "a refused number leaves no value";
  EXPECT_EQ(namedRowValue(*form, "4"), "20.15") << "the row shows what was refused";

  // Put right: the year is taken.
  input = openInput(*form, "4");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->txtValue().text(), "20.15");
  // Clears the field directly instead of with backspaces before the valid year is typed.
  input->txtValue().setText("");
  driver().type(input->txtValue(), "2015");
  EXPECT_EQ(input->lblRefused().text(), "");
  form->navigationController()->popViewController(false);
  settle();
  const auto filter = form->searchParameters()->attributeFilter();
  EXPECT_DOUBLE_EQ(filter->selectedRangeForAttribute(year->attribute()).from, 2015);
  EXPECT_EQ(namedRowValue(*form, "4"), "2015");
}

TEST_F(NumericInput, LeavingAnEditedFieldEmptyStoresZero) {
  auto form = showFormForMax();
  auto price = form->categoryAttributePrice()->attribute();
  // Seeds 90 so that the field starts non-empty and the two backspaces below empty it.
  form->searchParameters()->attributeFilter()->numericRange(price->numericRange(), {90, 0, false});
  auto input = openInput(*form, "price");
  ASSERT_NE(input, nullptr);
  driver().pressBackspace(input->txtValue(), 2);
  EXPECT_EQ(input->txtValue().text(), "");
  form->navigationController()->popViewController(false);
  settle();
  // An emptied field stores 0 on the from side, and a zero price row shows "" rather than "CHF
  // 0.-".
  EXPECT_DOUBLE_EQ(priceRange(*form).from, 0);
  EXPECT_EQ(rowValue(*form, app::InsertionRowTypePrice), "");
}

// ---- single choice ----

class ChoiceRecorder : public app::SingleSectionViewDelegate {
 public:
  // Keeps every reported pair in order, so a test can tell one report from several.
  void didSelectPair(const std::shared_ptr<velmo::Pair>& pair) override { chosen.push_back(pair); }
  std::vector<std::shared_ptr<velmo::Pair>> chosen;
};

TEST_F(InsertionScreenTest, TheSingleChoiceReportsTheTappedRowOnceAndGoesBack) {
  auto list = make<app::SingleSelectionViewController>();
  auto recorder = std::make_shared<ChoiceRecorder>();
  list->delegate = recorder;
  std::vector<std::shared_ptr<velmo::Pair>> pairs;
  // The three pairs have titles and empty values. The test compares pointers, so the titles only
  // matter for the snapshot.
  for (const char* title : {"#Form", "#Phone", "#Form & Phone"}) pairs.push_back(velmo::Pair::pairWithTitle(title, {}));
  list->setData(pairs);
  // An asking screen is shown first as the stack's root, which gives the list a screen to go back
  // to.
  auto stack = show(make<accounttest::AskingScreen>());
  stack->pushViewController(list, false);
  settle();
  driver().snapshot("insertion-single-choice-phone");
  ASSERT_TRUE(driver().tapRow(list->tableView(), {0, 1}));
  settle();
  ASSERT_EQ(recorder->chosen.size(), 1u);
  // The reported pair is the very object passed in at index 1, not an equal copy.
  EXPECT_EQ(recorder->chosen[0], pairs[1]);
  // After the tap the list has popped itself, leaving only the root.
  EXPECT_EQ(stack->viewControllers().size(), 1u) << "back to the opener";
}

TEST_F(InsertionScreenTest, ASubTitleCellShowsABlankValueAsAnEmptyLine) {
  for (const char* value : {"", "   \n ", "Bahnhofstrasse 1\n8001 Zurich"}) {
    auto cell = std::make_shared<app::SubTitleCell>(env()->theme());
    // awakeFromNib runs before setData, as it does for a cell loaded from a nib.
    cell->awakeFromNib();
    cell->setData(velmo::Pair::pairWithTitle("#Standort des Angebotes", std::string(value)));
    const std::string shown = cell->detailTextLabel()->text();
    // A value made only of spaces and newlines is shown as "". For example "   \n " finds no other
    // character, so the expected text is empty, while the address keeps its inner newline.
    EXPECT_EQ(shown, std::string(value).find_first_not_of(" \n") == std::string::npos ? "" : value) << value;
  }
}

TEST_F(InsertionScreenTest, TheCategorySuggestionPlaceholderShowsItsFixedTextsAndTenRows) {
  auto screen = make<app::InsertionCategoryViewController>();
  auto* placeholder = screen.get();
  show(screen);
  settle();
  EXPECT_EQ(placeholder->navigationItem().title(), "Kategorien");
  // The placeholder has ten fixed rows in section 0, whatever the input.
  ASSERT_EQ(placeholder->tableView().numberOfRows(0), 10);
  EXPECT_EQ(placeholder->tableView().cellForRow({0, 0})->textLabel()->text(), "Immmobilien");
  // Each fixed text must appear on some label anywhere in the screen's view tree.
  for (const char* text : {"KATEGORIE VORSCHILAGE", "Keine passenden Kategorien?", "Kategorie manuell"})
    EXPECT_NE(ui::testing::Driver::find<ui::Label>(*placeholder->view(), [&](ui::Label& l) { return l.text() == text; }),
              nullptr)
        << text;
  driver().snapshot("insertion-category-placeholder-phone");
}

}  // namespace
