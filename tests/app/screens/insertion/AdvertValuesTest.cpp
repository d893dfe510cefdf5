// Every value a member gives an advert on the insertion form reaches the back-end as the row shows it,
// for each attribute type the form offers (1 to 11): in a new advert, and in an own advert edited by
// changing only its price, which sends every other value again as the back-end holds it. Driven by taps
// on what the screens show, against the stand-in; the rows are those of tests/support/AdvertValueTable.h,
// which the kivano-cli tests run too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/AttributeRowPicker.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/TypedNumber.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "tests/support/AdvertValueTable.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using testsupport::HeldValue;
using testsupport::heldValues;
using testsupport::valuesButThePrice;

constexpr int kMax = 42;



class AdvertValues : public insertiontest::InsertionScreenTest {
 protected:
  // The tablet's layout instead of the phone's, and the app's language, before the screens are made.
  virtual bool onPad() const { return false; }
  virtual kit::Language language() const { return kit::Language::German; }
  void SetUp() override {
    InsertionScreenTest::SetUp();
    if (onPad()) useDevice(ui::Device::pad());
    env()->context()->localization().setCurrentLanguage(language());
    logIn("max", "max-secret");
    form = make<app::NewAdViewController>();
    menu = make<app::MyKivanoViewController>();
    bar = showTabs({.insertion = form, .memberArea = menu});
    bar->setSelectedIndex(1);
    settleAll();
  }
  void run(const std::string& script) {
    insertiontest::runSteps(window(), *env(), script, [this] { settleAll(); });
  }
  std::string box() const {
    auto note = form->headerView()->messageView();
    return note && note->superview() ? note->lblDescription->text() : std::string();
  }

  // The row of an attribute: the insertion type's and the price type's rows, else the attribute's own.
  std::optional<ui::IndexPath> rowOf(int attributeId) const {
    for (int s = 0; s < static_cast<int>(form->layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form->layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        const auto type = form->pairAtIndexPath(path)->type();
        if ((attributeId == 208 && type == app::InsertionRowTypeInsertionType) ||
            (attributeId == 207 && type == app::InsertionRowTypePriceType) ||
            (type == app::InsertionRowTypeAttribute &&
             form->titleForAutomation(type, path) == std::to_string(attributeId)))
          return path;
      }
    return std::nullopt;
  }
  std::string rowValue(int attributeId) const {
    const auto path = rowOf(attributeId);
    if (!path) return "<no row>";
    const std::any value = form->pairAtIndexPath(*path)->value();
    const auto* text = std::any_cast<std::string>(&value);
    return text ? *text : "<none>";
  }
  // The balcony's switch, its row scrolled into view.
  bool switchIsOn(int attributeId) {
    const auto path = rowOf(attributeId);
    if (!path) return false;
    form->tableView().scrollToRow(*path, ui::TableViewScrollPosition::Middle, false);
    settle();
    auto* cell = dynamic_cast<app::VLAttributeCheckmarkCell*>(form->tableView().cellForRow(*path));
    return cell && cell->switcher().isOn();
  }
  void expectRow(int attributeId, const std::string& shown) {
    if (attributeId == 37)
      EXPECT_TRUE(switchIsOn(attributeId)) << "the balcony's switch";
    else
      EXPECT_EQ(rowValue(attributeId), shown) << "the row of attribute " << attributeId;
  }

  // An own advert of max's, online, as the back-end holds it.
  int storeOwnAdvert(const testsupport::StoredAdvertCase& c) {
    const nlohmann::json body = testsupport::storedAdvertBody(c, kMax);
    auto saved = standin().store().saveAdvert(kMax, body, true);
    EXPECT_TRUE(saved.status == 200 || saved.status == 201) << saved.body.dump();
    const int id = saved.body.value("Id", 0);
    EXPECT_EQ(standin().store().setAdvertState(kMax, id, true).status, 200);
    return id;
  }

  void editOwnAdvert(int id) { InsertionScreenTest::editOwnAdvert(*bar, *menu, *form, id); }

  // Replaces the amount in the price's input by a new one.
  void changePrice(const std::string& amount) {
    ASSERT_NO_FATAL_FAILURE(run("scroll-to price\ntap price\nwait\n"));
    auto* field = ui::testing::Driver::find<ui::TextField>(window().rootView(), [](ui::TextField& f) {
      return f.accessibilityIdentifier() == "value" && ui::testing::Driver::isShowing(f);
    });
    ASSERT_NE(field, nullptr);
    driver().pressBackspace(*field, static_cast<int>(field->text().size()));
    driver().type(*field, amount);
    ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  }

  nlohmann::json onlyBody(const char* path) {
    const auto sent = requestsTo("POST", path);
    EXPECT_EQ(sent.size(), 1u) << path;
    return sent.empty() ? nlohmann::json::object() : nlohmann::json::parse(sent.front().body);
  }

  std::shared_ptr<app::NewAdViewController> form;
  std::shared_ptr<app::MyKivanoViewController> menu;
  std::shared_ptr<ui::TabBarController> bar;
};

// ---- a new advert ----

class NewAdvertValues : public AdvertValues,
                        public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(NewAdvertValues, EachTypeIsSentAndStoredAsItsRowShowsIt) {
  const auto& [categoryId, categorySteps] = GetParam();
  std::vector<testsupport::AdvertValueCase> cases;
  for (const auto& c : testsupport::advertValueCases())
    if (c.categoryId == categoryId) cases.push_back(c);
  ASSERT_FALSE(cases.empty());
  std::string steps = std::string(R"(
tap "@#Title hinzufugen"
type Gepflegtes Angebot aus erster Hand
key return
wait
tap description
type Sofort verfugbar, Anfragen gerne per Formular.
wait
tap adtype
wait
)") + (categoryId == 410 ? "tap @entry:6\n" : "tap @entry:1\n") +
                      "wait\n" + categorySteps;
  // Jobs have no price.
  if (categoryId != 14)
    steps +=
        "scroll-to pricetype\ntap pricetype\nwait\ntap @entry:15219\nwait\n"
        "scroll-to price\ntap price\nwait\ntype 1500\nback\nwait\n";
  for (const auto& c : cases) steps += c.formSteps;
  ASSERT_NO_FATAL_FAILURE(run(steps));
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    expectRow(c.attributeId, c.formRow);
  }
  ASSERT_NO_FATAL_FAILURE(run(std::string("scroll-to ") + std::to_string(cases.back().attributeId) + "\n"));
  driver().snapshot("insertion-values-" + std::to_string(categoryId) + "-phone");
  ASSERT_NO_FATAL_FAILURE(run(std::string(insertiontest::kAddressSteps) + R"(
tap "@#Publish"
wait-for "@#lhr Inserat ist live" 10
)"));
  EXPECT_EQ(box(), "") << "no failed check";

  const auto body = onlyBody("advertdetails/insert");
  const int id = form->advert()->id();
  const auto stored = standin().store().advert(id);
  ASSERT_TRUE(stored) << id;
  EXPECT_EQ(stored->categoryId, categoryId);
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", attribute " + std::to_string(c.attributeId));
    EXPECT_EQ(body["Attributes"].value(std::to_string(c.attributeId), "<none>"), c.sent)
        << body["Attributes"].dump();
    EXPECT_EQ(heldValues(*stored, c.attributeId), c.held);
  }
}

