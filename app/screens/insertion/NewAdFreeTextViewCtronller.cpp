#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "app/screens/insertion/NewAdForm.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/HeldNumber.h"
#include "app/toolbox/TypedNumber.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr double kTitleHeight = 24;
constexpr double kFieldHeight = 44;
constexpr double kRefusedHeight = 34;

// What the input takes: a whole number for an integer attribute, an amount to the cent for the price.
TypedNumber::Kind kindOf(const std::shared_ptr<velmo::VLCategoryAttribute>& row) {
  const auto attribute = row ? row->attribute() : nullptr;
  if (!attribute) return TypedNumber::Kind::Decimal;
  if (attribute->type() == velmo::VLAttributeTypeInteger) return TypedNumber::Kind::Whole;
  return TypedNumber::kindOf(attribute->id());
}
}  // namespace

NewAdFreeTextViewCtronller::NewAdFreeTextViewCtronller(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped),
      lblTitle_(std::make_shared<ui::Label>()),
      txtValue_(std::make_shared<ui::TextField>()),
      lblRefused_(std::make_shared<ui::Label>()) {}

NewAdFreeTextViewCtronller::~NewAdFreeTextViewCtronller() = default;

void NewAdFreeTextViewCtronller::setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> searchParameters) {
  searchParameters_ = searchParameters;
}

void NewAdFreeTextViewCtronller::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute) {
  categoryAttribute_ = std::move(categoryAttribute);
}

std::string NewAdFreeTextViewCtronller::refusalOf(const std::string& text, bool typing) const {
  const auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  const std::int64_t id = attribute ? attribute->id() : 0;
  return TypedNumber::refusal(
      text, kindOf(categoryAttribute_), TypedNumber::catalogueBounds(id), id,
      [this](const std::string& key) { return this->text(key); }, typing);
}


void NewAdFreeTextViewCtronller::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
}

void NewAdFreeTextViewCtronller::setupUI() {
  auto& theme = env().theme();
  lblTitle_->setFont(theme.boldFont14());
  lblTitle_->setTextColor(theme.mainTextColor());
  txtValue_->setFont(theme.lightFont14());
  txtValue_->setTextColor(theme.mainTextColor());
  txtValue_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  txtValue_->setAutocorrection(false);
  txtValue_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
  txtValue_->setReturnKeyType(ui::ReturnKeyType::Done);
  txtValue_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  txtValue_->setBackgroundColor(ui::Color::white());
  txtValue_->setAccessibilityIdentifier("value");

  std::weak_ptr<NewAdFreeTextViewCtronller> weak = selfAs<NewAdFreeTextViewCtronller>();
  lblRefused_->setFont(theme.lightFont12());
  lblRefused_->setTextColor(theme.redColor());
  lblRefused_->setNumberOfLines(2);
  lblRefused_->setAccessibilityIdentifier("value.refused");
  txtValue_->delegate.didBeginEditing = [](ui::TextField& field) {
    // A shown 0 is not edited around.
    const auto shown = TypedNumber::read(field.text(), false, std::nullopt);
    if (!field.text().empty() && shown.verdict == TypedNumber::Verdict::Number && shown.value == 0)
      field.setText("");
  };
  txtValue_->delegate.shouldChangeCharacters = [weak](ui::TextField& field, ui::TextRange range,
                                                      const std::string& replacement) {
    auto self = weak.lock();
    if (!self) return false;
    // Every keystroke stands: a character dropped would let the ones after it make another number
    // ("1 250" read as 1, "ca. 500" as 0.5). The text after the change, in UTF-8 (the range counts UTF-16
    // units), is read for the notice only.
    const std::string before = field.text();
    const auto start = ui::utf8OffsetOfUtf16(before, range.location);
    const auto end = ui::utf8OffsetOfUtf16(before, range.location + range.length);
    std::string after = before;
    after.replace(start, end - start, replacement);
    self->edited_ = true;
    // Why the text would be refused shows as it is typed, once it can no longer become a number or while it
    // is one the attribute does not take (a fraction for a whole number, a value out of range).
    self->lblRefused_->setText(self->refusalOf(after, true));
    return true;
  };
  txtValue_->delegate.shouldReturn = [](ui::TextField& field) {
    field.resignFirstResponder();
    return true;
  };
  txtValue_->delegate.didEndEditing = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->storeValue();
  };

  const double width = view()->bounds().size.width;
  const double pad = theme.bigPadding();
  const double fieldBottom = pad + kTitleHeight + theme.smallPadding() + kFieldHeight;
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, fieldBottom + kRefusedHeight + pad});
  lblTitle_->setFrame({pad, pad, width - 2 * pad, kTitleHeight});
  lblTitle_->setAutoresizingMask(ui::FlexibleWidth);
  txtValue_->setFrame({pad, pad + kTitleHeight + theme.smallPadding(), width - 2 * pad, kFieldHeight});
  txtValue_->setAutoresizingMask(ui::FlexibleWidth);
  lblRefused_->setFrame({pad, fieldBottom, width - 2 * pad, kRefusedHeight});
  lblRefused_->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(lblTitle_);
  header->addSubview(txtValue_);
  header->addSubview(lblRefused_);
  tableView().setTableHeaderView(header);
  tableView().setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 0, 1}));
}

