#include "app/screens/search/FromToFreeTextViewController.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr double kTitleHeight = 24;
constexpr double kFieldHeight = 40;

double numberIn(const std::string& text) { return text.empty() ? 0 : std::strtod(text.c_str(), nullptr); }
}  // namespace

FromToFreeTextViewController::FromToFreeTextViewController(ScreenEnvironmentPtr environment,
                                                           std::shared_ptr<velmo::VLSearchParameters> search,
                                                           RowPtr row)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain),
      searchParameters_(std::move(search)),
      categoryAttribute_(std::move(row)),
      lblTitleFrom_(std::make_shared<ui::Label>()),
      lblTitleTo_(std::make_shared<ui::Label>()),
      txtFrom_(std::make_shared<ui::TextField>()),
      txtTo_(std::make_shared<ui::TextField>()) {}

FromToFreeTextViewController::~FromToFreeTextViewController() {
  // The fields may outlive the screen in the window's responder chain: their delegate must not call back.
  txtFrom_->delegate = {};
  txtTo_->delegate = {};
}

std::string FromToFreeTextViewController::textAfterEdit(const std::string& before, const ui::TextRange& range,
                                                        const std::string& replacement) {
  const auto start = ui::utf8OffsetOfUtf16(before, range.location);
  const auto end = ui::utf8OffsetOfUtf16(before, range.location + range.length);
  std::string after = before;
  after.replace(start, end - start, replacement);
  return after;
}

bool FromToFreeTextViewController::acceptsText(std::int32_t attributeType, const std::string& text) {
  if (text.empty()) return true;
  return attributeType == velmo::VLAttributeTypeInteger ? StringExtended::isInteger(text) : StringExtended::isDouble(text);
}

std::string FromToFreeTextViewController::displayableBound(double value, std::int32_t attributeType) {
  // 0 is how an unset bound is stored: it shows as an empty field, never as "bis 0".
  if (!std::isfinite(value) || value == 0) return {};
  char buffer[400];
  if (attributeType == velmo::VLAttributeTypeInteger) {
    const double whole = std::trunc(value);
    if (whole == 0) return {};
    // Fixed notation of a whole number is its digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
  }
  // The shortest fixed text that reads back to the same double: 1234567 stays "1234567", 1.5 "1.5".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::shared_ptr<velmo::VLSearchParameters> FromToFreeTextViewController::search() const {
  if (searchParameters_) return searchParameters_;
  auto client = env().client();
  return client ? client->advertDetailList()->searchParameters() : nullptr;
}

std::int32_t FromToFreeTextViewController::attributeType() const {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  return attribute ? attribute->type() : velmo::VLAttributeTypeDecimal;
}

void FromToFreeTextViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
}

void FromToFreeTextViewController::setupField(ui::TextField& field, const std::string& name) {
  auto& theme = env().theme();
  field.setFont(theme.lightFont14());
  field.setTextColor(theme.mainTextColor());
  field.setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field.setAutocorrection(false);
  field.setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
  field.setReturnKeyType(ui::ReturnKeyType::Done);
  field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
  field.setBackgroundColor(ui::Color::white());
  field.setAccessibilityIdentifier(name);
  // Each edit also sends EditingChanged; nothing listens to it here.

  std::weak_ptr<FromToFreeTextViewController> weak = selfAs<FromToFreeTextViewController>();
  field.delegate.didBeginEditing = [](ui::TextField& f) {
    const auto text = f.text();
    // A shown 0 stands for "no bound": typing starts in an empty field.
    if (!text.empty() && StringExtended::isDouble(text) && numberIn(text) == 0) f.setText("");
  };
  field.delegate.shouldChangeCharacters = [weak](ui::TextField& f, ui::TextRange range, const std::string& replacement) {
    auto self = weak.lock();
    return self && acceptsText(self->attributeType(), textAfterEdit(f.text(), range, replacement));
  };
  field.delegate.shouldReturn = [](ui::TextField& f) {
    f.resignFirstResponder();
    return true;
  };
  field.delegate.didEndEditing = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->storeRange();
  };
}

