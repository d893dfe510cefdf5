// The failed-checks box's heading says what its lines are. A member fills in every field a publication
// needs, then leaves one of them empty, types a number or a day the form refuses into an optional
// field, or has the back-end refuse what was filled in, and publishes: the box is headed as a list of
// empty required fields only when it is one, in German, French and Italian, on the phone and the tablet.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/shell/NoteView.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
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

using app::FailedChecksText;
using app::NewAdViewController;

constexpr int kFlats = 4101;      // its living area is optional
constexpr int kHousing = 410;     // its "Verfügbar ab" is optional
constexpr int kAvailableFrom = 36;
constexpr int kLivingSpace = 29;  // whole square metres

// The back-end refuses the description the member filled in: its verdict lists nothing empty.
constexpr const char* kDescriptionRefused =
    R"({"State":6,"AdvertValidationError":1024,"AddressContactValidationError":0,"AddressLocationValidationError":0,)"
    R"("ContactTypeValid":true,"AttributeGroupValidationErrors":[]})";

enum class Step { EmptyTitle, LivingSpace12Comma5, NoSuchDay, DescriptionRefused };

struct HeadingCase {
  const char* name;
  int category;
  std::vector<Step> steps;
  const char* heading;  // the heading's text key
  const char* lines;    // the box's lines as keys
  bool sent;            // the publication reached the back-end
};

// Names the case in a failure's parameters.
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

const HeadingCase kCases[] = {
    {"EmptyTitle", kFlats, {Step::EmptyTitle}, FailedChecksText::kHeadingRequired, "#•VLValidationAdvertTitleEmpty",
     false},
    {"OptionalNumberRefused", kFlats, {Step::LivingSpace12Comma5}, FailedChecksText::kHeadingCorrect,
     "#•AttributeNumberWhole:29", false},
    {"OptionalDateRefused", kHousing, {Step::NoSuchDay}, FailedChecksText::kHeadingCorrect,
     "#•AttributeDateInvalid:36", false},
    {"BackEndRefusesTheDescription", kFlats, {Step::DescriptionRefused}, FailedChecksText::kHeadingCorrect,
     "#•VLInsertionDataStateFailAdvertValidation\n#•VLValidationAdvertDescription", true},
    {"EmptyTitleAndNumberRefused", kFlats, {Step::EmptyTitle, Step::LivingSpace12Comma5},
     FailedChecksText::kHeadingRequiredAndCorrect, "#•VLValidationAdvertTitleEmpty\n#•AttributeNumberWhole:29", false},
};

class FailedChecksHeading
    : public insertiontest::InsertionScreenTest,
      public ::testing::WithParamInterface<std::tuple<int, bool, HeadingCase>> {
 protected:
  void SetUp() override {
    InsertionScreenTest::SetUp();
    if (pad()) useDevice(ui::Device::pad());
    context()->localization().setCurrentLanguage(std::get<0>(GetParam()));
    logIn("max", "max-secret");
    form = make<NewAdViewController>();
    bar = tabs(form);
    settleAll();
    fill(checks().category);
  }
  bool pad() const { return std::get<1>(GetParam()); }
  const HeadingCase& checks() const { return std::get<2>(GetParam()); }
  std::string name() {
    return std::string(checks().name) + "-" + context()->localization().appLanguageIsoString().value_or("?") + "-" +
           (pad() ? "pad" : "phone");
  }

  void reappear() { InsertionScreenTest::reappear(*form); }
  void fill(int categoryId) { fillPassingFlat(*form, categoryId); }

  app::SelectionCell* rowCell(const std::string& automation) {
    return insertiontest::rowCellNamed(*form, automation, [this] { settle(); });
  }
  // Taps the attribute's row, types the text over what its input holds and goes back to the form.
  void typeInto(int attributeId, const std::string& typed) {
    auto* cell = rowCell(std::to_string(attributeId));
    ASSERT_NE(cell, nullptr) << attributeId;
    driver().tap(*cell);
    settleAll();
    auto* top = form->navigationController()->topViewController();
    if (auto* number = dynamic_cast<app::NewAdFreeTextViewCtronller*>(top)) {
      driver().pressBackspace(number->txtValue(), static_cast<int>(number->txtValue().text().size()));
      driver().type(number->txtValue(), typed);
    } else if (auto* date = dynamic_cast<app::AttributeInputViewController*>(top)) {
      driver().pressBackspace(date->txtAttributeValue(), static_cast<int>(date->txtAttributeValue().text().size()));
      driver().type(date->txtAttributeValue(), typed);
      driver().tap(*date->btnDone());
      settleAll();
    } else {
      FAIL() << "the row opens no input";
    }
    if (form->navigationController()->topViewController() != form.get()) {
      ASSERT_NO_FATAL_FAILURE(insertiontest::runSteps(window(), *env(), "back\n", [this] { settleAll(); }));
    }
    ASSERT_EQ(form->navigationController()->topViewController(), form.get());
  }
  void take(Step step) {
    switch (step) {
      case Step::EmptyTitle:
        form->advertManager()->setTitle("");
        reappear();
        return;
      case Step::LivingSpace12Comma5:
        return typeInto(kLivingSpace, "12,5");
      case Step::NoSuchDay:
        return typeInto(kAvailableFrom, "31.02.2027");
      case Step::DescriptionRefused:
        standin().script("POST", "advertdetails/insert", {.status = 400, .body = kDescriptionRefused});
        return;
    }
  }

  std::shared_ptr<NewAdViewController> form;
  std::shared_ptr<ui::TabBarController> bar;
};

TEST_P(FailedChecksHeading, TheHeadingSaysWhatTheLinesAre) {
  const auto& c = checks();
  for (const auto step : c.steps) ASSERT_NO_FATAL_FAILURE(take(step));
  form->navigationItem().rightBarButtonItem()->trigger();
  settleAll();
  settleAll();
  EXPECT_EQ(requestsTo("POST", "advertdetails/insert").size(), c.sent ? 1u : 0u);

  auto note = form->headerView()->messageView();
  ASSERT_TRUE(note && note->superview()) << "the box shows";
  auto lookup = [this](const std::string& key) { return env()->text(key); };
  EXPECT_EQ(note->lblDescription->text(),
            FailedChecksText::shown(c.lines, lookup, FailedChecksText::catalogueAttributeName).value_or(""));
  ASSERT_NE(note->lblTitle, nullptr);
  EXPECT_EQ(note->lblTitle->text(), env()->text(c.heading));
  if (c.heading != std::string(FailedChecksText::kHeadingRequired)) {
    EXPECT_NE(note->lblTitle->text(), env()->text(FailedChecksText::kHeadingRequired))
        << "no required field is empty";
  }
  // The form scrolled to the box: its heading shows whole, above its lines.
  EXPECT_TRUE(ui::testing::Driver::isShowing(*note->lblTitle));
  EXPECT_LE(note->lblTitle->frame().maxY(), note->lblDescription->frame().minY());
  for (const auto& fault : layoutFaults()) {
    if (fault.find(note->lblTitle->text()) != std::string::npos) ADD_FAILURE() << fault;
  }
  driver().snapshot("insertion-checks-heading-" + name());
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndDevices, FailedChecksHeading,
                         ::testing::Combine(::testing::Values(1, 3, 4), ::testing::Bool(), ::testing::ValuesIn(kCases)),
                         [](const auto& info) { return insertiontest::languageDeviceCaseName(info); });

}  // namespace
