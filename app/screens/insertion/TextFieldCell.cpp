/*
 * A row with a title label and a text field placed just after the title's text, bound to a
 * velmo::Pair in the cell's data. setUI copies the pair's title and string value into the views.
 * The EditingChanged handler writes each edit back into the pair. layoutSubviews places the field
 * from the title's measured width.
 */
#include "app/screens/insertion/TextFieldCell.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

namespace {
constexpr double kTitleMeasureHeight = 44;
}

TextFieldCell::TextFieldCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      txtValue_(std::make_shared<ui::TextField>()) {
  contentView().addSubview(txtValue_);
}

void TextFieldCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  buildUI();
}

void TextFieldCell::buildUI() {
  textLabel()->setFont(theme()->boldFont14());
  txtValue_->setFont(theme()->regularFont14());
  txtValue_->setTextColor(theme()->subTitleColor());
  txtValue_->setTag(kTextFieldTag);
  setEditable(false);
  // Return resigns the field, which ends editing, and the handler answers true.
  txtValue_->delegate.shouldReturn = [](ui::TextField& field) {
    field.resignFirstResponder();
    return true;
  };
  std::weak_ptr<TextFieldCell> weak = std::static_pointer_cast<TextFieldCell>(shared_from_this());
  txtValue_->addTarget(ui::EditingChanged, [weak](ui::Control& sender) {
    auto self = weak.lock();
    if (!self) return;
    // The edit goes into whichever pair the cell holds at that moment; with no pair in data() the
    // typed text is dropped.
    if (auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&self->data()); pair && *pair)
      (*pair)->setValue(static_cast<ui::TextField&>(sender).text());
  });
}

void TextFieldCell::setEditable(bool editable) {
  txtValue_->setEnabled(editable);
  txtValue_->setUserInteractionEnabled(editable);
}

void TextFieldCell::setUI() {
  auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data());
  std::string title, value;
  if (pair && *pair) {
    title = (*pair)->title().value_or("");
    const std::any held = (*pair)->value();
    if (const auto* text = std::any_cast<std::string>(&held)) value = *text;
  }
  // Clearing any earlier attributed title first lets a title without parentheses fall back to
  // plain text.
  textLabel()->setAttributedText(std::nullopt);
  textLabel()->setText(title);
  const auto match = AdvertManagerHelper::matchInString(title, kParenthesisPattern);
  // A zero-length match means there is no parenthesised part; for "Price (Optional)" the match is
  // location 6, length 10, and that range is set in the regular font.
  if (match.length > 0) {
    ui::AttributedString attributed(title, {.font = theme()->boldFont14()});
    attributed.addAttributes({match.location, match.length}, {.font = theme()->regularFont14()});
    textLabel()->setAttributedText(std::move(attributed));
  }
  txtValue_->setText(value);
  setNeedsLayout();
}

void TextFieldCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  updatePositions();
}

void TextFieldCell::updatePositions() {
  auto* title = textLabel();
  // Falls back to 8 points when no theme is set.
  const double smallPadding = theme() ? theme()->smallPadding() : 8;
  const double w = Helper::widthForText(title->text(), kTitleMeasureHeight, title->font());
  const double x = title->frame().origin.x + w + smallPadding;
  const auto bounds = contentView().bounds();
  // The field spans the row's height; its frame is rounded out to whole points.
  const double width = std::max(0.0, bounds.size.width - x - smallPadding);
  // For x = 15 + 80.4 + 8 = 103.4 in a 320-point row, the width is 208.6, so left is 103 and right
  // is ceil(312) = 312, giving a 209-point field.
  const double left = std::floor(x), right = std::ceil(x + width);
  txtValue_->setFrame({left, 0, right - left, std::ceil(bounds.size.height)});
  // Brought to the front so that no other subview of the content view covers the field.
  contentView().bringSubviewToFront(txtValue_.get());
}

}  // namespace app