void FromToFreeTextViewController::setupUI() {
  auto& theme = env().theme();
  for (auto* label : {lblTitleFrom_.get(), lblTitleTo_.get()}) {
    label->setFont(theme.boldFont14());
    label->setTextColor(theme.mainTextColor());
    label->setAutoresizingMask(ui::FlexibleWidth);
  }
  setupField(*txtFrom_, "txtFrom");
  setupField(*txtTo_, "txtTo");

  auto v = view();
  const double width = v->bounds().size.width;
  const double pad = theme.bigPadding();
  const double gap = theme.smallPadding();
  double y = pad;
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, 0});
  for (auto [label, field] : {std::pair{lblTitleFrom_, txtFrom_}, std::pair{lblTitleTo_, txtTo_}}) {
    label->setFrame({pad, y, width - 2 * pad, kTitleHeight});
    y += kTitleHeight + gap;
    field->setFrame({pad, y, width - 2 * pad, kFieldHeight});
    field->setAutoresizingMask(ui::FlexibleWidth);
    y += kFieldHeight + pad;
    header->addSubview(label);
    header->addSubview(field);
  }
  header->setFrame({0, 0, width, y});
  header->setAutoresizingMask(ui::FlexibleWidth);
  tableView().setBackgroundColor(theme.backgroundColor());
  tableView().setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView().setTableHeaderView(header);
  tableView().setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, width, 1}));
}

int FromToFreeTextViewController::numberOfRows(ui::TableView&, int) { return 0; }

void FromToFreeTextViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  displayCategoryAttribute(categoryAttribute_);
}

void FromToFreeTextViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  if (!txtFrom_->isFirstResponder()) txtFrom_->becomeFirstResponder();
}

void FromToFreeTextViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  // Leaving by the bar's back button ends editing too, which writes the range.
  view()->endEditing(true);
}

void FromToFreeTextViewController::buttonBackTapped() {
  view()->endEditing(true);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void FromToFreeTextViewController::displayCategoryAttribute(const RowPtr& row) {
  categoryAttribute_ = row;
  auto attribute = row ? row->attribute() : nullptr;
  const std::string name = attribute ? attribute->name().value_or("") : std::string();
  std::string unit = attribute ? attribute->unit().value_or("") : std::string();
  if (unit.empty()) unit = name;
  setTitle(name);
  navigationItem().setTitle(name);
  lblTitleFrom_->setText(unit + " " + text("apps.from"));
  lblTitleTo_->setText(unit + " " + text("apps.to"));
  shownRange_ = {};
  shownFrom_.clear();
  shownTo_.clear();
  auto search = this->search();
  if (attribute && search) {
    const auto range = search->attributeFilter()->selectedRangeForAttribute(attribute);
    if (!range.notFound) {
      shownRange_ = range;
      shownFrom_ = displayableBound(range.from, attribute->type());
      shownTo_ = displayableBound(range.to, attribute->type());
    }
  }
  txtFrom_->setText(shownFrom_);
  txtTo_->setText(shownTo_);
}

void FromToFreeTextViewController::storeRange() {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  auto search = this->search();
  if (!attribute || !search) return;
  const std::string fromText = txtFrom_->text();
  const std::string toText = txtTo_->text();
  // A field the user left as shown keeps the stored bound, so reading a bound never rewrites it.
  if (fromText == shownFrom_ && toText == shownTo_) return;
  velmo::VLRange range{fromText == shownFrom_ ? shownRange_.from : numberIn(fromText),
                       toText == shownTo_ ? shownRange_.to : numberIn(toText), false};
  if (range.from > range.to && range.from > 0 && range.to > 0) std::swap(range.from, range.to);
  search->attributeFilter()->numericRange(attribute->numericRange(), range);
}

}  // namespace app
