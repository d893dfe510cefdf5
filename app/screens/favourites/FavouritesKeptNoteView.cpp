/*
 * A collection footer holding one centred, wrapping label in the theme's light secondary style.
 * Setting its text asks for a new layout, and layout insets the label 10 points at the sides and 8
 * at the top and bottom.
 */
#include "app/screens/favourites/FavouritesKeptNoteView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"

namespace app {

FavouritesKeptNoteView::FavouritesKeptNoteView(ApplicationThemeDelegate& theme) {
  label_ = std::make_shared<ui::Label>();
  label_->setFont(theme.lightFont12());
  label_->setTextColor(theme.secondaryTextColor());
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setAccessibilityIdentifier("favouritesKeptNote");
  addSubview(label_);
}

FavouritesKeptNoteView::~FavouritesKeptNoteView() = default;

void FavouritesKeptNoteView::setText(const std::string& text) {
  label_->setText(text);
  setNeedsLayout();
}

void FavouritesKeptNoteView::layoutSubviews() {
  const auto b = bounds();
  label_->setFrame({10, 8, b.size.width - 20, b.size.height - 16});
}

}  // namespace app
