// Numbers and dates typed on the insertion form keep their value, in German, French and Italian alike: the
// member taps the price row (a decimal number), the living space's (a whole one) or "Verfügbar ab" (a
// date), types into the input, goes back and publishes. The field keeps every keystroke; what the row shows
// and what the publication's request carries are checked for each text; a text the input refuses shows
// on its row as typed, in red, and the publication lists it instead of sending anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/TypedNumber.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::NewAdViewController;

constexpr int kFlats = 4101;
constexpr int kHousing = 410;  // has "Verfügbar ab"
constexpr int kAvailableFrom = 36;
constexpr int kLivingSpace = 29;  // whole square metres, 0 to 1000

// Missing: the field left empty where the category needs a value. Decimals: more digits after the mark
// than the value holds (a price's third, a whole number's third).
enum class Outcome { Taken, Missing, NotWhole, OutOfRange, Unreadable, Decimals };

struct NumberCase {
  const char* name;
  const char* row;    // the row's accessibility name: "price", or the attribute's id
  const char* typed;
  Outcome outcome;
  double value;       // what the advert is published with when the number is taken
};

const NumberCase kCases[] = {
    {"DecimalComma", "price", "12,50", Outcome::Taken, 12.5},
    {"DecimalPoint", "price", "12.50", Outcome::Taken, 12.5},
    {"Apostrophe", "price", "1'250", Outcome::Taken, 1250},
    {"TypographicApostropheAndDecimals", "price", "1\u2019250.50", Outcome::Taken, 1250.5},
    {"HighestPrice", "price", "10'000'000", Outcome::Taken, 10000000},
    {"AboveTheRange", "price", "10000001", Outcome::OutOfRange, 0},
    {"TwentyDigits", "price", "12345678901234567890", Outcome::OutOfRange, 0},
    {"Negative", "price", "-5", Outcome::OutOfRange, 0},
    {"GroupOfTwo", "price", "12'50", Outcome::Unreadable, 0},
    {"WholeSpace", "29", "85", Outcome::Taken, 85},
    {"FractionInAWholeNumber", "29", "85.5", Outcome::NotWhole, 0},
    {"FractionCommaInAWholeNumber", "29", "85,5", Outcome::NotWhole, 0},
    {"SpaceAboveTheRange", "29", "1'001", Outcome::OutOfRange, 0},
    {"EmptySpace", "29", "", Outcome::Taken, 0},
    {"EmptyPrice", "price", "", Outcome::Missing, 0},
    // A blank between groups of three is a thousands mark in every language: a space, the no-break space
    // and the narrow one French sets ("1 250,50" once went out as 1).
    {"SpaceGroups", "price", "1 250", Outcome::Taken, 1250},
    {"SpaceGroupsAndDecimalComma", "price", "1 250,50", Outcome::Taken, 1250.5},
    {"NarrowNoBreakSpaceGroups", "price", "1\u202F250,50", Outcome::Taken, 1250.5},
    {"NoBreakSpaceGroups", "price", "1\u00A0250", Outcome::Taken, 1250},
    {"ApostropheAndDecimalPoint", "price", "1'250.50", Outcome::Taken, 1250.5},
    {"BlanksAround", "price", "  1 250 ", Outcome::Taken, 1250},
    {"PlusSign", "price", "+5", Outcome::Taken, 5},
    // The app writes a whole amount "CHF 12.-": the member may too.
    {"WholeAmountDash", "price", "12.-", Outcome::Taken, 12},
    // Any other text stays as typed and is refused whole, never read as another number.
    {"Approximately", "price", "ca. 500", Outcome::Unreadable, 0},
    {"EnglishGrouping", "price", "1,250.50", Outcome::Unreadable, 0},
    {"Exponent", "price", "1e3", Outcome::Unreadable, 0},
    {"CurrencyAfter", "price", "500 CHF", Outcome::Unreadable, 0},
    {"CurrencyBefore", "price", "CHF 1 250.-", Outcome::Unreadable, 0},
    {"TwoBlanks", "price", "1  250", Outcome::Unreadable, 0},
    {"BlankNotBeforeThree", "price", "12 50", Outcome::Unreadable, 0},
    {"LonePoint", "price", ".", Outcome::Unreadable, 0},
    {"LoneComma", "price", ",", Outcome::Unreadable, 0},
    {"SpaceGroupsInAWholeNumber", "29", "1 000", Outcome::Taken, 1000},
    {"SpaceGroupsAboveTheRange", "29", "1 250", Outcome::OutOfRange, 0},
    {"WholeDashInAWholeNumber", "29", "85.-", Outcome::Taken, 85},
    {"ApproximatelyInAWholeNumber", "29", "ca. 85", Outcome::Unreadable, 0},
    {"ExponentInAWholeNumber", "29", "1e3", Outcome::Unreadable, 0},
    // An amount is to the cent: a third digit after the mark is refused, never read as another amount
    // ("1.250" and "1,250" may be a German or an English 1250; they were published as CHF 1.25).
    {"GermanThousands", "price", "1.250", Outcome::Decimals, 0},
    {"EnglishThousands", "price", "1,250", Outcome::Decimals, 0},
    {"ThreeDecimals", "price", "12.345", Outcome::Decimals, 0},
    {"TenthOfACent", "price", "0.004", Outcome::Decimals, 0},
    {"Cents", "price", "0.05", Outcome::Taken, 0.05},
    {"ThousandsInAWholeNumber", "29", "1.000", Outcome::Decimals, 0},
    {"ZerosInAWholeNumber", "29", "85,00", Outcome::Taken, 85},
};