INSTANTIATE_TEST_SUITE_P(Categories, NewAdvertValues,
                         ::testing::ValuesIn(testsupport::advertValueCategories()),
                         [](const auto& info) { return "Category" + std::to_string(info.param.first); });

// ---- an edit that changes only the price ----

class EditedAdvertValues : public AdvertValues,
                           public ::testing::WithParamInterface<testsupport::StoredAdvertCase> {};

TEST_P(EditedAdvertValues, EveryValueButThePriceIsSentAgainAsStored) {
  const auto& c = GetParam();
  const int id = storeOwnAdvert(c);
  const auto before = standin().store().advert(id);
  ASSERT_TRUE(before);
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(id));
  for (const auto& value : c.values) {
    SCOPED_TRACE("attribute " + std::to_string(value.attributeId));
    expectRow(value.attributeId, value.formRow);
  }
  ASSERT_NO_FATAL_FAILURE(changePrice("19900"));
  // The rows of the category's own attributes, the price changed above them.
  ASSERT_NO_FATAL_FAILURE(
      run("scroll-to " +
          std::to_string(c.values.back().attributeId == 37 ? 36 : c.values.back().attributeId) + "\n"));
  driver().snapshot("insertion-values-edit-" + std::to_string(c.categoryId) + "-phone");
  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait-for \"@#lhr Inserat ist live\" 10\n"));
  EXPECT_EQ(box(), "") << "no failed check";

  const auto body = onlyBody("advertdetails/update");
  EXPECT_EQ(body.value("Id", 0), id);
  EXPECT_EQ(body["Attributes"].value("1", "<none>"), "19900.000000");
  for (const auto& value : c.values) {
    SCOPED_TRACE("attribute " + std::to_string(value.attributeId));
    EXPECT_EQ(body["Attributes"].value(std::to_string(value.attributeId), "<none>"), value.sent)
        << body["Attributes"].dump();
  }
  EXPECT_EQ(body["Attributes"].size(), c.values.size() + 1) << body["Attributes"].dump();
  const auto after = standin().store().advert(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, 19900);
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
}

INSTANTIATE_TEST_SUITE_P(Categories, EditedAdvertValues,
                         ::testing::ValuesIn(testsupport::storedAdvertCases()),
                         [](const auto& info) { return "Category" + std::to_string(info.param.categoryId); });

