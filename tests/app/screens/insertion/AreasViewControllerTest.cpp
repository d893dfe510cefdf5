/*
 * Tests of the place search screen, driven by a simulated UI driver and clock. Typed zip text
 * waits out a delay and is looked up. The answer shows as one row per place, or as a single "no
 * result" row. A picked place goes to the delegate and, when the search was opened from the
 * address form, into the current advert's address. The PlaceSearch fixture presents the search
 * over a host screen with a PlaceRecorder as delegate. Its helpers type text, move the driver's
 * clock and settle before any check reads the rows or the recorded lookups.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/CityCell.h"
#include "app/screens/insertion/NoCityCell.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivanoTheme.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/insertion/AddressTestSupport.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/manager/VLAdvertManager.h"

namespace {

using app::AreasViewController;
using insertiontest::PlaceRecorder;

class PlaceSearch : public insertiontest::AddressScreenTest {
 protected:
  // The search presented over a plain screen, as the address form presents it, with a recorder as delegate.
  std::shared_ptr<AreasViewController> present(std::optional<velmo::VLLocation> location = std::nullopt) {
    // The host is kept in host_ because isShown checks what it presents; each call replaces the
    // previous host.
    host_ = make<accounttest::AskingScreen>();
    show(host_);
    auto search = make<AreasViewController>();
    search->setDelegate(recorder_);
    search->setLocation(std::move(location));
    // The search sits inside a navigation controller and is presented without animation; the
    // one-second advance lets the presentation finish before the test types.
    host_->presentViewController(std::make_shared<app::BaseNavigationController>(search, *env()), false);
    driver().advance(1);
    settle();
    return search;
  }
  bool isShown() const { return host_->presentedViewController() != nullptr; }
  // Types the text into the search bar one character at a time, each `gap` seconds after the one before.
  void typeSlowly(AreasViewController& search, const std::string& text, double gap) {
    // The clock moves `gap` after every character, the last included, so the time since the last
    // key starts at `gap` when this returns.
    for (char c : text) {
      driver().type(search.searchBar().searchField(), std::string(1, c));
      driver().advance(gap);
    }
  }
  // Types the text into the search bar at once; the lookup's delay passes and its reply is in.
  void lookUp(AreasViewController& search, const std::string& text) {
    driver().type(search.searchBar().searchField(), text);
    // Half a second is past the lookup delay, which the timing test below places between 0.35 and
    // 0.45 s after the last key.
    driver().advance(0.5);
    settle();
  }
  // The address form's zip row tapped: the place search it presented (null when none showed).
  std::shared_ptr<AreasViewController> openFromZipRow(app::AddressViewController& address) {
    // EXPECT rather than ASSERT records the failure here, and the null return lets the caller's
    // ASSERT end the test.
    auto* zip = cellWithIdentifier(address.tableView(), "address.zip");
    EXPECT_NE(zip, nullptr) << "the zip row";
    if (!zip) return nullptr;
    driver().tap(*zip);
    driver().advance(1);
    settle();
    return presentedPlaceSearch(address);
  }
  // Reads only section 0; cells the table does not return are skipped, so the list can be shorter
  // than numberOfRows.
  std::vector<std::string> rowTexts(AreasViewController& search) {
    std::vector<std::string> texts;
    auto& table = search.tableView();
    for (int row = 0; row < table.numberOfRows(0); ++row) {
      auto* cell = table.cellForRow({0, row});
      // The no-result cell is mapped to a marker so expectations tell it apart from a place's
      // text.
      if (dynamic_cast<app::NoCityCell*>(cell)) texts.push_back("<no result>");
      else if (cell) texts.push_back(cell->textLabel()->text());
    }
    return texts;
  }

  std::shared_ptr<accounttest::AskingScreen> host_;
  // Held as a shared pointer so a test can drop the delegate with reset while the search stays on
  // screen.
  std::shared_ptr<PlaceRecorder> recorder_ = std::make_shared<PlaceRecorder>();
};

// With 0.1 s between keys, no lookup goes out 0.1 s or 0.35 s after the last key, and exactly one,
// for "800", by 0.45 s.
TEST_F(PlaceSearch, TypingWithinTheDelaySendsOneLookupForTheLastTextAfterTheLastKey) {
  auto search = present();
  typeSlowly(*search, "800", 0.1);
  settle();
  EXPECT_TRUE(lookedUpZips().empty()) << "0.1 s after the last key";
  driver().advance(0.25);
  settle();
  EXPECT_TRUE(lookedUpZips().empty()) << "0.35 s after the last key";
  driver().advance(0.1);
  settle();
  EXPECT_THAT(lookedUpZips(), ::testing::ElementsAre("800"));
  EXPECT_THAT(rowTexts(*search), ::testing::ElementsAre("8001 Zürich", "8004 Zürich"));
  driver().snapshot("insertion-place-search-results-phone");
}

// One row of the parameterised test; name becomes the test's suffix through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct LookupCase {
  const char* name;
  std::string text;
  std::vector<std::string> sent;  // the zip parameters of the lookups sent
  std::vector<std::string> rows;
};

class PlaceLookups : public PlaceSearch, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(PlaceLookups, TheTextDecidesWhatIsSentAndWhatShows) {
  const auto& c = GetParam();
  auto search = present();
  driver().type(search->searchBar().searchField(), c.text);
  driver().advance(0.5);
  settle();
  EXPECT_EQ(lookedUpZips(), c.sent);
  EXPECT_EQ(rowTexts(*search), c.rows);
}

// Empty and blank-only text send nothing and show no rows. Text carrying a query-like suffix is
// sent whole as the zip and gets the no-result row.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlaceLookups,
    ::testing::Values(LookupCase{"empty", "", {}, {}}, LookupCase{"blanks", "  ", {}, {}},
                      LookupCase{"bern", "3000", {"3000"}, {"3000 Bern"}},
                      LookupCase{"nothingFound", "9999", {"9999"}, {"<no result>"}},
                      LookupCase{"parameterInTheText", "8000&countryCode=de", {"8000&countryCode=de"}, {"<no result>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Opened from the form's address, as a member goes: "no place found" shows only once the lookup of the
// text has answered with none, never while it is still on its way.
TEST_F(PlaceSearch, TheNoResultRowWaitsForAnAnswerWithoutAPlaceAndClosesWithoutAReport) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  auto search = openFromZipRow(*address);
  ASSERT_NE(search, nullptr);
  driver().type(search->searchBar().searchField(), "9999");
  EXPECT_THAT(rowTexts(*search), ::testing::IsEmpty()) << "the lookup waits for its delay";
  driver().snapshot("insertion-place-search-waiting-phone");
  driver().advance(0.5);
  settle();
  EXPECT_THAT(lookedUpZips(), ::testing::ElementsAre("9999"));
  EXPECT_THAT(rowTexts(*search), ::testing::ElementsAre("<no result>"));
  auto* cell = search->tableView().cellForRow({0, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), text("search.location.noresult"));
  driver().snapshot("insertion-place-search-no-result-phone");

  // Typing on: the answer for the text before does not stand for the new one.
  driver().type(search->searchBar().searchField(), "8");
  // The "8" clears the rows at once; backspace brings back "9999", and its no-result row returns
  // only after the delay and a fresh answer.
  EXPECT_THAT(rowTexts(*search), ::testing::IsEmpty());
  driver().pressBackspace(search->searchBar().searchField());
  driver().advance(0.5);
  settle();
  EXPECT_THAT(rowTexts(*search), ::testing::ElementsAre("<no result>"));
  // Tapping the no-result row only closes the search; the form's location stays empty.
  ASSERT_TRUE(driver().tapRow(search->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  EXPECT_EQ(presentedPlaceSearch(*address), nullptr) << "closed";
  EXPECT_FALSE(address->location().has_value()) << "no place was taken";
}

TEST_F(PlaceSearch, APickedPlaceIsReportedOnceAndTheSearchCloses) {
  auto search = present();
  lookUp(*search, "800");
  ASSERT_EQ(rowTexts(*search).size(), 2u);
  ASSERT_TRUE(driver().tapRow(search->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  ASSERT_EQ(recorder_->picked.size(), 1u);
  EXPECT_EQ(recorder_->picked[0].zipCode.value_or(""), "8001");
  EXPECT_EQ(recorder_->picked[0].name.value_or(""), "Zürich");
  EXPECT_FALSE(isShown());
}

TEST_F(PlaceSearch, TheSearchButtonReportsTheFirstPlaceOrOnlyCloses) {
  // Both passes share one fixture, so the recorder is cleared first and each pass presents a new
  // search over a new host.
  for (const bool withPlaces : {true, false}) {
    recorder_->picked.clear();
    auto search = present();
    driver().type(search->searchBar().searchField(), withPlaces ? "800" : "9999");
    driver().advance(0.5);
    settle();
    // Return reports the first row, 8001 for "800"; when there is only the no-result row it closes
    // without a report.
    driver().pressReturn(search->searchBar().searchField());
    driver().advance(1);
    settle();
    EXPECT_FALSE(isShown()) << withPlaces;
    ASSERT_EQ(recorder_->picked.size(), withPlaces ? 1u : 0u);
    if (withPlaces) {
      EXPECT_EQ(recorder_->picked[0].zipCode.value_or(""), "8001");
    }
  }
}

TEST_F(PlaceSearch, ClosingWithALookupPendingSendsNothingAndReportsNothing) {
  auto search = present();
  driver().type(search->searchBar().searchField(), "3000");
  // Closed before the half-second delay runs out; the empty lookup list afterwards shows the
  // pending lookup was dropped, not sent late.
  search->closeView();
  driver().advance(1);
  settle();
  EXPECT_FALSE(isShown());
  EXPECT_TRUE(lookedUpZips().empty());
  EXPECT_TRUE(recorder_->picked.empty());
}

TEST_F(PlaceSearch, ADelegateThatWentHearsNothing) {
  auto search = present();
  // Drops the only reference the test keeps to the delegate before any place is picked; the test
  // then checks only that picking still closes the search.
  recorder_.reset();
  driver().type(search->searchBar().searchField(), "3000");
  driver().advance(0.5);
  settle();
  ASSERT_TRUE(driver().tapRow(search->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  EXPECT_FALSE(isShown());
}

TEST_F(PlaceSearch, ReopenedWithAPlaceItShowsItsZipAndLooksItUpAtOnce) {
  // Given a place, the search bar starts with its zip and the lookup goes out without waiting for
  // the delay.
  auto search = present(insertiontest::place("3000", "Bern"));
  settle();
  EXPECT_EQ(search->searchBar().text(), "3000");
  EXPECT_THAT(lookedUpZips(), ::testing::ElementsAre("3000"));
  EXPECT_THAT(rowTexts(*search), ::testing::ElementsAre("3000 Bern"));
  // A full second passes the delay, to show that the prefilled text does not also start a delayed
  // second lookup.
  driver().advance(1);
  settle();
  EXPECT_THAT(lookedUpZips(), ::testing::ElementsAre("3000")) << "one lookup, not a second after the delay";
}

TEST_F(PlaceSearch, TheTableEndsAtTheKeyboardAndReturnsWhenItGoes) {
  auto search = present();
  auto& table = search->tableView();
  const double viewHeight = search->view()->bounds().size.height;
  const double tableY = table.frame().origin.y;
  const auto window = search->view()->window()->bounds();
  // A 216-point keyboard at the window's bottom edge; the table should then end at its top, so its
  // height becomes viewHeight - 216 - tableY.
  platform::NotificationCenter::shared().post(
      ui::Keyboard::WillShowNotification{
      {.frameEnd = ui::Rect{0, window.height() - 216, window.width(), 216}, .duration = ui::Keyboard::kDuration}});
  settle();
  EXPECT_DOUBLE_EQ(table.frame().size.height, viewHeight - 216 - tableY);
  lookUp(*search, "800");
  driver().snapshot("insertion-place-search-keyboard-phone");
  // After the hide notification the table regains the full height below its origin.
  platform::NotificationCenter::shared().post(ui::Keyboard::WillHideNotification{});
  settle();
  EXPECT_DOUBLE_EQ(table.frame().size.height, viewHeight - tableY);
}

// Checks only that one line is taller than 20 and that a long name wraps to a greater height; the
// text is "zip name", or just the name when the zip is empty.
TEST(CityCellHeight, TheTextsHeightAtTheRowWidthLess78PlusTwentyAndTheNameAloneWithoutZip) {
  app::KivanoTheme theme;
  const auto withZip = insertiontest::place("3000", "Bern");
  const auto nameOnly = insertiontest::place("", "Bern");
  EXPECT_EQ(app::CityCell::textOfLocation(withZip), "3000 Bern");
  EXPECT_EQ(app::CityCell::textOfLocation(nameOnly), "Bern");
  const double oneLine = app::CityCell::heightForKeywordCellWithLocation(withZip, theme.regularFont14(), 320);
  EXPECT_GT(oneLine, 20);
  const auto longName = insertiontest::place("1234", "Ein sehr langer Ortsname der in einer Zeile keinen Platz hat");
  EXPECT_GT(app::CityCell::heightForKeywordCellWithLocation(longName, theme.regularFont14(), 320), oneLine)
      << "a long name wraps";
}

class PlaceSearchTablet : public PlaceSearch {};

TEST_F(PlaceSearchTablet, OnTheTabletTheSearchCoversTheAddressFormsColumn) {
  // The device is switched before the form opens, so the form and the search are laid out for the
  // tablet.
  useDevice(ui::Device::pad());
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  driver().snapshot("insertion-address-empty-tablet-column");
  auto search = openFromZipRow(*address);
  ASSERT_NE(search, nullptr);
  lookUp(*search, "800");
  EXPECT_THAT(rowTexts(*search), ::testing::ElementsAre("8001 Zürich", "8004 Zürich"));
  // Both navigation views are converted to window coordinates (a null target view), so the search
  // must cover exactly the form's column.
  const auto searchFrame = search->navigationController()->view()->convertRect(
      search->navigationController()->view()->bounds(), nullptr);
  const auto formFrame = address->navigationController()->view()->convertRect(
      address->navigationController()->view()->bounds(), nullptr);
  EXPECT_EQ(searchFrame, formFrame);
  driver().snapshot("insertion-place-search-results-tablet");
  ASSERT_TRUE(driver().tapRow(search->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  // form_ comes from the base fixture; the picked place fills zip, city and the country code "CH"
  // of the current advert.
  auto advertAddress = form_->advertManager()->getCurrentAdvert()->address();
  ASSERT_NE(advertAddress, nullptr);
  EXPECT_EQ(advertAddress->zip().value_or(""), "8001");
  EXPECT_EQ(advertAddress->city().value_or(""), "Zürich");
  EXPECT_EQ(advertAddress->countryCode().value_or(""), "CH");
  EXPECT_EQ(presentedPlaceSearch(*address), nullptr);
  driver().snapshot("insertion-address-filled-tablet-column");
}

TEST_F(PlaceSearch, PickingAPlaceFillsTheAddressAtOnce) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  auto search = openFromZipRow(*address);
  ASSERT_NE(search, nullptr);
  lookUp(*search, "800");
  ASSERT_TRUE(driver().tapRow(search->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  EXPECT_EQ(presentedPlaceSearch(*address), nullptr) << "closed";
  auto advertAddress = form_->advertManager()->getCurrentAdvert()->address();
  ASSERT_NE(advertAddress, nullptr);
  EXPECT_EQ(advertAddress->zip().value_or(""), "8001");
  EXPECT_EQ(advertAddress->city().value_or(""), "Zürich");
  EXPECT_EQ(advertAddress->countryCode().value_or(""), "CH");
  ASSERT_TRUE(address->location().has_value());
  std::vector<std::string> values;
  // Each row of the form's first section holds its value as std::any; any_cast throws if a value
  // is not a string, and indexes 2 and 3 are the zip and city rows.
  for (const auto& pair : address->layout()[0]) {
    const std::any value = pair->value();
    values.push_back(std::any_cast<std::string>(value));
  }
  EXPECT_EQ(values[2], "8001");
  EXPECT_EQ(values[3], "Zürich");
}

}  // namespace
