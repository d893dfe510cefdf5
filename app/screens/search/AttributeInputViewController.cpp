#include "app/screens/search/AttributeInputViewController.h"

#include <algorithm>

#include "app/screens/search/AttributeInputViewDelegate.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/CalendarDate.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr double kTitleHeight = 24;
constexpr double kFieldHeight = 40;
constexpr double kFieldInset = 8;
constexpr double kButtonHeight = 44;
constexpr double kRefusedHeight = 34;
constexpr double kBackgroundCap = 6;

// The text without the blanks a paste may bring around it.
std::string withoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

AttributeInputViewController::AttributeInputViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)),
      lblAttributeName_(std::make_shared<ui::Label>()),
      txtAttributeValue_(std::make_shared<ui::TextField>()),
      textFieldBackground_(std::make_shared<ui::ImageView>()),
      lblRefused_(std::make_shared<ui::Label>()) {}

AttributeInputViewController::~AttributeInputViewController() { txtAttributeValue_->delegate = {}; }

bool AttributeInputViewController::acceptsAdvertNumber(const std::string& text) {
  if (text.empty()) return true;
  return text.size() <= kAdvertNumberMaxDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string AttributeInputViewController::advertNumberRefusal(
    const std::string& text, const std::function<std::string(const std::string& key)>& lookup) {
  const std::string number = withoutOuterBlanks(text);
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return lookup("apps.search.advertnumberdigits");
  if (number.size() > kAdvertNumberMaxDigits)
    return kit::DVLocalization::substitute(lookup("apps.search.advertnumberlength"),
                                           {std::to_string(kAdvertNumberMaxDigits)});
  return {};
}

bool AttributeInputViewController::isAdvertNumberRow() const {
  return categoryAttribute_ && categoryAttribute_->identifier() == std::string(kAdvertNumberIdentifier);
}

bool AttributeInputViewController::isAdvertDateRow() const {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  return advertValue_ && attribute && attribute->type() == velmo::VLAttributeTypeDate;
}

std::shared_ptr<velmo::VLSearchParameters> AttributeInputViewController::search() const {
  if (searchParameters_) return searchParameters_;
  auto client = env().client();
  return client ? client->advertDetailList()->searchParameters() : nullptr;
}

void AttributeInputViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& theme = env().theme();
  auto v = view();
  v->setBackgroundColor(theme.backgroundColor());

  lblAttributeName_->setFont(theme.boldFont14());
  lblAttributeName_->setTextColor(theme.mainTextColor());
  if (auto image = theme.image(ImageTypeTextField))
    textFieldBackground_->setImage(image->resizable({kBackgroundCap, kBackgroundCap, kBackgroundCap, kBackgroundCap}));
  textFieldBackground_->setUserInteractionEnabled(false);

  auto& field = *txtAttributeValue_;
  field.setFont(theme.lightFont14());
  field.setTextColor(theme.mainTextColor());
  field.setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field.setAutocorrection(false);
  field.setReturnKeyType(ui::ReturnKeyType::Done);
  field.setAccessibilityIdentifier("txtAttributeValue");
  std::weak_ptr<AttributeInputViewController> weak = selfAs<AttributeInputViewController>();
  field.addTarget(ui::EditingChanged, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->valueChanged();
  });
  // Every keystroke stays, the advert number's too: a refused character dropped while the digits after
  // it land would search another advert. The whole text is read when editing ends.
  field.delegate.shouldReturn = [](ui::TextField& f) {
    f.resignFirstResponder();
    return true;
  };
  field.delegate.didEndEditing = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->storeValue();
  };

  btnDone_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  theme.setupButton(btnDone_.get(), ButtonTypePrimary, ui::StateNormal);
  theme.setupButton(btnDone_.get(), ButtonTypePrimary, ui::StateHighlighted);
  btnDone_->setTitle(text("apps.action.ok"));
  btnDone_->setAccessibilityIdentifier("btnDone");
  btnDone_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonDoneTapped();
  });

  lblRefused_->setFont(theme.lightFont12());
  lblRefused_->setTextColor(theme.redColor());
  lblRefused_->setNumberOfLines(2);
  lblRefused_->setAccessibilityIdentifier("txtAttributeValue.refused");

  v->addSubview(lblAttributeName_);
  v->addSubview(textFieldBackground_);
  v->addSubview(txtAttributeValue_);
  v->addSubview(lblRefused_);
  v->addSubview(btnDone_);
}

void AttributeInputViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  auto& theme = env().theme();
  const double width = view()->bounds().size.width;
  const double pad = theme.bigPadding();
  double y = pad;
  lblAttributeName_->setFrame({pad, y, width - 2 * pad, kTitleHeight});
  y += kTitleHeight + theme.smallPadding();
  textFieldBackground_->setFrame({pad, y, width - 2 * pad, kFieldHeight});
  txtAttributeValue_->setFrame({pad + kFieldInset, y, width - 2 * pad - 2 * kFieldInset, kFieldHeight});
  y += kFieldHeight;
  // Only a date and the advert number have a line of their own under the field; the search's texts keep
  // their layout.
  const double refusedHeight = isAdvertDateRow() || isAdvertNumberRow() ? kRefusedHeight : 0;
  lblRefused_->setFrame({pad, y, width - 2 * pad, refusedHeight});
  y += refusedHeight + pad;
  btnDone_->setFrame({pad, y, width - 2 * pad, kButtonHeight});
}

void AttributeInputViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  displayCategoryAttribute(categoryAttribute_);
}

void AttributeInputViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  if (isAdvertNumberRow() || isAdvertDateRow())
    txtAttributeValue_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
  if (!txtAttributeValue_->isFirstResponder()) txtAttributeValue_->becomeFirstResponder();
}

void AttributeInputViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  view()->endEditing(true);
  // Written again on the way out, whether or not editing was still going on.
  storeValue();
}

void AttributeInputViewController::displayCategoryAttribute(const RowPtr& row) {
  categoryAttribute_ = row;
  auto attribute = row ? row->attribute() : nullptr;
  const std::string name = attribute ? attribute->name().value_or("") : std::string();
  setTitle(name);
  navigationItem().setTitle(name);
  lblAttributeName_->setText(name);
  if (isAdvertNumberRow()) shownText_ = refusedText_ ? *refusedText_ : advertNumber_;
  else if (row) shownText_ = SearchHelper::inputtedTextForCategoryAttribute(row, search()).value_or("");
  else shownText_.clear();
  // A day is kept as "yyyy-MM-dd" and shown as the app shows dates; a date refused before stands again,
  // with why, for the member to put right.
  if (isAdvertDateRow()) {
    if (refusedText_) shownText_ = *refusedText_;
    else if (auto day = CalendarDate::fromText(shownText_)) shownText_ = CalendarDate::shownText(*day);
  }
  txtAttributeValue_->setText(shownText_);
  if (isAdvertNumberRow()) showRefusal(advertNumberRefusal(shownText_, lookup()));
  else showRefusal(isAdvertDateRow() && refusedText_ ? text("apps.insertion.daterefused") : std::string());
}

std::function<std::string(const std::string& key)> AttributeInputViewController::lookup() const {
  return [this](const std::string& key) { return text(key); };
}

void AttributeInputViewController::showRefusal(const std::string& line) {
  auto& theme = env().theme();
  txtAttributeValue_->setTextColor(line.empty() ? theme.mainTextColor() : theme.redColor());
  lblRefused_->setText(line);
}

void AttributeInputViewController::valueChanged() {
  if (isAdvertNumberRow()) {
    // Why shows as it is typed, as soon as the text can no longer become an advert number (a character
    // that is no digit, an eleventh digit), and goes once it is one again.
    showRefusal(advertNumberRefusal(txtAttributeValue_->text(), lookup()));
  } else {
    // A date refused before is being corrected: the field is no longer red, and the line goes once the
    // text names a day (or is emptied).
    txtAttributeValue_->setTextColor(env().theme().mainTextColor());
    const std::string typed = txtAttributeValue_->text();
    if (!lblRefused_->text().empty() && (typed.empty() || CalendarDate::fromText(typed))) lblRefused_->setText("");
  }
  // Without a Done button the back button would be the only way out once the text changed; with one it stays.
  if (!btnDone_) navigationItem().setHidesBackButton(true);
}

bool AttributeInputViewController::storeValue() {
  if (!categoryAttribute_) return true;
  std::string value = txtAttributeValue_->text();
  if (isAdvertNumberRow()) {
    // Digits only (blanks around them aside). Any other text is refused as it stands, red with why: it is
    // never read as another number, and the opener keeps it in place of the number held before, so that
    // no way out of the field drops it without a word.
    const std::string why = advertNumberRefusal(value, lookup());
    showRefusal(why);
    if (!why.empty()) {
      refusedText_ = value;
      if (auto delegate = delegate_.lock()) delegate->advertNumberRefused(value);
      return false;
    }
    const std::string number = withoutOuterBlanks(value);
    refusedText_.reset();
    advertNumber_ = number;
    if (auto delegate = delegate_.lock()) delegate->advertNumberChanged(number);
    return true;
  }
  if (isAdvertDateRow()) return storeDate(value);
  // Leaving a text as it was changes nothing: an attribute without text would otherwise get an empty one.
  if (value == shownText_) return true;
  SearchHelper::categoryAttribute(categoryAttribute_, std::optional<std::string>(value), search());
  shownText_ = value;
  return true;
}

bool AttributeInputViewController::storeDate(const std::string& value) {
  const auto day = value.empty() ? std::nullopt : CalendarDate::fromText(value);
  if (!value.empty() && !day) {
    // Only a day is sent as a date. A text naming none is refused as it stands, never read as another day
    // nor dropped without a word: the search holds no day for it (neither the one it replaced nor
    // another), and the opener keeps the text to show and to refuse a publication with.
    showRefusal(text("apps.insertion.daterefused"));
    if (refusedText_ != value) {
      SearchHelper::categoryAttribute(categoryAttribute_, std::optional<std::string>(""), search());
      refusedText_ = value;
      shownText_ = value;
      if (leaveHandler_) leaveHandler_(refusedText_);
    }
    return false;
  }
  // Leaving a day as it was changes nothing.
  if (value == shownText_ && !refusedText_) return true;
  // A day, or nothing once the field is emptied.
  const std::string shown = day ? CalendarDate::shownText(*day) : std::string();
  SearchHelper::categoryAttribute(categoryAttribute_,
                                  std::optional<std::string>(day ? CalendarDate::isoText(*day) : std::string()),
                                  search());
  if (shown != value) txtAttributeValue_->setText(shown);
  shownText_ = shown;
  showRefusal("");
  if (refusedText_) {
    refusedText_.reset();
    if (leaveHandler_) leaveHandler_(std::nullopt);
  }
  return true;
}

void AttributeInputViewController::buttonBackTapped() {
  view()->endEditing(true);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void AttributeInputViewController::buttonDoneTapped() {
  view()->endEditing(true);
  // A refused date keeps the screen, red, until it names a day or the member goes back.
  if (!storeValue()) return;
  buttonBackTapped();
}

}  // namespace app
