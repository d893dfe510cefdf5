/*
 * Places a centred load-more label and a grey spinner in the bottom kHeight points of the footer,
 * whatever its height. setTitle and setActive drive both from outside. A tap in that bottom band
 * calls the weakly held delegate's loadMoreAdverts; taps above it are ignored.
 */
#include "app/screens/common/FooterLoadMoreView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace app {

FooterLoadMoreView::FooterLoadMoreView(ApplicationThemeDelegate& theme) {
  lblLoadMore_ = std::make_shared<ui::Label>();
  lblLoadMore_->setFont(theme.lightFont14());
  lblLoadMore_->setTextColor(theme.mainTextColor());
  lblLoadMore_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(lblLoadMore_);
  activityIndicatorView_ = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
  activityIndicatorView_->setHidesWhenStopped(true);
  // The spinner starts stopped, and therefore hidden, until setActive(true).
  activityIndicatorView_->stopAnimating();
  addSubview(activityIndicatorView_);
  // Only the load-more part answers a tap.
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::TapGestureRecognizer& tap) {
    // For example, in a 150-point footer, taps above y = 44 fall outside the 106-point band.
    if (tap.locationIn(this).y < bounds().size.height - kHeight) return;
    if (auto delegate = delegate_.lock()) delegate->loadMoreAdverts();
  }));
}

FooterLoadMoreView::~FooterLoadMoreView() = default;

void FooterLoadMoreView::setTitle(const std::optional<std::string>& title) { lblLoadMore_->setText(title.value_or("")); }

void FooterLoadMoreView::setActive(bool active) {
  if (active) activityIndicatorView_->startAnimating();
  else activityIndicatorView_->stopAnimating();
}

void FooterLoadMoreView::layoutSubviews() {
  // The load-more part sits at the bottom, leaving room above it for what a taller footer carries.
  const auto b = bounds();
  const double top = b.size.height - kHeight;
  lblLoadMore_->setFrame({10, top + 16, b.size.width - 20, 22});
  // The spinner is centred horizontally, 50 points below the band's top, under the label.
  activityIndicatorView_->setFrame({b.size.width / 2 - 10, top + 50, 20, 20});
}

}  // namespace app
