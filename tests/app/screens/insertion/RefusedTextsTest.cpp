// A member types a company name (a job advert's text attribute) or a phone number and publishes with the
// footer's button. A text over its bound is refused before anything is sent, with a line that names the
// field and says it is too long (counted in characters); the phone says so too, where it used to send
// nothing and show nothing. A text within its bound is sent and stored as typed. German, French and
// Italian, on the phone and the tablet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/screens/common/SelectionCell.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/insertion/TextFieldCell.h"
#include "app/shell/NoteView.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/AddressTestSupport.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "tests/support/AdvertValueTable.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"

namespace {

using app::FailedChecksText;
using app::NewAdViewController;

constexpr int kJobs = 14;
constexpr int kCompany = 40;  // a text
constexpr int kOffered = 1;
constexpr int kEmployment = 38;  // a single choice a job needs
constexpr int kPermanent = 3801;

std::string repeated(std::size_t n, const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += piece;
  return text;
}

struct TextCase {
  const char* name;
  std::string company;  // typed into "Firma"; none when empty
  std::string phone;    // typed into the address form's phone; none when empty
  const char* lines;    // the box's lines as keys; none when the advert is sent
};

const TextCase kTextCases[] = {
    {"Company4000W", repeated(4000, "W"), "", nullptr},
    {"Company4001W", repeated(4001, "W"), "", "#•AttributeTextTooLong:40"},
    {"Company2000Ue", repeated(2000, "ü"), "", nullptr},
    {"Company2001Ue", repeated(2001, "ü"), "", nullptr},
    {"Phone30", "", "044 123 45 67 (ab 18 Uhr) 1234", nullptr},
    {"Phone32", "", "044 123 45 67 (abends ab 18 Uhr)", "#•VLValidationAddressPhone"},
    {"Phone32AndCompany4001W", repeated(4001, "W"), "044 123 45 67 (abends ab 18 Uhr)",
     "#•VLValidationAddressPhone\n#•AttributeTextTooLong:40"},
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RefusedTexts : public insertiontest::AddressScreenTest,
                     public ::testing::WithParamInterface<std::tuple<int, bool, TextCase>> {
 protected:
  void SetUp() override {
    AddressScreenTest::SetUp();
    if (pad()) useDevice(ui::Device::pad());
    context()->localization().setCurrentLanguage(std::get<0>(GetParam()));
    showFormForMax();
    settleAll();
    fillJob();
  }
  bool pad() const { return std::get<1>(GetParam()); }
  const TextCase& texts() const { return std::get<2>(GetParam()); }
  std::string name() {
    return std::string(texts().name) + "-" + context()->localization().appLanguageIsoString().value_or("?") + "-" +
           (pad() ? "pad" : "phone");
  }

  // A job advert with every field a publication needs; the place and the contact through the manager, as
  // the place search leaves them.
  void fillJob() {
    auto manager = form_->advertManager();
    manager->setTitle("Entwickler C++ gesucht ab sofort");
    manager->setDescription("Kleines Team, spannende Aufgaben, gute Bedingungen.");
    form_->selectedCategory(velmo::VLCategory::getById(kJobs));
    reappear(*form_);
    app::SearchHelper::categoryAttribute(
        velmo::VLCategoryAttribute::getById(NewAdViewController::kInsertionTypeCategoryAttributeId),
        velmo::VLAttributeEntry::getById(kOffered), form_->searchParameters(), false);
    app::SearchHelper::categoryAttribute(
        velmo::VLCategoryAttribute::getByCategoryId(velmo::CategoryId(kJobs), velmo::AttributeId(kEmployment)),
        velmo::VLAttributeEntry::getById(kPermanent), form_->searchParameters(), false);
    manager->setZip("8001", "Zürich", "CH");
    manager->setContactType(1);
    reappear(*form_);
  }

  app::SelectionCell* rowCell(const std::string& automation) {
    return insertiontest::rowCellNamed(*form_, automation, [this] { settle(); });
  }
  // Taps the company's row, types the name and goes back to the form.
  void typeCompany(const std::string& typed) {
    auto* cell = rowCell(std::to_string(kCompany));
    ASSERT_NE(cell, nullptr);
    driver().tap(*cell);
    settleAll();
    auto* input =
        dynamic_cast<app::AttributeInputViewController*>(form_->navigationController()->topViewController());
    ASSERT_NE(input, nullptr) << "the row opens the text input";
    driver().type(input->txtAttributeValue(), typed);
    ASSERT_EQ(input->txtAttributeValue().text(), typed) << "the field takes the whole text";
    driver().tap(*input->btnDone());
    settleAll();
    ASSERT_EQ(form_->navigationController()->topViewController(), form_.get());
  }
  // Taps the location row, types the phone into the address form and takes it over.
  void typePhone(const std::string& typed) {
    auto address = tapLocationRow();
    ASSERT_NE(address, nullptr);
    auto* phone = dynamic_cast<app::TextFieldCell*>(cellWithIdentifier(address->tableView(), "address.phone"));
    ASSERT_NE(phone, nullptr);
    driver().tap(phone->txtValue());
    driver().type(phone->txtValue(), typed);
    driver().tap(*address->btnAccept());
    driver().advance(1);
    settleAll();
    ASSERT_EQ(presentedAddressForm(), nullptr);
  }
  void tapPublishButton() {
    auto& table = form_->tableView();
    table.setContentOffset({0, std::max(0.0, table.contentSize().height - table.bounds().size.height)});
    settle();
    auto* button = ui::testing::Driver::find<ui::Button>(
        *form_->footerView(), [](ui::Button& b) { return b.accessibilityIdentifier() == "publish"; });
    ASSERT_NE(button, nullptr);
    driver().tap(*button);
  }
};

TEST_P(RefusedTexts, ATextOverItsBoundIsRefusedWithItsLineAndOneWithinIsSentAsTyped) {
  const auto& c = texts();
  if (!c.company.empty()) {
    ASSERT_NO_FATAL_FAILURE(typeCompany(c.company));
  }
  if (!c.phone.empty()) {
    ASSERT_NO_FATAL_FAILURE(typePhone(c.phone));
  }
  ASSERT_NO_FATAL_FAILURE(tapPublishButton());
  settleAll();
  settleAll();

  const auto inserts = requestsTo("POST", "advertdetails/insert");
  auto note = form_->headerView()->messageView();
  const bool boxShows = note && note->superview();
  if (!c.lines) {
    EXPECT_FALSE(boxShows) << note->lblDescription->text();
    ASSERT_EQ(inserts.size(), 1u);
    const auto advertIds = standin().store().advertIds();
    ASSERT_FALSE(advertIds.empty());
    const auto stored = standin().store().advert(advertIds.back());
    ASSERT_TRUE(stored);
    if (!c.company.empty()) {
      const auto held = testsupport::heldValues(*stored, kCompany);
      ASSERT_EQ(held.size(), 1u);
      EXPECT_EQ(held[0].text, c.company);
    }
    if (!c.phone.empty()) {
      EXPECT_EQ(stored->phonePrivate, c.phone);
    }
    return;
  }
  EXPECT_TRUE(inserts.empty()) << "nothing sent";
  ASSERT_TRUE(boxShows) << "the box shows";
  auto lookup = [this](const std::string& key) { return env()->text(key); };
  EXPECT_EQ(note->lblDescription->text(),
            FailedChecksText::shown(c.lines, lookup, FailedChecksText::catalogueAttributeName).value_or(""));
  EXPECT_EQ(note->lblTitle->text(), env()->text(FailedChecksText::kHeadingCorrect)) << "nothing is empty";
  EXPECT_TRUE(ui::testing::Driver::isShowing(*note->lblTitle));
  for (const auto& fault : layoutFaults()) {
    if (fault.find(note->lblTitle->text()) != std::string::npos) ADD_FAILURE() << fault;
  }
  driver().snapshot("insertion-refused-text-" + name());
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndDevices, RefusedTexts,
                         ::testing::Combine(::testing::Values(1, 3, 4), ::testing::Bool(), ::testing::ValuesIn(kTextCases)),
                         [](const auto& info) { return insertiontest::languageDeviceCaseName(info); });

}  // namespace
