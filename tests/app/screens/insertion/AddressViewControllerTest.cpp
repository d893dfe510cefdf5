/*
 * Tests the address form of the insertion flow through AddressScreenTest: the rows it shows for
 * what the advert manager holds, which rows can be edited, how the titles and fields are laid out,
 * and what reaches the advert when the form closes. The tests also cover the choices it pushes for
 * country and contact type and the place search it presents. Most tests open the form by tapping
 * the location row of max's insertion form. Some first set values on form_'s advert manager so the
 * form starts with them. Results are read back from the form's layout or from the current advert's
 * address.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/screens/insertion/TextFieldCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/AddressTestSupport.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/manager/VLAdvertValidation.h"
#include "velmo/models/masterdata/Pair.h"

namespace {

using app::AddressViewController;
using insertiontest::AddressScreenTest;

std::string valueOf(const std::shared_ptr<velmo::Pair>& pair) {
  const std::any value = pair->value();
  const auto* text = std::any_cast<std::string>(&value);
  return text ? *text : std::string("<none>");
}

// Rows come in section order and then row order, so indexes 0 to 5 are phone, street, zip, city,
// country and contact type.
std::vector<std::string> rowValues(const AddressViewController& address) {
  std::vector<std::string> values;
  for (const auto& section : address.layout())
    for (const auto& pair : section) values.push_back(valueOf(pair));
  return values;
}

// The advert manager's current advert, the one the address form writes to.
std::shared_ptr<velmo::VLAddress> addressOf(const std::shared_ptr<velmo::VLAdvertManager>& manager) {
  return manager->getCurrentAdvert()->address();
}

// ---- rows ----

struct RowsCase {
  const char* name;
  std::function<void(velmo::VLAdvertManager&)> prepare;
  std::vector<std::string> values;  // phone, street, zip, city, country, contact type
};

class AddressRows : public AddressScreenTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(AddressRows, ShowTheAdvertsAddressItsCountryAndItsContactType) {
  const auto& c = GetParam();
  showFormForMax();
  // Values are set on the manager before the row is tapped, so the form starts with them.
  if (c.prepare) c.prepare(*form_->advertManager());
  auto address = tapLocationRow();
  ASSERT_NE(address, nullptr);
  // The cases name the country and contact type by their text keys.
  auto expected = c.values;
  for (auto& value : expected)
    if (value.starts_with("#")) value = env()->text(value);
  EXPECT_EQ(rowValues(*address), expected);
  const auto& layout = address->layout();
  // Two sections: five address rows, then one contact-type row.
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].size(), 5u);
  EXPECT_EQ(layout[1].size(), 1u);
  EXPECT_EQ(layout[0][0]->title().value_or(""), env()->text("#Telephone (Optional)"));
  EXPECT_EQ(layout[1][0]->title().value_or(""), env()->text("#Bevorzugte Kontaktart"));
}

// Without a prepared address the country row shows the Swissland text and the contact type is
// empty. Contact types 1, 2 and 3 show Form, Phone and Form & Phone.
INSTANTIATE_TEST_SUITE_P(
    Adverts, AddressRows,
    ::testing::Values(
        RowsCase{"empty", nullptr, {"", "", "", "", "#Swissland", ""}},
        RowsCase{"german",
                 [](velmo::VLAdvertManager& m) {
                   // The country code is given in lower case here and shows as the Germany text.
                   m.setZip(std::string("10115"), std::string("Berlin"), std::string("de"));
                   m.setStreet(std::string("Invalidenstrasse 5"));
                   m.setPhonePrivate(std::string("+49 30 1234"));
                 },
                 {"+49 30 1234", "Invalidenstrasse 5", "10115", "Berlin", "#Germany", ""}},
        RowsCase{"form", [](velmo::VLAdvertManager& m) { m.setContactType(1); }, {"", "", "", "", "#Swissland", "#Form"}},
        RowsCase{"phone", [](velmo::VLAdvertManager& m) { m.setContactType(2); }, {"", "", "", "", "#Swissland", "#Phone"}},
        RowsCase{"formAndPhone",
                 [](velmo::VLAdvertManager& m) { m.setContactType(3); },
                 {"", "", "", "", "#Swissland", "#Form & Phone"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressScreenTest, AGermanAddressOpenedAndClosedKeepsItsCountry) {
  showFormForMax();
  form_->advertManager()->setZip(std::string("10115"), std::string("Berlin"), std::string("de"));
  auto address = tapLocationRow();
  ASSERT_NE(address, nullptr);
  address->closeView();
  driver().advance(1);
  settle();
  EXPECT_EQ(presentedAddressForm(), nullptr);
  // The "de" given to setZip is kept through opening and closing, stored as "DE".
  EXPECT_EQ(addressOf(form_->advertManager())->countryCode().value_or(""), "DE") << "the listed country";
}

TEST_F(AddressScreenTest, OnlyPhoneAndStreetCanBeTypedIntoAlsoInReusedCells) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  auto& table = address->tableView();
  // Cells that are off screen are skipped, so each check looks only at the rows currently shown.
  auto check = [&](const char* when) {
    const std::pair<const char*, bool> rows[] = {
        {"address.phone", true}, {"address.street", true}, {"address.zip", false}, {"address.city", false}};
    for (const auto& [identifier, editable] : rows) {
      auto* cell = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(table, identifier));
      if (!cell) continue;  // scrolled off
      EXPECT_EQ(cell->txtValue().isEnabled(), editable) << identifier << " " << when;
      EXPECT_EQ(cell->txtValue().tag(), app::TextFieldCell::kTextFieldTag);
      // The city title is drawn in the placeholder colour; phone, street and zip use the main text
      // colour.
      const auto colour = std::string(identifier) == "address.city" ? env()->theme().placeHolderColor()
                                                                     : env()->theme().mainTextColor();
      EXPECT_EQ(cell->textLabel()->textColor(), colour) << identifier << " " << when;
    }
  };
  check("at first");
  // With the keyboard's inset the table scrolls its last row to the top, reusing the cells.
  table.setContentInset({0, 0, 600, 0});
  // Scrolls to section 1, row 0, the contact-type row; the address cells are then reused for the
  // rows that come back into view.
  table.scrollToRow({1, 0}, ui::TableViewScrollPosition::Top, false);
  settle();
  check("at the end");
  table.scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
  settle();
  check("back at the top");
}

TEST_F(AddressScreenTest, TheTitlesParenthesisedPartIsInTheRegularFontAndTheFieldFollowsTheTitle) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  auto* phone = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(address->tableView(), "address.phone"));
  ASSERT_NE(phone, nullptr);
  const auto& attributed = phone->textLabel()->attributedText();
  ASSERT_TRUE(attributed.has_value());
  const std::string title = env()->text("#Telephone (Optional)");
  // Index 0 of the phone title is in the bold font, and from its '(' on the text is in the regular
  // font.
  EXPECT_EQ(attributed->attributesAt(0).font, env()->theme().boldFont14());
  EXPECT_EQ(attributed->attributesAt(title.find('(')).font, env()->theme().regularFont14());
  auto* zip = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(address->tableView(), "address.zip"));
  ASSERT_NE(zip, nullptr);
  // Zip's title has no parenthesis, so it has plain text only.
  EXPECT_FALSE(zip->textLabel()->attributedText().has_value()) << "no parenthesis";
  // The field starts after the title's measured text and a small padding, and ends a small padding
  // before the row's end (rounded out to whole points).
  for (auto* cell : {phone, zip}) {
    auto* title = cell->textLabel();
    // For a title at x 15 measuring 120.4, x is 143.4, so the field must start at 143.
    const double x = title->frame().origin.x + app::Helper::widthForText(title->text(), 44, title->font()) + 8;
    const auto field = cell->txtValue().frame();
    EXPECT_EQ(field.origin.x, std::floor(x)) << title->text();
    // For a content width of 320.5 the field must end at ceil(312.5), 313.
    EXPECT_EQ(field.origin.x + field.size.width, std::ceil(cell->contentView().bounds().size.width - 8))
        << title->text();
  }
}

// ---- saving ----

struct SaveCase {
  const char* name;
  std::string phone;
  bool accept;  // the accept button; else the close item
};

class AddressSaving : public AddressScreenTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(AddressSaving, WhatWasTypedIsStoredEvenWhenItsRowsScrolledOff) {
  const auto& c = GetParam();
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  auto& table = address->tableView();
  auto* phone = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(table, "address.phone"));
  auto* street = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(table, "address.street"));
  ASSERT_NE(phone, nullptr);
  ASSERT_NE(street, nullptr);
  // Both fields are filled while on screen, before the scroll takes them off it.
  driver().tap(phone->txtValue());
  driver().type(phone->txtValue(), c.phone);
  driver().tap(street->txtValue());
  driver().type(street->txtValue(), "Bahnhofstrasse 1");
  settle();

  // Both rows leave the screen: the keyboard's inset lets the table scroll its last section to the top.
  table.setContentInset({0, 0, 600, 0});
  table.scrollToRow({1, 0}, ui::TableViewScrollPosition::Top, false);
  settle();
  const auto visible = table.indexPathsForVisibleRows();
  // Section 0, rows 0 and 1 (phone and street) must be gone, so saving cannot read them from
  // visible cells.
  EXPECT_EQ(std::count(visible.begin(), visible.end(), ui::IndexPath{0, 0}), 0);
  EXPECT_EQ(std::count(visible.begin(), visible.end(), ui::IndexPath{0, 1}), 0);

  // Accept uses the form's button; the other cases use the close item on the left of the
  // navigation bar. Both must store the typed values.
  if (c.accept) {
    driver().tap(*address->btnAccept());
  } else {
    address->navigationItem().leftBarButtonItem()->trigger();
  }
  driver().advance(1);
  settle();
  EXPECT_EQ(presentedAddressForm(), nullptr) << "closed";
  auto stored = addressOf(form_->advertManager());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->phonePrivate().value_or(""), c.phone);
  EXPECT_EQ(stored->street().value_or(""), "Bahnhofstrasse 1");
  // No country was chosen, so the default one is stored as "CH".
  EXPECT_EQ(stored->countryCode().value_or(""), "CH") << "written as the back-end writes it";
  // The long case has 31 characters and "044 123 45 67" has 13, so only the long case is over 30.
  const bool tooLong = c.phone.size() > 30;
  EXPECT_EQ(form_->advertManager()->advertValidation().addressContactValidationError.count(256) > 0, tooLong);
}

INSTANTIATE_TEST_SUITE_P(Ways, AddressSaving,
                         ::testing::Values(SaveCase{"accept", "044 123 45 67", true},
                                           SaveCase{"close", "044 123 45 67", false},
                                           SaveCase{"tooLongPhone", "0041 44 123 45 67 000 111 222 3", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressScreenTest, TheFormsLocationRowShowsTheSavedAddress) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  // Called directly, as the place search would call its delegate, without opening the search.
  address->selectedLocation(insertiontest::place("3000", "Bern"));
  auto* street = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(address->tableView(), "address.street"));
  ASSERT_NE(street, nullptr);
  driver().tap(street->txtValue());
  driver().type(street->txtValue(), "Bahnhofstrasse 1");
  driver().snapshot("insertion-address-filled-phone");
  driver().tap(*address->btnAccept());
  driver().advance(1);
  settle();
  std::string location;
  for (const auto& section : form_->layout())
    for (const auto& pair : section)
      if (pair->type() == app::InsertionRowTypeAddress) location = valueOf(pair);
  // The form's address row shows the street, then a line break, then zip and city.
  EXPECT_EQ(location, "Bahnhofstrasse 1\n3000 Bern");
}

// ---- choices ----

TEST_F(AddressScreenTest, TheCountryChoiceKeepsZipAndCityAndReachesTheAdvertWithTheSave) {
  showFormForMax();
  // The address starts with a zip and city, so the test can see that changing the country keeps
  // them.
  form_->advertManager()->setZip(std::string("8001"), std::string("Zürich"), std::string("ch"));
  auto address = tapLocationRow();
  ASSERT_NE(address, nullptr);
  // Section 0, row 4 is the country row; tapping it pushes the choice list onto the address form's
  // own stack.
  ASSERT_TRUE(driver().tapRow(address->tableView(), {0, 4}));
  driver().advance(1);
  settle();
  auto* list = dynamic_cast<app::SingleSelectionViewController*>(address->navigationController()->topViewController());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> titles;
  for (const auto& pair : list->data()) titles.push_back(pair->title().value_or(""));
  EXPECT_THAT(titles, ::testing::ElementsAre(env()->text("#Swissland"), env()->text("#Germany")));
  // Row 1 is the Germany entry listed above; choosing it pops the list again.
  ASSERT_TRUE(driver().tapRow(list->tableView(), {0, 1}));
  driver().advance(1);
  settle();
  EXPECT_EQ(address->navigationController()->topViewController(), address.get());
  EXPECT_EQ(rowValues(*address)[4], env()->text("#Germany"));
  EXPECT_EQ(rowValues(*address)[2], "8001");
  EXPECT_EQ(rowValues(*address)[3], "Zürich");
  // Closing stores the country along with the zip it kept.
  address->closeView();
  driver().advance(1);
  settle();
  EXPECT_EQ(addressOf(form_->advertManager())->countryCode().value_or(""), "DE");
  EXPECT_EQ(addressOf(form_->advertManager())->zip().value_or(""), "8001");
}

TEST_F(AddressScreenTest, TheContactTypeIsWrittenAtOnce) {
  auto address = openAddressForm();
  ASSERT_NE(address, nullptr);
  // Section 1, row 0 is the contact-type row.
  ASSERT_TRUE(driver().tapRow(address->tableView(), {1, 0}));
  driver().advance(1);
  settle();
  auto* list = dynamic_cast<app::SingleSelectionViewController*>(address->navigationController()->topViewController());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> titles;
  for (const auto& pair : list->data()) titles.push_back(pair->title().value_or(""));
  EXPECT_THAT(titles, ::testing::ElementsAre(env()->text("#Form"), env()->text("#Phone"), env()->text("#Form & Phone")));
  ASSERT_TRUE(driver().tapRow(list->tableView(), {0, 2}));
  driver().advance(1);
  settle();
  // Row 2 of the list, Form & Phone, is stored as 3 before the form is closed.
  EXPECT_EQ(form_->advertManager()->getCurrentAdvert()->contactType(), 3);
  EXPECT_EQ(rowValues(*address)[5], env()->text("#Form & Phone"));
}

TEST_F(AddressScreenTest, TheZipAndCityRowsOpenThePlaceSearch) {
  // The first pass opens the form; the second finds it still presented, since closing the place
  // search leaves it open.
  for (const char* identifier : {"address.zip", "address.city"}) {
    if (!form_) {
      auto address = openAddressForm();
      ASSERT_NE(address, nullptr);
    }
    auto address = presentedAddressForm();
    ASSERT_NE(address, nullptr);
    auto* row = cellWithIdentifier(address->tableView(), identifier);
    ASSERT_NE(row, nullptr) << identifier;
    driver().tap(*row);
    driver().advance(1);
    settle();
    auto search = presentedPlaceSearch(*address);
    ASSERT_NE(search, nullptr) << identifier;
    // Closing the search must leave only the address form, checked before the next row is tried.
    search->closeView();
    driver().advance(1);
    settle();
    EXPECT_EQ(presentedPlaceSearch(*address), nullptr) << identifier;
  }
}

// ---- snapshots ----

class AddressSnapshots : public AddressScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AddressSnapshots, EmptyAndFilledFormOnPhoneAndTablet) {
  const bool pad = GetParam();
  // The tablet device is set before anything is shown, so the whole flow runs on it.
  if (pad) useDevice(ui::Device::pad());
  const std::string device = pad ? "tablet" : "phone";
  showFormForMax();
  auto address = tapLocationRow();
  ASSERT_NE(address, nullptr);
  driver().snapshot("insertion-address-empty-" + device);
  address->closeView();
  driver().advance(1);
  settle();
  // The form was closed, so values set on the manager now appear when the location row is tapped
  // again.
  auto manager = form_->advertManager();
  manager->setZip(std::string("8001"), std::string("Zürich"), std::string("ch"));
  manager->setStreet(std::string("Bahnhofstrasse 1"));
  manager->setPhonePrivate(std::string("044 123 45 67"));
  manager->setContactType(3);
  address = tapLocationRow();
  ASSERT_NE(address, nullptr);
  driver().snapshot("insertion-address-filled-" + device);
  EXPECT_EQ(rowValues(*address)[0], "044 123 45 67");
}

// Tests are named "phone" and "tablet" after the parameter instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Devices, AddressSnapshots, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "tablet" : "phone"); });

}  // namespace
