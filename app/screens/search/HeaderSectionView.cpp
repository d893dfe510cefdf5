/*
 * Shows one themed title inset 10 points on each side, 8 from the top and 4 from the bottom of the
 * header.
 */
#include "app/screens/search/HeaderSectionView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"

namespace app {

HeaderSectionView::HeaderSectionView(ApplicationThemeDelegate& theme) {
  lblTitle_ = std::make_shared<ui::Label>();
  lblTitle_->setFont(theme.boldFont14());
  lblTitle_->setTextColor(theme.secondaryTextColor());
  addSubview(lblTitle_);
}

void HeaderSectionView::setTitle(const std::string& title) { lblTitle_->setText(title); }

void HeaderSectionView::layoutSubviews() {
  const auto b = bounds();
  lblTitle_->setFrame({10, 8, b.size.width - 20, b.size.height - 12});
}

}  // namespace app
