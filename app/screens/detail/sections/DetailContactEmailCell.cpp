/*
 * Hosts a DetailContactEmailView in a table cell. The static height function measures the view at
 * the window width less 16. setAdVertDetail places the view 8 points in at that width, creating it
 * on the first advert and only reframing it afterwards. The view gets the stored host_ when it is
 * created and any later host directly, so it is wired to the host whichever of the two setters
 * runs first.
 */
#include "app/screens/detail/sections/DetailContactEmailCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailContactEmailView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace app {
namespace {

// The window's bounds width, or fallback when the environment has no window. The static height
// passes 0 as fallback, so without a window the view is measured at width 0.
double screenWidth(const ScreenEnvironment& environment, double fallback) {
  if (auto* window = environment.window()) return window->bounds().width();
  return fallback;
}

}  // namespace

DetailContactEmailCell::DetailContactEmailCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailContactEmailCell::heightOfContactEmailViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                const ScreenEnvironment& environment,
                                                                const ui::TextMeasurer& measurer) {
  // Example: a 375-wide window gives a 359-point view; without a window, 0 - 16 is clamped to 0.
  const double width = std::max(0.0, screenWidth(environment, 0) - 16);
  return DetailContactEmailView::heightOfContactEmailViewInDetail(advert, width, environment, measurer);
}

void DetailContactEmailCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

void DetailContactEmailCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(std::move(advert));
  // The tablet uses the cell's own width; the phone uses the window width, falling back to the
  // cell width when there is no window. Taking 16 off with x = 8 leaves 8 points on each side.
  const double width =
      std::max(0.0, (environment_->isPad() ? bounds().width() : screenWidth(*environment_, bounds().width())) - 16);
  const ui::Rect frame{8, 0, width,
                       DetailContactEmailView::heightOfContactEmailViewInDetail(advert_, width, *environment_,
                                                                                ui::TextMeasurer::standard())};
  // The view is made once per cell and reused when the cell shows another advert; after that only
  // its frame changes.
  if (!view_) {
    view_ = std::make_shared<DetailContactEmailView>(environment_, frame);
    view_->setDetailViewController(host_);
    contentView().addSubview(view_);
  } else {
    view_->setFrame(frame);
  }
  // Runs after the frame is set, because the view's button placement reads its frame height.
  view_->setAdVertDetail(advert_);
}

}  // namespace app
