#include "app/screens/search/FromToFreeTextViewController.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/TypedNumber.h"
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
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr double kTitleHeight = 24;
constexpr double kFieldHeight = 40;
constexpr double kRefusedHeight = 30;

// A bound of the price is an amount to the cent; of an integer attribute a whole number.
TypedNumber::Kind kindOf(const std::shared_ptr<velmo::VLCategoryAttribute>& row, bool whole) {
  if (whole) return TypedNumber::Kind::Whole;
  auto attribute = row ? row->attribute() : nullptr;
  return attribute ? TypedNumber::kindOf(attribute->id()) : TypedNumber::Kind::Decimal;
}

}  // namespace

FromToFreeTextViewController::FromToFreeTextViewController(ScreenEnvironmentPtr environment,
                                                           std::shared_ptr<velmo::VLSearchParameters> search,
                                                           RowPtr row, RefusedRange refused, LeaveHandler left)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain),
      searchParameters_(std::move(search)),
      categoryAttribute_(std::move(row)),
      lblTitleFrom_(std::make_shared<ui::Label>()),
      lblTitleTo_(std::make_shared<ui::Label>()),
      txtFrom_(std::make_shared<ui::TextField>()),
      txtTo_(std::make_shared<ui::TextField>()),
      lblRefusedFrom_(std::make_shared<ui::Label>()),
      lblRefusedTo_(std::make_shared<ui::Label>()),
      refused_(std::move(refused)),
      left_(std::move(left)) {}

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

bool FromToFreeTextViewController::isWhole() const { return attributeType() == velmo::VLAttributeTypeInteger; }

namespace {
std::string refusalOfBound(const std::string& text, const FromToFreeTextViewController::RowPtr& row, bool typing,
                           const TypedNumber::TextLookup& lookup) {
  auto attribute = row ? row->attribute() : nullptr;
  const bool whole = attribute && attribute->type() == velmo::VLAttributeTypeInteger;
  return TypedNumber::refusal(text, kindOf(row, whole), TypedNumber::searchBounds(), attribute ? attribute->id() : 0,
                              lookup, typing);
}
}  // namespace

std::string FromToFreeTextViewController::refusalOf(const std::string& text, bool typing) const {
  return refusalOfBound(text, categoryAttribute_, typing, [this](const std::string& key) { return this->text(key); });
}

std::string FromToFreeTextViewController::boundRefusal(const std::string& text, const RowPtr& row,
                                                       const std::function<std::string(const std::string& key)>& lookup) {
  return refusalOfBound(text, row, false, lookup);
}

