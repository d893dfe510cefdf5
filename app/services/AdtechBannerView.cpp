#include "app/services/AdtechBannerView.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace app {

AdtechBannerView::AdtechBannerView(std::shared_ptr<AdtechBanner> banner, ui::ImageLoader* loader)
    : ui::View(ui::Rect{{banner->frame().x, banner->frame().y}, {banner->frame().width, banner->frame().height}}),
      banner_(std::move(banner)),
      loader_(loader),
      bannerView_(std::make_shared<ui::ImageView>()) {
  // The creative is made for the ad's size: it fills the frame the banner gives it.
  bannerView_->setContentMode(ui::ContentMode::ScaleToFill);
  addSubview(bannerView_);
  setHidden(true);
  // The banner holds its link weakly; the callbacks reach the view only while it lives.
  link_ = std::make_shared<AdtechBannerDelegate>();
  link_->didFetchAd = [this](bool success) { didFetchAd(success); };
  link_->resizeAdtechBannerViewToSize = [this](double width, double height) { resizeToSize(width, height); };
  banner_->setDelegate(link_);
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::TapGestureRecognizer&) {
    if (!isHidden() && bannerView_->image()) banner_->openAd();
  }));
}

AdtechBannerView::~AdtechBannerView() {
  loader().cancel(*bannerView_);
  banner_->cleanUpAd();
}

// Looked up at each use: tests replace the process's loader, and a view kept alive past that must not
// reach the one that was replaced.
ui::ImageLoader& AdtechBannerView::loader() const { return loader_ ? *loader_ : ui::ImageLoader::shared(); }

void AdtechBannerView::setRootViewController(AdPlacement placement, const std::shared_ptr<velmo::VLCategory>& category) {
  banner_->setRootViewController(placement, category);
}

void AdtechBannerView::cleanUpAd() {
  banner_->cleanUpAd();
  if (!banner_->isAttached()) hideAd();
}

void AdtechBannerView::didFetchAd(bool success) {
  if (success && banner_->ad()) {
    showAd();
  } else {
    hideAd();
  }
  if (const auto delegate = delegate_.lock(); delegate && delegate->didFetchAd) delegate->didFetchAd(success);
}

void AdtechBannerView::resizeToSize(double width, double height) {
  const auto& f = banner_->frame();
  setFrame({{f.x, f.y}, {width, height}});
  placeBannerView();
  if (const auto delegate = delegate_.lock(); delegate && delegate->resizeAdtechBannerViewToSize)
    delegate->resizeAdtechBannerViewToSize(width, height);
}

void AdtechBannerView::placeBannerView() {
  const auto& b = banner_->bannerFrame();
  bannerView_->setFrame({{b.x, b.y}, {b.width, b.height}});
}

void AdtechBannerView::showAd() {
  placeBannerView();
  // The slot shows once the picture is there: a broken creative leaves it hidden.
  const std::string url = banner_->ad()->imageUrl;
  loader().setImage(*bannerView_, url, nullptr, [this, url](const ui::ImageLoader::Result& result) {
    if (!banner_->ad() || banner_->ad()->imageUrl != url) return;
    setHidden(!result.image);
  });
}

void AdtechBannerView::hideAd() {
  loader().cancel(*bannerView_);
  bannerView_->setImage(nullptr);
  setHidden(true);
}

}  // namespace app