// "Verfügbar ab" takes a day, typed as the app shows dates or as yyyy-mm-dd; a text that names no day
// stays on the input, red, with a line saying what a date needs, and going back puts it on the row as
// typed, in red, with no day in the advert (TypedNumbersTest publishes such a form).
TEST_F(AdvertValues, ADayIsTakenAsTypedAndATextNamingNoDayIsRefused) {
  ASSERT_NO_FATAL_FAILURE(run(testsupport::advertValueCategories()[1].second));
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\ntype 31.02.2027\ntap @apps.action.ok\nwait\n"));
  auto* input =
      dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(input, nullptr) << "the input stays";
  EXPECT_EQ(input->txtAttributeValue().textColor(), env()->theme().redColor());
  EXPECT_EQ(input->lblRefused().text(), env()->text("apps.insertion.daterefused"));
  driver().snapshot("insertion-values-date-refused-phone");
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  EXPECT_EQ(rowValue(36), "31.02.2027");
  auto available = velmo::VLAttribute::getById(36);
  ASSERT_NE(available, nullptr);
  EXPECT_EQ(form->searchParameters()->attributeFilter()->selectedTextForAttribute(available).value_or(""), "");

  ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\n"));
  input = dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->txtAttributeValue().text(), "31.02.2027");
  driver().pressBackspace(input->txtAttributeValue(), static_cast<int>(input->txtAttributeValue().text().size()));
  EXPECT_EQ(input->lblRefused().text(), "") << "an emptied field is no longer refused";
  ASSERT_NO_FATAL_FAILURE(run("type 2027-03-01\ntap @apps.action.ok\nwait\n"));
  EXPECT_EQ(form->navigationController()->topViewController(), form.get());
  EXPECT_EQ(rowValue(36), "01.03.2027");
  EXPECT_EQ(form->searchParameters()->attributeFilter()->selectedTextForAttribute(available), "2027-03-01");
  // Opened again, the input shows the day as the row does.
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\n"));
  input = dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->txtAttributeValue().text(), "01.03.2027");
}

// ---- days far ahead and far back, and the forms a reply writes a day in ----

// "Verfügbar ab" of a flat for rent as the back-end holds it (and, rewritten, as its reply writes it), what
// the member types over it (nothing: only the price is changed), and then the row, what the edit sends and
// what the back-end holds. A day is kept as the day it names in every year from 0001 to 9999: never
// wrapped into another century through the clock's nanoseconds (9999-12-31 became 1816-03-29, a typed
// 01.01.2300 showed as 1715-06-13 and deleted the day held), never read as no day.
struct DateCase {
  const char* name;
  const char* held;     // the back-end's "InputDate"
  const char* written;  // how its reply writes it (nullptr: as held)
  const char* typed;    // typed over it on the form (nullptr: left alone)
  const char* row;      // the form's row after that
  const char* sent;     // the update's "36"
};