void FromToFreeTextViewController::showRefusal(ui::TextField& field, ui::Label& line, const std::string& refusal) {
  auto& theme = env().theme();
  field.setTextColor(refusal.empty() ? theme.mainTextColor() : theme.redColor());
  line.setText(refusal);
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

void FromToFreeTextViewController::setupField(ui::TextField& field, ui::Label& line, const std::string& name) {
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
  line.setFont(theme.lightFont12());
  line.setTextColor(theme.redColor());
  line.setNumberOfLines(2);
  line.setAccessibilityIdentifier(name + ".refused");
  line.setAutoresizingMask(ui::FlexibleWidth);

  std::weak_ptr<FromToFreeTextViewController> weak = selfAs<FromToFreeTextViewController>();
  field.delegate.didBeginEditing = [](ui::TextField& f) {
    const auto text = f.text();
    // A shown 0 stands for "no bound": typing starts in an empty field.
    const auto shown = TypedNumber::read(text, false, std::nullopt);
    if (!text.empty() && shown.verdict == TypedNumber::Verdict::Number && shown.value == 0) f.setText("");
  };
  ui::Label* shownLine = &line;  // the screen's own label, which lives as long as the screen
  field.delegate.shouldChangeCharacters = [weak, shownLine](ui::TextField& f, ui::TextRange range,
                                                            const std::string& replacement) {
    auto self = weak.lock();
    if (!self) return false;
    // Every keystroke stands: a character refused would let the ones after it make another number ("12,50"
    // searched as 1250, "ca. 500" as 500). Why the text would be refused shows as it is typed, once it can
    // no longer become a number or while it is a fraction for a whole number.
    self->showRefusal(f, *shownLine, self->refusalOf(textAfterEdit(f.text(), range, replacement), true));
    return true;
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
  setupField(*txtFrom_, *lblRefusedFrom_, "txtFrom");
  setupField(*txtTo_, *lblRefusedTo_, "txtTo");

  auto v = view();
  const double width = v->bounds().size.width;
  const double pad = theme.bigPadding();
  const double gap = theme.smallPadding();
  double y = pad;
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, 0});
  struct Block {
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Label> refused;
  };
  for (const auto& [label, field, refused] :
       {Block{lblTitleFrom_, txtFrom_, lblRefusedFrom_}, Block{lblTitleTo_, txtTo_, lblRefusedTo_}}) {
    label->setFrame({pad, y, width - 2 * pad, kTitleHeight});
    y += kTitleHeight + gap;
    field->setFrame({pad, y, width - 2 * pad, kFieldHeight});
    field->setAutoresizingMask(ui::FlexibleWidth);
    y += kFieldHeight;
    refused->setFrame({pad, y, width - 2 * pad, kRefusedHeight});
    y += kRefusedHeight + gap;
    header->addSubview(label);
    header->addSubview(field);
    header->addSubview(refused);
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
  shownFrom_.clear();
  shownTo_.clear();
  auto search = this->search();
  if (attribute && search) {
    const auto range = search->attributeFilter()->selectedRangeForAttribute(attribute);
    if (!range.notFound) {
      shownFrom_ = displayableBound(range.from, attribute->type());
      shownTo_ = displayableBound(range.to, attribute->type());
    }
  }
  // A text refused when the member last left stands again, with why, in place of the bound held.
  txtFrom_->setText(refused_.from.value_or(shownFrom_));
  txtTo_->setText(refused_.to.value_or(shownTo_));
  showRefusal(*txtFrom_, *lblRefusedFrom_, refused_.from ? refusalOf(*refused_.from, false) : std::string());
  showRefusal(*txtTo_, *lblRefusedTo_, refused_.to ? refusalOf(*refused_.to, false) : std::string());
}

void FromToFreeTextViewController::storeRange() {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  auto search = this->search();
  if (!attribute || !search) return;
  // Each bound the member typed, read as a whole: a number, or none when the text is refused (kept in
  // `refusedText`) or left as shown.
  auto typedBound = [this](ui::TextField& field, ui::Label& line, const std::string& shown,
                           std::optional<std::string>& refusedText) -> std::optional<double> {
    const std::string text = field.text();
    // A field the user left as shown keeps the stored bound, so reading a bound never rewrites it.
    if (text == shown) {
      showRefusal(field, line, "");
      return std::nullopt;
    }
    const std::string why = refusalOf(text, false);
    showRefusal(field, line, why);
    const auto reading = TypedNumber::read(text, kindOf(categoryAttribute_, isWhole()), TypedNumber::searchBounds());
    if (!why.empty() || reading.verdict != TypedNumber::Verdict::Number) {
      refusedText = text;
      return std::nullopt;
    }
    return reading.value;
  };
  RefusedRange refused;
  const auto from = typedBound(*txtFrom_, *lblRefusedFrom_, shownFrom_, refused.from);
  const auto to = typedBound(*txtTo_, *lblRefusedTo_, shownTo_, refused.to);
  // The opener keeps what stands refused, so that no way out of the screen drops it unseen.
  refused_ = refused;
  if (left_) left_(refused);
  if (!from && !to) return;
  // A bound left as shown or refused stays as the search holds it.
  const auto held = search->attributeFilter()->selectedRangeForAttribute(attribute);
  velmo::VLRange range{from.value_or(held.notFound ? 0 : held.from), to.value_or(held.notFound ? 0 : held.to), false};
  if (range.from > range.to && range.from > 0 && range.to > 0) std::swap(range.from, range.to);
  search->attributeFilter()->numericRange(attribute->numericRange(), range);
}

}  // namespace app
