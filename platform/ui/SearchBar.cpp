/*
 * Builds the search bar from a text field and a cancel button that starts hidden. Each of the
 * field's delegate callbacks, and its editing-changed event, becomes the matching SearchBar
 * delegate call with the bar itself as the argument. A should-callback with no handler answers
 * yes. layoutSubviews gives the field the space left of the cancel button when the button shows.
 * drawRect paints the bar's tint or background image, then the field's background image under the
 * field's frame.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Painter.h"

namespace ui {

namespace {
// The magnifier at the left of the field.
class Magnifier : public View {
 public:
  // The icon is not interactive, so it does not handle touches that land on it.
  Magnifier() : View(Rect{0, 0, 26, 20}) { setUserInteractionEnabled(false); }
  void drawRect(Painter& painter, const Rect&) override {
    painter.strokeEllipse({8, 4, 10, 10}, Color::gray(), 1.5);
    painter.drawLine({16.5, 12.5}, {20.5, 16.5}, Color::gray(), 1.5);
  }
};
}  // namespace

// The default frame is 320 wide and kHeight tall; layoutSubviews fits the field to whatever bounds
// the bar is given later.
SearchBar::SearchBar() : SearchBar(Rect{0, 0, 320, kHeight}) {}

SearchBar::SearchBar(const Rect& frame) : View(frame) {
  field_ = std::make_shared<TextField>();
  field_->setBorderStyle(TextBorderStyle::None);
  field_->setBackgroundColor(Color::white());
  field_->setCornerRadius(5);
  field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field_->setReturnKeyType(ReturnKeyType::Search);
  field_->setLeftView(std::make_shared<Magnifier>());
  addSubview(field_);
  // Each lambda captures this and is read at call time. `!handler ||` short-circuits, so a missing
  // handler allows the action.
  field_->delegate.shouldBeginEditing = [this](TextField&) {
    return !delegate.shouldBeginEditing || delegate.shouldBeginEditing(*this);
  };
  field_->delegate.didBeginEditing = [this](TextField&) {
    if (delegate.didBeginEditing) delegate.didBeginEditing(*this);
  };
  field_->delegate.shouldEndEditing = [this](TextField&) {
    return !delegate.shouldEndEditing || delegate.shouldEndEditing(*this);
  };
  field_->delegate.didEndEditing = [this](TextField&) {
    if (delegate.didEndEditing) delegate.didEndEditing(*this);
  };
  field_->delegate.shouldChangeCharacters = [this](TextField&, TextRange r, const std::string& s) {
    return !delegate.shouldChangeText || delegate.shouldChangeText(*this, r, s);
  };
  // The return key is reported as the search button, and the field is always allowed to take the
  // return.
  field_->delegate.shouldReturn = [this](TextField&) {
    if (delegate.searchButtonClicked) delegate.searchButtonClicked(*this);
    return true;
  };
  // The handler gets the field's text after the edit, not the inserted characters.
  field_->addTarget(EditingChanged, [this](Control&) {
    if (delegate.textDidChange) delegate.textDidChange(*this, field_->text());
  });
  // The button starts hidden; setShowsCancelButton reveals it and makes layout reserve room for
  // it.
  cancel_ = std::make_shared<Button>(ButtonType::System);
  cancel_->setTitle(Application::systemText("apps.action.cancel", "Cancel"));
  cancel_->setTitleFont(Font::system(17));
  cancel_->setHidden(true);
  cancel_->addTarget(TouchUpInside, [this](Control&) {
    if (delegate.cancelButtonClicked) delegate.cancelButtonClicked(*this);
  });
  addSubview(cancel_);
}

// The animated flag is ignored. Layout runs at once, so the field is resized before this returns.
void SearchBar::setShowsCancelButton(bool shows, bool) {
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  setNeedsLayout();
  layoutSubviews();
}

void SearchBar::setCancelButtonTitle(const std::string& title) {
  cancel_->setTitle(title);
  // Only marks layout as needed; the new title's width is measured at the next layout pass.
  setNeedsLayout();
}

void SearchBar::setBarTintColor(Color color) {
  barTint_ = color;
  setNeedsDisplay();
}

void SearchBar::setBackgroundImage(ImagePtr image) {
  background_ = std::move(image);
  setNeedsDisplay();
}

void SearchBar::setSearchFieldBackgroundImage(ImagePtr image) {
  fieldBackground_ = std::move(image);
  // With an image, the field's white fill is cleared so the image that drawRect paints under the
  // field's frame shows through.
  field_->setBackgroundColor(fieldBackground_ ? Color::clear() : Color::white());
}

void SearchBar::layoutSubviews() {
  const Rect b = bounds();
  // Example with bounds 320×44 and a title that fits in 52: w is 60, the cancel x is 256, right is
  // 252 and the field is {8, 8, 244, 28}. Without cancel the field is {8, 8, 304, 28}.
  double right = b.width() - 8;
  if (showsCancel_) {
    const double w = cancel_->sizeThatFits({}).width + 8;
    cancel_->setFrame({b.width() - w - 4, 0, w, b.height()});
    right = cancel_->frame().x() - 4;
  }
  field_->setFrame({8, (b.height() - 28) / 2, right - 8, 28});
}

void SearchBar::drawRect(Painter& painter, const Rect& rect) {
  if (background_) painter.drawImage(*background_, rect);
  else painter.fillRect(rect, barTint_);
  // Drawn in the bar's own pass, beneath the field, whose fill setSearchFieldBackgroundImage has
  // made clear.
  if (fieldBackground_) painter.drawImage(*fieldBackground_, field_->frame());
}

}  // namespace ui
