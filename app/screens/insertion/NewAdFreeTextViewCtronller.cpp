#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "app/screens/insertion/NewAdViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"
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
}  // namespace

NewAdFreeTextViewCtronller::NewAdFreeTextViewCtronller(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped),
      lblTitle_(std::make_shared<ui::Label>()),
      txtValue_(std::make_shared<ui::TextField>()) {}

NewAdFreeTextViewCtronller::~NewAdFreeTextViewCtronller() = default;

void NewAdFreeTextViewCtronller::setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> searchParameters) {
  searchParameters_ = searchParameters;
}

void NewAdFreeTextViewCtronller::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute) {
  categoryAttribute_ = std::move(categoryAttribute);
}

bool NewAdFreeTextViewCtronller::acceptsText(std::int32_t attributeType, const std::string& text) {
  if (text.empty()) return true;
  return attributeType == velmo::VLAttributeTypeInteger ? StringExtended::isInteger(text)
                                                         : StringExtended::isDouble(text);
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
  txtValue_->delegate.didBeginEditing = [](ui::TextField& field) {
    // A shown 0 is not edited around.
    if (!field.text().empty() && std::strtod(field.text().c_str(), nullptr) == 0) field.setText("");
  };
  txtValue_->delegate.shouldChangeCharacters = [weak](ui::TextField& field, ui::TextRange range,
                                                      const std::string& replacement) {
    auto self = weak.lock();
    if (!self) return false;
    const auto attribute = self->categoryAttribute_ ? self->categoryAttribute_->attribute() : nullptr;
    const std::int32_t type = attribute ? attribute->type() : velmo::VLAttributeTypeDecimal;
    // The text after the change, in UTF-8 (the range counts UTF-16 units).
    const std::string before = field.text();
    const auto start = ui::utf8OffsetOfUtf16(before, range.location);
    const auto end = ui::utf8OffsetOfUtf16(before, range.location + range.length);
    std::string after = before;
    after.replace(start, end - start, replacement);
    const bool accepted = acceptsText(type, after);
    if (accepted) self->edited_ = true;
    return accepted;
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
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, pad + kTitleHeight + theme.smallPadding() + kFieldHeight + pad});
  lblTitle_->setFrame({pad, pad, width - 2 * pad, kTitleHeight});
  lblTitle_->setAutoresizingMask(ui::FlexibleWidth);
  txtValue_->setFrame({pad, pad + kTitleHeight + theme.smallPadding(), width - 2 * pad, kFieldHeight});
  txtValue_->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(lblTitle_);
  header->addSubview(txtValue_);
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
  auto search = searchParameters_.lock();
  if (!search) return;
  const auto range = search->attributeFilter()->selectedRangeForAttribute(attribute);
  if (range.notFound) return;
  if (attribute->type() == velmo::VLAttributeTypeInteger) {
    const auto whole = static_cast<long long>(std::trunc(range.from));
    txtValue_->setText(whole == 0 ? std::string() : fmt::format("{}", whole));
  } else {
    // In full (never an exponent), up to two decimals.
    txtValue_->setText(NewAdViewController::displayNumber(range.from));
  }
}

void NewAdFreeTextViewCtronller::storeValue() {
  if (!edited_) return;
  auto search = searchParameters_.lock();
  const auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  if (!search || !attribute) return;
  const std::string text = txtValue_->text();
  const double value = text.empty() ? 0 : std::strtod(text.c_str(), nullptr);
  search->attributeFilter()->numericRange(attribute->numericRange(), velmo::VLRange{value, 0, false});
}

}  // namespace app