// The form of a member who has filled in everything a publication needs, in the language given.
class TypedValueForm : public insertiontest::InsertionScreenTest {
 protected:
  void open(int language, int categoryId) {
    context()->localization().setCurrentLanguage(language);
    logIn("max", "max-secret");
    form = make<NewAdViewController>();
    bar = tabs(form);
    settleAll();
    fill(categoryId);
  }
  std::string language() { return context()->localization().appLanguageIsoString().value_or("?"); }

  void reappear() { InsertionScreenTest::reappear(*form); }
  void fill(int categoryId) { fillPassingFlat(*form, categoryId); }

  ui::IndexPath pathOf(const std::string& name) const {
    for (int s = 0; s < static_cast<int>(form->layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form->layout()[static_cast<size_t>(s)].size()); ++r)
        if (form->titleForAutomation(form->pairAtIndexPath({s, r})->type(), {s, r}) == name) return {s, r};
    return {-1, -1};
  }
  app::SelectionCell* rowCell(const std::string& name) {
    const auto path = pathOf(name);
    if (path.section < 0) return nullptr;
    form->tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    return dynamic_cast<app::SelectionCell*>(form->tableView().cellForRow(path));
  }
  std::string box() const {
    auto note = form->headerView()->messageView();
    return note && note->superview() ? note->lblDescription->text() : std::string();
  }
  std::string sentence(const std::string& key) const {
    auto lookup = [this](const std::string& k) { return env()->text(k); };
    return app::FailedChecksText::shown(key, lookup, app::FailedChecksText::catalogueAttributeName).value_or("");
  }
  void publish() {
    form->navigationItem().rightBarButtonItem()->trigger();
    settleAll();
    settleAll();
  }

  std::shared_ptr<NewAdViewController> form;
  std::shared_ptr<ui::TabBarController> bar;
};

class TypedNumbers : public TypedValueForm, public ::testing::WithParamInterface<std::tuple<int, NumberCase>> {
 protected:
  void SetUp() override {
    TypedValueForm::SetUp();
    open(std::get<0>(GetParam()), kFlats);
  }
  const NumberCase& number() const { return std::get<1>(GetParam()); }

