/*
 * A title label above a multi-line text view edits the string value of a velmo::Pair row. The
 * constructor adds both views. awakeFromNib styles them and installs weakly capturing text-view
 * handlers, so it needs the cell to be held by a shared_ptr. setUI copies the row's title and
 * value in, and textViewDidChange writes the text back into the pair after telling the delegate.
 */
#include "app/screens/insertion/InsertionDescriptionCell.h"

#include <any>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

namespace {
constexpr double kInsetX = 15;
constexpr double kTitleTop = 6;
constexpr double kTitleHeight = 18;
}  // namespace

InsertionDescriptionCell::InsertionDescriptionCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      lblTitle_(std::make_shared<ui::Label>()),
      txtValue_(std::make_shared<ui::TextView>()) {
  contentView().addSubview(lblTitle_);
  contentView().addSubview(txtValue_);
}

void InsertionDescriptionCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  // This fixed title shows until setUI replaces it with the row's title.
  lblTitle_->setText("Beschreibung");
  lblTitle_->setFont(theme()->boldFont14());
  lblTitle_->setTextColor(theme()->mainTextColor());
  txtValue_->setFont(theme()->lightFont14());
  txtValue_->setTextColor(theme()->mainTextColor());
  txtValue_->setBackgroundColor(ui::Color::clear());
  std::weak_ptr<InsertionDescriptionCell> weak = std::static_pointer_cast<InsertionDescriptionCell>(shared_from_this());
  txtValue_->delegate.didChange = [weak](ui::TextView& textView) {
    if (auto self = weak.lock()) self->textViewDidChange(textView);
  };
  // Every time editing starts, the text goes back to the main text color.
  txtValue_->delegate.didBeginEditing = [weak](ui::TextView& textView) {
    if (auto self = weak.lock()) textView.setTextColor(self->theme()->mainTextColor());
  };
  txtValue_->delegate.didEndEditing = [weak](ui::TextView& textView) {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate.lock()) d->textViewDidEndEditing(textView);
  };
}

void InsertionDescriptionCell::setUI() {
  // Data that is not a shared_ptr<Pair>, or a null pair, leaves the title and text as they were.
  auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data());
  if (!pair || !*pair) return;
  lblTitle_->setText((*pair)->title().value_or(""));
  const std::any value = (*pair)->value();
  // A value that is not a std::string shows as an empty text view.
  const auto* text = std::any_cast<std::string>(&value);
  txtValue_->setText(text ? *text : std::string());
}

void InsertionDescriptionCell::textViewDidChange(ui::TextView& textView) {
  if (auto d = delegate.lock()) d->textViewDidChange(textView);
  // The delegate hears of the change first; only then does the pair take the new text.
  if (auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data()); pair && *pair)
    (*pair)->setValue(textView.text());
}

void InsertionDescriptionCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  lblTitle_->setFrame({kInsetX, kTitleTop, b.size.width - 2 * kInsetX, kTitleHeight});
  // The text view starts right under the title at 24 points. On a 320 by 100 row its frame is {11,
  // 24, 298, 74}: 4 points wider on each side and 2 points short of the bottom.
  const double top = kTitleTop + kTitleHeight;
  // The text view's own inset lines its text up with the title.
  txtValue_->setFrame({kInsetX - 4, top, b.size.width - 2 * kInsetX + 8, b.size.height - top - 2});
}

}  // namespace app