const DateCase kDateCases[] = {
    {"FirstDayOfYear1", "0001-01-01T00:00:00", nullptr, nullptr, "01.01.0001", "0001-01-01T00:00:00"},
    {"LeapDay1600", "1600-02-29T00:00:00", nullptr, nullptr, "29.02.1600", "1600-02-29T00:00:00"},
    {"Year2262", "2262-04-12T00:00:00", nullptr, nullptr, "12.04.2262", "2262-04-12T00:00:00"},
    {"Year2300", "2300-01-01T00:00:00", nullptr, nullptr, "01.01.2300", "2300-01-01T00:00:00"},
    {"LastDayOfYear9999", "9999-12-31T00:00:00", nullptr, nullptr, "31.12.9999", "9999-12-31T00:00:00"},
    // The reply's other ways of writing the day name that day (an offset the writer's calendar day).
    {"WrittenAsADay", "2027-03-01T00:00:00", "2027-03-01", nullptr, "01.03.2027", "2027-03-01T00:00:00"},
    {"WrittenInUtc", "2027-03-01T00:00:00", "2027-03-01T00:00:00Z", nullptr, "01.03.2027",
     "2027-03-01T00:00:00"},
    {"WrittenWithAnOffset", "2027-03-01T00:00:00", "2027-03-01T00:00:00+01:00", nullptr, "01.03.2027",
     "2027-03-01T00:00:00"},
    {"Typed2300", "2027-03-01T00:00:00", nullptr, "01.01.2300", "01.01.2300", "2300-01-01T00:00:00"},
    {"Typed9999", "2027-03-01T00:00:00", nullptr, "9999-12-31", "31.12.9999", "9999-12-31T00:00:00"},
    {"TypedYear1", "2027-03-01T00:00:00", nullptr, "1.1.0001", "01.01.0001", "0001-01-01T00:00:00"},
    // Year 0 is no year: refused on the input; going back puts the text on the row (TypedYear0 below).
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class EditedDates : public AdvertValues, public ::testing::WithParamInterface<DateCase> {};

TEST_P(EditedDates, ADayIsShownSentAndHeldAsTheDayItNames) {
  const auto& c = GetParam();
  testsupport::StoredAdvertCase flat = testsupport::storedAdvertCases()[1];
  ASSERT_EQ(flat.categoryId, 410);
  for (auto& [key, value] : flat.attributes)
    if (key == "36") value = c.held;
  const int id = storeOwnAdvert(flat);
  const auto before = standin().store().advert(id);
  ASSERT_TRUE(before);
  ASSERT_EQ(heldValues(*before, 36), (std::vector<HeldValue>{{0, std::nullopt, std::nullopt, c.held}}));
  auto rewritten = std::make_shared<std::atomic<int>>(0);
  if (c.written) {
    // A back-end that writes the day its own way in every reply.
    standin().rewriteReplies(
        "GET", "",
        [held = std::string(c.held), written = std::string(c.written), rewritten](const std::string& body) {
          auto reply = nlohmann::json::parse(body, nullptr, false);
          if (reply.is_discarded()) return body;
          std::function<void(nlohmann::json&)> rewrite = [&](nlohmann::json& node) {
            if (node.is_object() && node.value("AttributeId", 0) == 36 &&
                node.value("InputDate", "") == held) {
              node["InputDate"] = written;
              ++*rewritten;
            }
            if (node.is_structured())
              for (auto& child : node) rewrite(child);
          };
          rewrite(reply);
          return reply.dump();
        });
  }
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(id));
  if (c.written) {
    EXPECT_GT(rewritten->load(), 0) << "the form read the day as the reply wrote it";
  }
  if (c.typed) {
    ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\n"));
    auto* input =
        dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
    ASSERT_NE(input, nullptr);
    driver().pressBackspace(input->txtAttributeValue(),
                            static_cast<int>(input->txtAttributeValue().text().size()));
    driver().type(input->txtAttributeValue(), c.typed);
    ASSERT_NO_FATAL_FAILURE(run("tap @apps.action.ok\nwait\n"));
    EXPECT_EQ(form->navigationController()->topViewController(), form.get()) << "the day is taken";
  }
  EXPECT_EQ(rowValue(36), c.row);
  ASSERT_NO_FATAL_FAILURE(changePrice("19900"));
  if (std::string(c.name) == "LastDayOfYear9999" || std::string(c.name) == "Typed2300") {
    ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\n"));
    driver().snapshot(std::string("insertion-values-edit-date-") + c.name + "-phone");
  }
  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait-for \"@#lhr Inserat ist live\" 10\n"));
  EXPECT_EQ(box(), "") << "no failed check";
  const auto body = onlyBody("advertdetails/update");
  EXPECT_EQ(body["Attributes"].value("36", "<none>"), c.sent) << body["Attributes"].dump();
  EXPECT_EQ(body["Attributes"].value("1", "<none>"), "19900.000000");
  const auto after = standin().store().advert(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(heldValues(*after, 36), (std::vector<HeldValue>{{0, std::nullopt, std::nullopt, c.sent}}));
  EXPECT_EQ(after->price, 19900);
}

INSTANTIATE_TEST_SUITE_P(Days, EditedDates, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Year 0 is no year: typed over the day held, it is refused on the input and, once the member goes back,
// stands on the row in red; the edit is not published (the back-end keeps its day) until the field names
// a day or is emptied.
TEST_F(AdvertValues, TypedYear0IsRefusedAndTheEditWaitsForADay) {
  testsupport::StoredAdvertCase flat = testsupport::storedAdvertCases()[1];
  for (auto& [key, value] : flat.attributes)
    if (key == "36") value = "2027-03-01T00:00:00";
  const int id = storeOwnAdvert(flat);
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(id));
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\n"));
  auto* input =
      dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(input, nullptr);
  driver().pressBackspace(input->txtAttributeValue(), static_cast<int>(input->txtAttributeValue().text().size()));
  driver().type(input->txtAttributeValue(), "01.01.0000");
  ASSERT_NO_FATAL_FAILURE(run("tap @apps.action.ok\nwait\n"));
  ASSERT_EQ(form->navigationController()->topViewController(), input) << "refused, the input stays";
  EXPECT_EQ(input->lblRefused().text(), env()->text("apps.insertion.daterefused"));
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  EXPECT_EQ(rowValue(36), "01.01.0000");
  ASSERT_NO_FATAL_FAILURE(changePrice("19900"));
  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\n"));
  EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty()) << "nothing is sent";
  EXPECT_NE(box().find(velmo::VLAttribute::getById(36)->name().value_or("?")), std::string::npos) << box();
  const auto after = standin().store().advert(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(heldValues(*after, 36), (std::vector<HeldValue>{{0, std::nullopt, std::nullopt, "2027-03-01T00:00:00"}}));
  EXPECT_NE(after->price, 19900);
}