  // The member taps the row, types the text into the number input and goes back.
  void typeInto(const std::string& name, const std::string& typed) {
    auto* cell = rowCell(name);
    ASSERT_NE(cell, nullptr) << name;
    driver().tap(*cell);
    settleAll();
    auto* top = form->navigationController()->topViewController();
    auto* input = dynamic_cast<app::NewAdFreeTextViewCtronller*>(top);
    ASSERT_NE(input, nullptr) << "the row opens the number input";
    driver().pressBackspace(input->txtValue(), static_cast<int>(input->txtValue().text().size()));
    driver().type(input->txtValue(), typed);
    ASSERT_EQ(input->txtValue().text(), typed) << "no keystroke is dropped";
    if (number().outcome == Outcome::Taken || number().outcome == Outcome::Missing) {
      EXPECT_EQ(input->lblRefused().text(), "") << "a number taken says nothing";
    } else if (!app::TypedNumber::isBeginning(typed)) {
      EXPECT_NE(input->lblRefused().text(), "")
          << "a text that can no longer be a number says so as it is typed";
    }
    // The input closes on the return key: every refused text says why under the field at that moment,
    // also one that was still the beginning of a number as it was typed ("12 50").
    driver().pressReturn(input->txtValue());
    settle();
    EXPECT_EQ(input->lblRefused().text(), line()) << "the line as the input closes";
    if (!line().empty()) {
      EXPECT_TRUE(ui::testing::Driver::isShowing(input->lblRefused()));
      EXPECT_THAT(layoutFaults(), ::testing::IsEmpty()) << "the line shows whole";
    }
    if (snapshotted())
      driver().snapshot("insertion-number-input-" + std::string(number().name) + "-" + language());
    ASSERT_NO_FATAL_FAILURE(insertiontest::runSteps(window(), *env(), "back\n", [this] { settleAll(); }));
    ASSERT_EQ(form->navigationController()->topViewController(), form.get());
  }
  // What the field says of the text once the member is done with it, in the app's language.
  std::string line() const {
    const auto& c = number();
    const bool price = std::string(c.row) == "price";
    const std::string grouped = app::Helper::formattedDouble(1250);
    switch (c.outcome) {
      case Outcome::Taken:
      case Outcome::Missing: return "";
      case Outcome::NotWhole: return env()->text("apps.insertion.numberwhole");
      case Outcome::OutOfRange:
        return kit::DVLocalization::substitute(env()->text("apps.insertion.numberrange"),
                                               {"0", app::Helper::formattedDouble(price ? 10000000 : 1000)});
      case Outcome::Unreadable:
        return kit::DVLocalization::substitute(env()->text("apps.insertion.numberrefused"),
                                               {price ? "12" + app::TypedNumber::decimalMark() + "50" : "1250"});
      case Outcome::Decimals:
        return kit::DVLocalization::substitute(
            env()->text(price ? "apps.insertion.numbercents" : "apps.insertion.numberwholegroups"), {grouped});
    }
    return "?";
  }
  // The cases a person looks at in each language.
  bool snapshotted() const {
    const std::string name = number().name;
    return name == "TwentyDigits" || name == "FractionInAWholeNumber" || name == "Approximately" ||
           name == "SpaceGroupsAndDecimalComma" || name == "GermanThousands" || name == "BlankNotBeforeThree";
  }
};