int NewAdFreeTextViewCtronller::numberOfRows(ui::TableView&, int) { return 0; }

void NewAdFreeTextViewCtronller::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  displayCategoryAttribute(categoryAttribute_);
}

void NewAdFreeTextViewCtronller::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  if (!txtValue_->isFirstResponder()) txtValue_->becomeFirstResponder();
}

void NewAdFreeTextViewCtronller::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  view()->endEditing(true);
}

void NewAdFreeTextViewCtronller::buttonBackTapped() {
  view()->endEditing(true);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void NewAdFreeTextViewCtronller::displayCategoryAttribute(
    const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute) {
  categoryAttribute_ = categoryAttribute;
  const auto attribute = categoryAttribute ? categoryAttribute->attribute() : nullptr;
  if (!attribute) return;
  const std::string name = attribute->name().value_or("");
  std::string unit = attribute->unit().value_or("");
  if (unit.empty()) unit = name;
  navigationItem().setTitle(name);
  lblTitle_->setText(unit);
  if (refusedText_) {
    // What was refused stands again, with why, for the member to put right.
    txtValue_->setText(*refusedText_);
    lblRefused_->setText(refusalOf(*refusedText_, false));
    return;
  }
  auto search = searchParameters_.lock();
  if (!search) return;
  const auto range = search->attributeFilter()->selectedRangeForAttribute(attribute);
  if (range.notFound) return;
  const bool wholeNumber = attribute->type() == velmo::VLAttributeTypeInteger;
  if (!wholeNumber && range.from != 0 && !HeldNumber::fitsForm(range.from, false)) {
    // Held with more decimals than the input writes (12.345 as a price): shown as it is held, never as
    // the number it would round to. Left as it is, it goes back as held.
    txtValue_->setText(HeldNumber::text(range.from, TypedNumber::decimalMark()));
  } else if (wholeNumber) {
    const auto whole = static_cast<long long>(std::trunc(range.from));
    txtValue_->setText(whole == 0 ? std::string() : fmt::format("{}", whole));
  } else {
    // In full (never an exponent), up to two decimals, with the language's decimal mark.
    txtValue_->setText(NewAdForm::numberText(range.from, TypedNumber::decimalMark()));
  }
}

void NewAdFreeTextViewCtronller::storeValue() {
  if (!edited_) return;
  edited_ = false;
  auto search = searchParameters_.lock();
  const auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  if (!search || !attribute) return;
  const std::string text = txtValue_->text();
  const auto reading = TypedNumber::read(text, kindOf(categoryAttribute_), TypedNumber::catalogueBounds(attribute->id()));
  const bool taken = reading.verdict == TypedNumber::Verdict::Number;
  // Why, under the field, once the member is done with the text: also for a text that was still a
  // beginning of a number as the last key was typed ("12 50").
  lblRefused_->setText(refusalOf(text, false));
  // A refused text leaves no value behind: neither the one it replaced nor a changed one goes out.
  search->attributeFilter()->numericRange(attribute->numericRange(),
                                          velmo::VLRange{taken ? reading.value : 0, 0, false});
  refusedText_ = taken ? std::nullopt : std::optional<std::string>(text);
  if (leaveHandler_) leaveHandler_(refusedText_);
}

}  // namespace app