// Max's "Audi frisch ab Service" holds two fuels and a colour the back-end keeps as a text: an edit of its
// price shows and sends all three, and the back-end still holds them.
TEST_F(AdvertValues, TheSampleAudisTwoFuelsAndItsColourSurviveAPriceChange) {
  constexpr int kAudi = 5013;
  const auto before = standin().store().advert(kAudi);
  ASSERT_TRUE(before);
  ASSERT_EQ(before->title, "Audi frisch ab Service");
  ASSERT_EQ(heldValues(*before, 32), (std::vector<HeldValue>{{3202}, {3201}}));
  ASSERT_EQ(heldValues(*before, 34), (std::vector<HeldValue>{{0, std::nullopt, "Blau"}}));
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(kAudi));
  EXPECT_EQ(rowValue(32), "Diesel, Benzin");
  EXPECT_EQ(rowValue(34), "Blau");
  ASSERT_NO_FATAL_FAILURE(changePrice("21000"));
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 34\n"));
  driver().snapshot("insertion-values-edit-5013-phone");
  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait-for \"@#lhr Inserat ist live\" 10\n"));
  const auto body = onlyBody("advertdetails/update");
  EXPECT_EQ(body["Attributes"].value("32", "<none>"), "3202,3201") << body["Attributes"].dump();
  EXPECT_EQ(body["Attributes"].value("34", "<none>"), "Blau") << body["Attributes"].dump();
  const auto after = standin().store().advert(kAudi);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, 21000);
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
}

}  // namespace

// ---- values the form cannot send back as they are held ----

namespace {

// A back-end whose replies give some of max's Audi's values in a form the client cannot send back as they
// are held (tests/support/AdvertValueTable.h): "Meine Inserate" lists the advert, the form shows what it
// can read, and "#Publish" names what a publication would delete before anything goes; cancelled, nothing
// is sent; let go ahead, every other value goes back as the back-end holds it.
class HostileAdvertValues : public AdvertValues,
                            public ::testing::WithParamInterface<testsupport::HostileValuesCase> {};

TEST_P(HostileAdvertValues, TheFormShowsWhatItReadsAndAPublicationNamesWhatItDeletes) {
  const auto& c = GetParam();
  const auto before = standin().store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(before);
  auto rewrite = [rewrite = c.rewrite](const std::string& body) {
    return testsupport::rewriteAdvertValues(body, testsupport::kSampleAudi, rewrite);
  };
  standin().rewriteReplies("GET", "advertdetails", rewrite);
  standin().rewriteReplies("GET", "Members", rewrite);
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(testsupport::kSampleAudi));
  EXPECT_EQ(rowValue(c.attributeId), c.formRow);
  if (c.attributeId != 32) {
    EXPECT_EQ(rowValue(32), "Diesel, Benzin");
  }
  if (c.attributeId != 34) {
    EXPECT_EQ(rowValue(34), "Blau");
  }
  EXPECT_EQ(rowValue(30), "Audi");
  ASSERT_NO_FATAL_FAILURE(changePrice("21000"));