TEST_P(TypedNumbers, TheRowAndThePublicationKeepTheValueTypedOrRefuseIt) {
  const auto& c = number();
  ASSERT_NO_FATAL_FAILURE(typeInto(c.row, c.typed));
  const bool price = std::string(c.row) == "price";
  const bool taken = c.outcome == Outcome::Taken || c.outcome == Outcome::Missing;

  // The row: the number as the app writes it, or the text refused, in red.
  auto* cell = rowCell(c.row);
  ASSERT_NE(cell, nullptr);
  const std::string shown = cell->detailTextLabel()->text();
  if (!taken) {
    EXPECT_EQ(shown, c.typed);
  } else if (c.value == 0) {
    EXPECT_EQ(shown, "");
  } else if (price) {
    EXPECT_EQ(shown, app::Helper::formattedPrice(c.value));
    if (language() == "de" && c.value == 1250.5) {
      EXPECT_EQ(shown, "CHF 1\u2019250.50");
    }
  } else {
    EXPECT_EQ(shown, std::to_string(static_cast<long long>(c.value)));
  }
  EXPECT_EQ(cell->detailTextLabel()->textColor() == env()->theme().redColor(), !taken);
  if (snapshotted())
    driver().snapshot("insertion-number-refused-row-" + std::string(c.name) + "-" + language());

  publish();
  const auto inserts = requestsTo("POST", "advertdetails/insert");
  if (c.outcome == Outcome::Missing) {
    EXPECT_TRUE(inserts.empty());
    EXPECT_EQ(box(), sentence("#•ATTRIBUTE_PRICE"));
    return;
  }
  if (!taken) {
    EXPECT_TRUE(inserts.empty()) << "a refused number sends nothing";
    const std::string id = price ? "1" : c.row;
    const bool whole = c.outcome == Outcome::NotWhole || (c.outcome == Outcome::Decimals && !price);
    const char* prefix = whole                              ? "#•AttributeNumberWhole:"
                         : c.outcome == Outcome::OutOfRange ? "#•AttributeNumberRange:"
                                                            : "#•AttributeNumberInvalid:";
    EXPECT_EQ(box(), sentence(prefix + id)) << "one line for the one field";
    EXPECT_EQ(box().find("\u2022", 4), std::string::npos) << box();
    if (snapshotted()) {
      form->tableView().setContentOffset({0, 0});
      settle();
      driver().snapshot("insertion-number-refused-box-" + std::string(c.name) + "-" + language());
    }
    return;
  }
  EXPECT_EQ(box(), "");
  ASSERT_EQ(inserts.size(), 1u) << box();
  const auto body = nlohmann::json::parse(inserts.front().body);
  const auto& attributes = body["Attributes"];
  if (price) {
    EXPECT_DOUBLE_EQ(body.value("Price", -1.0), c.value);
    ASSERT_TRUE(attributes.contains("1")) << body.dump();
    EXPECT_DOUBLE_EQ(std::stod(attributes.value("1", "")), c.value);
  } else if (c.value == 0) {
    EXPECT_FALSE(attributes.contains(c.row)) << body.dump();
    EXPECT_DOUBLE_EQ(body.value("Price", -1.0), 1500);
  } else {
    EXPECT_EQ(attributes.value(c.row, ""), std::to_string(static_cast<long long>(c.value))) << body.dump();
    EXPECT_DOUBLE_EQ(body.value("Price", -1.0), 1500);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedNumbers,
                         ::testing::Combine(::testing::Values(1, 3, 4), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           const int language = std::get<0>(info.param);
                           return std::string(language == 1 ? "de" : language == 3 ? "fr" : "it") + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- dates ----

// "Verfügbar ab" of a flat for rent: a day is taken as the day it names (as the app shows dates or as
// yyyy-mm-dd); any other text is refused whole, never read as another day nor dropped without a word.
struct DateCase {
  const char* name;
  const char* typed;
  const char* row;  // the row once the day is taken; nullptr: refused
};

const DateCase kDateCases[] = {
    {"AsShown", "1.3.2027", "01.03.2027"},
    {"YearMonthDay", "2027-03-01", "01.03.2027"},
    {"NoSuchDay", "31.02.2027", nullptr},
    {"LetterAfterTheYear", "1.3.27x", nullptr},
    {"TwoDigitYear", "1.3.27", nullptr},
    {"NoSuchMonth", "2027-13-01", nullptr},
    {"Zeros", "00.00.0000", nullptr},
    {"Words", "ab sofort", nullptr},
};

class TypedDates : public TypedValueForm, public ::testing::WithParamInterface<std::tuple<int, DateCase>> {
 protected:
  void SetUp() override {
    TypedValueForm::SetUp();
    open(std::get<0>(GetParam()), kHousing);
  }
  const DateCase& date() const { return std::get<1>(GetParam()); }
  bool snapshotted() const { return std::string(date().name) == "NoSuchDay"; }

  // The member taps the date's row, empties the field, types the text and taps "OK": the input, when it
  // stays.
  app::AttributeInputViewController* typeDate(const std::string& typed) {
    auto* cell = rowCell(std::to_string(kAvailableFrom));
    EXPECT_NE(cell, nullptr);
    if (!cell) return nullptr;
    driver().tap(*cell);
    settleAll();
    auto* input = dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
    EXPECT_NE(input, nullptr) << "the row opens the date input";
    if (!input) return nullptr;
    driver().pressBackspace(input->txtAttributeValue(), static_cast<int>(input->txtAttributeValue().text().size()));
    driver().type(input->txtAttributeValue(), typed);
    EXPECT_EQ(input->txtAttributeValue().text(), typed) << "no keystroke is dropped";
    driver().tap(*input->btnDone());
    settleAll();
    return form->navigationController()->topViewController() == form.get() ? nullptr : input;
  }
  void back() {
    ASSERT_NO_FATAL_FAILURE(insertiontest::runSteps(window(), *env(), "back\n", [this] { settleAll(); }));
    ASSERT_EQ(form->navigationController()->topViewController(), form.get());
  }
  // Row 16's day ("" for none).
  std::string heldText() {
    return form->searchParameters()
        ->attributeFilter()
        ->selectedTextForAttribute(velmo::VLAttribute::getById(kAvailableFrom))
        .value_or("");
  }
  std::string insertedDate() {
    const auto inserts = requestsTo("POST", "advertdetails/insert");
    EXPECT_EQ(inserts.size(), 1u) << box();
    if (inserts.size() != 1) return "<no insert>";
    return nlohmann::json::parse(inserts.front().body)["Attributes"].value("36", "<none>");
  }
};

TEST_P(TypedDates, ADayIsTakenAsTheDayItNamesAndAnyOtherTextRefusedWithAWord) {
  const auto& c = date();
  const auto& red = env()->theme().redColor();
  // A day held before: a refused text must not leave it to be sent.
  ASSERT_EQ(typeDate("15.04.2027"), nullptr);
  ASSERT_EQ(heldText(), "2027-04-15");

  auto* input = typeDate(c.typed);
  if (c.row) {
    ASSERT_EQ(input, nullptr) << "a day is taken and the input goes";
    auto* cell = rowCell(std::to_string(kAvailableFrom));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->detailTextLabel()->text(), c.row);
    EXPECT_NE(cell->detailTextLabel()->textColor(), red);
    publish();
    EXPECT_EQ(box(), "");
    EXPECT_EQ(insertedDate(), "2027-03-01T00:00:00");
    return;
  }

  // The input stays, red, and says what a date needs.
  ASSERT_NE(input, nullptr) << "a text naming no day keeps the input";
  EXPECT_EQ(input->txtAttributeValue().text(), c.typed);
  EXPECT_EQ(input->txtAttributeValue().textColor(), red);
  EXPECT_EQ(input->lblRefused().text(), env()->text("apps.insertion.daterefused"));
  EXPECT_TRUE(ui::testing::Driver::isShowing(input->lblRefused()));
  if (snapshotted()) driver().snapshot("insertion-date-input-refused-" + language());
  ASSERT_NO_FATAL_FAILURE(back());

  // The row shows the text as typed, in red; the day held before is gone from the advert.
  auto* cell = rowCell(std::to_string(kAvailableFrom));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->detailTextLabel()->text(), c.typed);
  EXPECT_EQ(cell->detailTextLabel()->textColor(), red);
  EXPECT_EQ(heldText(), "");
  if (snapshotted()) driver().snapshot("insertion-date-refused-row-" + language());

  // A publication names the field and sends nothing.
  publish();
  EXPECT_TRUE(requestsTo("POST", "advertdetails/insert").empty()) << "a refused date sends nothing";
  EXPECT_EQ(box(), sentence("#•AttributeDateInvalid:36"));
  if (snapshotted()) {
    form->tableView().setContentOffset({0, 0});
    settle();
    driver().snapshot("insertion-date-refused-box-" + language());
  }

  // Opened again, the input shows the text refused and why; a day typed over it is taken and published.
  auto* cellAgain = rowCell(std::to_string(kAvailableFrom));
  ASSERT_NE(cellAgain, nullptr);
  driver().tap(*cellAgain);
  settleAll();
  input = dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->txtAttributeValue().text(), c.typed);
  EXPECT_EQ(input->lblRefused().text(), env()->text("apps.insertion.daterefused"));
  ASSERT_NO_FATAL_FAILURE(back());
  EXPECT_EQ(rowCell(std::to_string(kAvailableFrom))->detailTextLabel()->text(), c.typed)
      << "left as it was, the text stays refused";
  ASSERT_EQ(typeDate("01.03.2027"), nullptr);
  cell = rowCell(std::to_string(kAvailableFrom));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->detailTextLabel()->text(), "01.03.2027");
  EXPECT_NE(cell->detailTextLabel()->textColor(), red);
  publish();
  EXPECT_EQ(box(), "");
  EXPECT_EQ(insertedDate(), "2027-03-01T00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedDates,
                         ::testing::Combine(::testing::Values(1, 3, 4), ::testing::ValuesIn(kDateCases)),
                         [](const auto& info) {
                           const int language = std::get<0>(info.param);
                           return std::string(language == 1 ? "de" : language == 3 ? "fr" : "it") + "_" +
                                  std::get<1>(info.param).name;
                         });

// An emptied field clears a refused date as it clears a day: the advert goes without one.
class EmptiedDates : public TypedDates {};

TEST_P(EmptiedDates, AnEmptiedFieldClearsARefusedDate) {
  ASSERT_NE(typeDate(date().typed), nullptr);
  ASSERT_NO_FATAL_FAILURE(back());
  ASSERT_EQ(typeDate(""), nullptr) << "an empty field is taken";
  auto* cell = rowCell(std::to_string(kAvailableFrom));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->detailTextLabel()->text(), "");
  EXPECT_EQ(heldText(), "");
  publish();
  EXPECT_EQ(box(), "");
  EXPECT_EQ(insertedDate(), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Languages, EmptiedDates,
                         ::testing::Combine(::testing::Values(1, 3, 4), ::testing::Values(kDateCases[2])),
                         [](const auto& info) {
                           const int language = std::get<0>(info.param);
                           return std::string(language == 1 ? "de" : language == 3 ? "fr" : "it");
                         });

}  // namespace
