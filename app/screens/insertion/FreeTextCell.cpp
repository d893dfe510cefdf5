/*
 * A single text field edits the string value of a velmo::Pair row. The constructor adds the field.
 * awakeFromNib styles it and installs handlers that capture the cell weakly, so a handler that
 * outlives the cell does nothing. setUI copies the pair into the field, and textFieldDidChange
 * writes the field back into the pair. awakeFromNib calls shared_from_this, so the cell must
 * already be held by a shared_ptr when it runs.
 */
#include "app/screens/insertion/FreeTextCell.h"

#include <any>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/TextField.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

namespace {
constexpr double kFieldInsetX = 15;
}

FreeTextCell::FreeTextCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      txtValue_(std::make_shared<ui::TextField>()) {
  contentView().addSubview(txtValue_);
}

void FreeTextCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  txtValue_->setFont(theme()->boldFont17());
  txtValue_->setTextColor(theme()->mainTextColor());
  txtValue_->setPlaceholderColor(theme()->placeHolderColor());
  // A weak capture keeps the field's handlers from holding the cell that owns the field.
  std::weak_ptr<FreeTextCell> weak = std::static_pointer_cast<FreeTextCell>(shared_from_this());
  txtValue_->addTarget(ui::EditingChanged, [weak](ui::Control& sender) {
    if (auto self = weak.lock()) self->textFieldDidChange(static_cast<ui::TextField&>(sender));
  });
  txtValue_->delegate.didBeginEditing = [weak](ui::TextField& field) {
    // A red set by the delegate for a refused value goes away.
    if (auto self = weak.lock()) field.setTextColor(self->theme()->mainTextColor());
  };
  // Return ends editing, which in turn runs the didEndEditing handler below.
  txtValue_->delegate.shouldReturn = [](ui::TextField& field) {
    field.resignFirstResponder();
    return true;
  };
  txtValue_->delegate.didEndEditing = [weak](ui::TextField& field) {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate.lock()) d->textFieldDidEndEditing(field);
  };
}

void FreeTextCell::setUI() {
  // The pointer form of any_cast yields null when the row data is not a shared_ptr<Pair>, so other
  // data leaves the field as it was.
  auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data());
  if (!pair || !*pair) return;
  txtValue_->setPlaceholder((*pair)->title().value_or(""));
  const std::any value = (*pair)->value();
  // A value that is not a std::string shows as empty text.
  const auto* text = std::any_cast<std::string>(&value);
  txtValue_->setText(text ? *text : std::string());
}

void FreeTextCell::textFieldDidChange(ui::TextField& field) {
  if (auto d = delegate.lock()) d->textFieldDidChange(field);
  // The delegate sees the new text before the pair stores it.
  if (auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data()); pair && *pair)
    (*pair)->setValue(field.text());
}

void FreeTextCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  // The field keeps 15 points on each side: a 320-wide row gives a 290-wide field.
  txtValue_->setFrame({kFieldInsetX, 0, b.size.width - 2 * kFieldInsetX, b.size.height});
}

}  // namespace app