  standin().clearRequests();
  const std::string named = "\"@apps.insertion.unreadablevalues|" + std::string(c.attributeName) + "\"";
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\nexpect " + named + "\n"));
  driver().snapshot(std::string("insertion-unreadable-values-") + c.name + "-phone");
  ASSERT_NO_FATAL_FAILURE(run("alert 0\nwait\n"));
  EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty()) << "cancelled: nothing sent";
  EXPECT_EQ(box(), "");

  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\nexpect " + named +
                              "\nalert 1\nwait-for \"@#lhr Inserat ist live\" 10\n"));
  const auto body = onlyBody("advertdetails/update");
  const auto attributes = body["Attributes"];
  const auto key = std::to_string(c.attributeId);
  if (c.sent) {
    EXPECT_EQ(attributes.value(key, "<none>"), c.sent) << attributes.dump();
  } else {
    EXPECT_FALSE(attributes.contains(key)) << attributes.dump();
  }
  EXPECT_EQ(attributes.value("1", "<none>"), "21000.000000");
  EXPECT_LT(body.dump().size(), 2000u) << "nothing the advert did not hold";
  const auto after = standin().store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, 21000);
  // The member let the value go; every other one is held as before.
  auto without = [&](const auto& advert) {
    auto values = valuesButThePrice(advert);
    if (!c.sent)
      std::erase_if(values, [&](const auto& value) { return std::get<0>(value) == c.attributeId; });
    return values;
  };
  EXPECT_EQ(without(*after), without(*before));
  if (!c.sent) {
    EXPECT_TRUE(heldValues(*after, c.attributeId).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileAdvertValues, ::testing::ValuesIn(testsupport::hostileValuesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An own advert whose back-end holds a value with no value (a null number, a missing entry, an empty day)
// or only in another type's field ("achtzig" as the living space): "Meine Inserate" -> the advert ->
// "Bearbeiten" shows no value on its row and on the advert page, never a made-up 0, "Nein" or day; an edit
// of the price sends nothing for a value that holds nothing (the back-end keeps it without one) and names,
// before "#Publish" goes ahead, a value that cannot go back as held (cancelled, nothing is sent).
class HeldValueForms : public AdvertValues, public ::testing::WithParamInterface<testsupport::HeldFormCase> {};

TEST_P(HeldValueForms, AnEditOfThePriceSendsNothingForNoValueAndNamesAValueItCannotSendBack) {
  const auto& c = GetParam();
  const int id = storeOwnAdvert(testsupport::plantedAdvert(c));
  const auto before = standin().store().advert(id);
  ASSERT_TRUE(before);
  auto rewrite = [id, c](const std::string& body) { return testsupport::rewriteHeldForm(body, id, c); };
  standin().rewriteReplies("GET", "advertdetails", rewrite);
  standin().rewriteReplies("GET", "Members", rewrite);
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(id));
  const auto key = std::to_string(c.attributeId);
  int read = 0;
  for (const auto& value : form->advert()->attributes())
    if (value && value->attributeId() == c.attributeId) ++read;
  ASSERT_EQ(read, static_cast<int>(c.held.size())) << "the form took the reply's values";

  // The advert page's rows: a value only where one is held.
  const auto pageRows =
      app::DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(form->advert(), app::DetailSectionStyle::of(*env()));
  const auto pageRow = std::find_if(pageRows.begin(), pageRows.end(),
                                    [&](const auto& row) { return row.label == c.attributeName; });
  if (c.shown && std::string(c.shown) != "-") {
    EXPECT_TRUE(pageRow != pageRows.end() && pageRow->value == c.shown);
  } else {
    EXPECT_EQ(pageRow, pageRows.end()) << pageRow->value;
  }
  if (c.attributeId == 37)
    EXPECT_FALSE(switchIsOn(37)) << "the balcony's switch";
  else
    EXPECT_EQ(rowValue(c.attributeId), c.formRow);
  ASSERT_NO_FATAL_FAILURE(changePrice("19900"));
  ASSERT_NO_FATAL_FAILURE(run("scroll-to " + std::to_string(c.attributeId == 37 ? 36 : c.attributeId) + "\n"));
  if (std::string(c.name) == "AreaWithANullNumber" || std::string(c.name) == "AreaHeldAsAText")
    driver().snapshot(std::string("insertion-held-form-") + c.name + "-phone");

  standin().clearRequests();
  if (c.named) {
    const std::string named = "\"@apps.insertion.unreadablevalues|" + std::string(c.attributeName) + "\"";
    ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\nexpect " + named + "\n"));
    if (std::string(c.name) == "AreaHeldAsAText") driver().snapshot("insertion-held-form-named-phone");
    ASSERT_NO_FATAL_FAILURE(run("alert 0\nwait\n"));
    EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty()) << "cancelled: nothing sent";
    ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\nexpect " + named + "\nalert 1\n"));
  } else {
    ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\n"));
  }
  ASSERT_NO_FATAL_FAILURE(run("wait-for \"@#lhr Inserat ist live\" 10\n"));
  EXPECT_EQ(box(), "") << "no failed check";
  const auto body = onlyBody("advertdetails/update");
  const auto& attributes = body["Attributes"];
  if (c.sent) {
    EXPECT_EQ(attributes.value(key, "<none>"), c.sent) << attributes.dump();
  } else {
    EXPECT_FALSE(attributes.contains(key)) << attributes.dump();
  }
  EXPECT_EQ(attributes.value("1", "<none>"), "19900.000000");
  const auto after = standin().store().advert(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, 19900);
  // Every value as the back-end held it; the attribute's as planted (none, or what was sent again).
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
  EXPECT_EQ(heldValues(*after, c.attributeId), heldValues(*before, c.attributeId));
}

INSTANTIATE_TEST_SUITE_P(Replies, HeldValueForms, ::testing::ValuesIn(testsupport::heldFormCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- numbers held in a form the form does not write ----

// An own flat whose back-end holds its rooms or its price as no input of the form writes them (3.3 rooms
// where the list offers half steps, CHF 12.345 where an amount is to the cent), from the back-end or an
// older client: the form's row and the input show the value as it is held (the rooms' list ticks
// nothing, not "any"), "#Publish" names it first, and the edit sends it back as held. Its neighbours,
// which the form writes, show as ever and go without a question.
struct HeldNumberCase {
  const char* name;
  int attributeId;    // 28 the rooms, 1 the price
  const char* given;  // as the back-end holds it
  const char* row;    // the form's row ("." for the language's decimal mark)
  const char* input;  // the price input's text, or the rooms' ticked row ("": none)
  bool named;         // named before "#Publish"
  const char* sent;   // the update's value
};

const HeldNumberCase kHeldNumberCases[] = {
    {"RoomsThreePointThree", 28, "3.3", "3.3", "", true, "3.300000"},
    {"RoomsThreeAndAQuarter", 28, "3.25", "3.25", "", true, "3.250000"},
    {"RoomsThreeAndAHalf", 28, "3.5", "3 \u00BD", "3 \u00BD", false, "3.500000"},
    {"RoomsBelowOne", 28, "0.5", "<1", "<1", false, "0.500000"},
    {"RoomsTwelve", 28, "12", "12", "12", false, "12.000000"},
    {"PriceToATenthOfACent", 1, "12.345", "CHF 12.345", "12.345", true, "12.345000"},
    {"PriceOfATenthOfACent", 1, "0.004", "CHF 0.004", "0.004", true, "0.004000"},
    {"PriceToTheCent", 1, "12.34", "CHF 12.34", "12.34", false, "12.340000"},
};

struct HeldNumberRun {
  HeldNumberCase number;
  kit::Language language;
  bool pad;
};

void PrintTo(const HeldNumberRun& r, std::ostream* out) { *out << r.number.name; }

std::vector<HeldNumberRun> heldNumberRuns() {
  std::vector<HeldNumberRun> runs;
  for (const auto& c : kHeldNumberCases) {
    runs.push_back({c, kit::Language::German, false});
    if (!c.named) continue;
    runs.push_back({c, kit::Language::French, false});
    runs.push_back({c, kit::Language::Italian, false});
    if (std::string(c.name) != "PriceOfATenthOfACent") runs.push_back({c, kit::Language::German, true});
  }
  return runs;
}

class HeldNumbers : public AdvertValues, public ::testing::WithParamInterface<HeldNumberRun> {
 protected:
  bool onPad() const override { return GetParam().pad; }
  kit::Language language() const override { return GetParam().language; }
  void TearDown() override {
    env()->context()->localization().setCurrentLanguage(kit::Language::German);
    AdvertValues::TearDown();
  }
  std::string priceRow() const {
    for (const auto& section : form->layout())
      for (const auto& pair : section)
        if (pair->type() == app::InsertionRowTypePrice) {
          const std::any value = pair->value();
          const auto* text = std::any_cast<std::string>(&value);
          return text ? *text : "<none>";
        }
    return "<no row>";
  }
};

TEST_P(HeldNumbers, TheRowAndTheInputShowTheNumberAsHeldAndAPublicationNamesItAndSendsItBack) {
  const auto& c = GetParam().number;
  const std::string suffix = std::string(c.name) + "-" + (GetParam().pad ? "pad" : "phone") + "-" +
                             env()->context()->localization().appLanguageIsoString().value_or("?");
  const bool price = c.attributeId == 1;
  const double given = std::stod(c.given);
  auto body = testsupport::storedAdvertBody(testsupport::storedAdvertCases()[1], kMax);
  body["Attributes"][std::to_string(c.attributeId)] = c.given;
  if (price) body["Price"] = given;
  auto saved = standin().store().saveAdvert(kMax, body, true);
  ASSERT_TRUE(saved.status == 200 || saved.status == 201) << saved.body.dump();
  const int id = saved.body.value("Id", 0);
  ASSERT_EQ(standin().store().setAdvertState(kMax, id, true).status, 200);
  ASSERT_EQ(heldValues(*standin().store().advert(id), c.attributeId), (std::vector<HeldValue>{{0, given}}));

  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(id));
  const auto mark = app::TypedNumber::decimalMark();
  auto withMark = [&](std::string text) {
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, mark);
    return text;
  };
  const std::string row = withMark(c.row);
  auto shownRow = [&] { return price ? priceRow() : rowValue(c.attributeId); };
  EXPECT_EQ(shownRow(), row);

  // The input, opened and left as it is.
  if (price) {
    ASSERT_NO_FATAL_FAILURE(run("scroll-to price\ntap price\nwait\n"));
    auto* input = dynamic_cast<app::NewAdFreeTextViewCtronller*>(form->navigationController()->topViewController());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->txtValue().text(), withMark(c.input));
    EXPECT_EQ(input->lblRefused().text(), "") << "a value held is not a refused one";
  } else {
    ASSERT_NO_FATAL_FAILURE(run("scroll-to 28\ntap 28\nwait\n"));
    auto* list = dynamic_cast<app::AttributeRowPicker*>(form->navigationController()->topViewController());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> ticked;
    for (const int r : list->checkedRows()) ticked.push_back(list->titleForRow(r));
    EXPECT_EQ(ticked, std::string(c.input).empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.input});
  }
  if (c.named) driver().snapshot("insertion-held-number-input-" + suffix);
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  EXPECT_EQ(shownRow(), row) << "left as it is";
  ASSERT_NO_FATAL_FAILURE(run(price ? "scroll-to price\n" : "scroll-to 28\n"));
  if (c.named) driver().snapshot("insertion-held-number-row-" + suffix);

  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\n"));
  if (c.named) {
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    const std::string name = price ? env()->text("apps.price") : *velmo::VLAttribute::getById(28)->name();
    EXPECT_EQ(alert->message(), kit::DVLocalization::substitute(env()->text("apps.insertion.unshownvalues"),
                                                                {name + " (" + row + ")"}));
    EXPECT_EQ(alert->destructiveButtonIndex(), -1) << "nothing is deleted";
    driver().snapshot("insertion-held-number-named-" + suffix);
    ASSERT_TRUE(driver().tapAlertButton(0));
    settleAll();
    EXPECT_TRUE(requestsTo("POST", "advertdetails/update").empty()) << "cancelled: nothing sent";
    ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait\n"));
    ASSERT_NE(driver().visibleAlert(), nullptr);
    ASSERT_TRUE(driver().tapAlertButton(1));
  } else {
    EXPECT_EQ(driver().visibleAlert(), nullptr) << driver().visibleAlert()->message();
  }
  ASSERT_NO_FATAL_FAILURE(run("wait-for \"@#lhr Inserat ist live\" 10\n"));
  EXPECT_EQ(box(), "") << "no failed check";
  const auto sent = onlyBody("advertdetails/update");
  EXPECT_EQ(sent["Attributes"].value(std::to_string(c.attributeId), "<none>"), c.sent) << sent["Attributes"].dump();
  if (price) {
    EXPECT_DOUBLE_EQ(sent.value("Price", -1.0), given);
  }
  const auto after = standin().store().advert(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(heldValues(*after, c.attributeId), (std::vector<HeldValue>{{0, given}}));
}

