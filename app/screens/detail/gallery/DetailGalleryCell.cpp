/*
 * Hosts the advert's gallery section inside a table cell. The static height measures the section
 * at the window width less 16, or at 0 before there is a window. `setAdVertDetail` creates the
 * gallery view on the first advert and only moves it on later ones. It places the view at x = 8
 * with the width from `sectionWidth` and forwards the action host to it.
 */
#include "app/screens/detail/gallery/DetailGalleryCell.h"

#include <algorithm>

#include "app/screens/detail/gallery/DetailGalleryView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace app {

namespace {

// The screen's width and height as the app's window shows them, or null before there is a window.
const ui::Window* screenOf(const ScreenEnvironment& environment) { return environment.window(); }

}  // namespace

DetailGalleryCell::DetailGalleryCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(requireEnvironment(environment, "DetailGalleryCell")) {
  setBackgroundColor(ui::Color::clear());
}

double DetailGalleryCell::heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                      const ScreenEnvironment& environment) {
  const auto* window = environment.window();
  // Without a window the width is 0, and `max` keeps the measured width from going negative.
  const double screenWidth = window ? window->bounds().width() : 0;
  return DetailGalleryView::heightOfGalleryViewInDetail(advert, std::max(0.0, screenWidth - 16), environment.isPad(),
                                                        environment.theme(), ui::TextMeasurer::standard());
}

// The base cell keeps the host, so a host set before the first advert still reaches the gallery
// view when that view is created.
void DetailGalleryCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (galleryContentView_) galleryContentView_->setDetailViewController(std::move(host));
}

double DetailGalleryCell::sectionWidth() const {
  const bool pad = environment_->isPad();
  double width = frame().width();
  // On the phone the shorter side of the window is used, so the section keeps its portrait width
  // in either orientation. For example, a 375 × 667 window gives 375 − 16 = 359.
  if (!pad)
    if (const auto* window = screenOf(*environment_))
      width = std::min(window->bounds().width(), window->bounds().height());
  return std::max(0.0, width - 16);
}

void DetailGalleryCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(advert);
  const double width = sectionWidth();
  const ui::Rect frame{8, 0, width,
                       DetailGalleryView::heightOfGalleryViewInDetail(advert, width, environment_->isPad(),
                                                                      environment_->theme(), ui::TextMeasurer::standard())};
  // Created once, on the first advert; `host_` is passed because a host set earlier could not
  // reach a view that did not exist yet.
  if (!galleryContentView_) {
    galleryContentView_ = std::make_shared<DetailGalleryView>(frame, environment_);
    contentView().addSubview(galleryContentView_);
    galleryContentView_->setDetailViewController(host_);
  } else {
    galleryContentView_->setFrame(frame);
  }
  // The advert is handed over only after the frame is set, so the view gets it at its new size.
  galleryContentView_->setAdvertDetail(std::move(advert));
}

}  // namespace app