INSTANTIATE_TEST_SUITE_P(Replies, HeldNumbers, ::testing::ValuesIn(heldNumberRuns()), [](const auto& info) {
  const auto& r = info.param;
  return std::string(r.number.name) + (r.pad ? "Pad" : "") +
         (r.language == kit::Language::French    ? "French"
          : r.language == kit::Language::Italian ? "Italian"
                                                 : "German");
});

// The list of a multiple choice ticks every entry the advert holds, and a tap adds or takes away that one
// entry: max's Audi holds Diesel and Benzin; Diesel tapped away and Elektro added, it holds Benzin and
// Elektro.
TEST_F(AdvertValues, TheFuelListTicksEveryHeldEntryAndATapTogglesOne) {
  const auto before = standin().store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(before);
  ASSERT_NO_FATAL_FAILURE(editOwnAdvert(testsupport::kSampleAudi));
  auto openFuels = [&]() -> app::AttributeEntriesViewController* {
    run("scroll-to 32\ntap 32\nwait\n");
    return dynamic_cast<app::AttributeEntriesViewController*>(
        form->navigationController()->topViewController());
  };
  auto ticked = [](app::AttributeEntriesViewController& list) {
    std::vector<std::string> titles;
    for (const int row : list.checkedRows()) titles.push_back(list.titleForRow(row));
    return titles;
  };
  auto shownTicks = [](app::AttributeEntriesViewController& list) {
    std::vector<std::string> titles;
    auto& table = list.tableView();
    for (const auto& path : table.indexPathsForVisibleRows())
      if (auto* cell = table.cellForRow(path); cell && cell->accessoryView())
        titles.push_back(list.titleForRow(path.row));
    return titles;
  };
  auto* list = openFuels();
  ASSERT_NE(list, nullptr);
  EXPECT_THAT(ticked(*list), ::testing::ElementsAre("Diesel", "Benzin"));
  EXPECT_THAT(shownTicks(*list), ::testing::ElementsAre("Diesel", "Benzin"));
  driver().snapshot("insertion-fuel-list-two-ticked-phone");
  ASSERT_NO_FATAL_FAILURE(run("tap @entry:3202\nwait\n"));
  EXPECT_EQ(form->navigationController()->topViewController(), form.get());
  EXPECT_EQ(rowValue(32), "Benzin") << "only Diesel went";

  list = openFuels();
  ASSERT_NE(list, nullptr);
  EXPECT_THAT(ticked(*list), ::testing::ElementsAre("Benzin"));
  ASSERT_NO_FATAL_FAILURE(run("tap @entry:3203\nwait\n"));
  EXPECT_EQ(rowValue(32), "Benzin, Elektro");
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 34\n"));
  driver().snapshot("insertion-fuel-row-two-entries-phone");

  standin().clearRequests();
  ASSERT_NO_FATAL_FAILURE(run("tap \"@#Publish\"\nwait-for \"@#lhr Inserat ist live\" 10\n"));
  const auto body = onlyBody("advertdetails/update");
  EXPECT_EQ(body["Attributes"].value("32", "<none>"), "3201,3203") << body["Attributes"].dump();
  const auto after = standin().store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(after);
  EXPECT_EQ(heldValues(*after, 32), (std::vector<HeldValue>{{3201}, {3203}}));
}

}  // namespace
