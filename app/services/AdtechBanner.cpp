/*
 * Drives one ad banner slot, apart from drawing it. setRootViewController builds the request
 * through ATAdtechManager and asks the banner client for an ad. The reply, matched against load_,
 * becomes either didFetchNextAd plus didResizeAd or didFailFetchingAd. Each of these ends in
 * didFetchAd, which tells the weakly held delegate while ownerArmed_ is set. A tap reaches openAd,
 * whose suspend, open and resume steps time how long the landing page was shown and report it to
 * the data layer.
 */
#include "app/services/AdtechBanner.h"

#include <cmath>

#include "app/services/GTMDataLayer.h"
#include "app/services/LocalAdBannerClient.h"
#include "platform/MainQueue.h"

namespace app {

AdtechBanner::AdtechBanner(Dependencies dependencies, Frame frame)
    : d_(std::move(dependencies)), frame_(frame), maxWidth_(frame.width) {
  bannerFrame_ = {0, 0, frame.width, frame.height};
}

// With no clock every time reads 0, so both elapsed times stay 0.
double AdtechBanner::now() const { return d_.clock ? d_.clock->now() : 0; }

std::string AdtechBanner::eventCategory() const {
  return placement_ == AdPlacementList ? "app_Interaction_PI-List" : "app_Interaction_PI-Detail";
}

void AdtechBanner::setRootViewController(AdPlacement placement, const std::shared_ptr<velmo::VLCategory>& category) {
  placement_ = placement;
  ownerArmed_ = true;
  retryTimes_ = 0;
  const auto environment = d_.environment ? d_.environment() : ATAdtechManager::Environment{};
  const AdConfiguration configuration =
      ATAdtechManager::adtechAdConfigurationInPlacement(placement, category, environment);
  attached_ = true;
  visible_ = true;
  if (!configuration.isValid() || !d_.client) return;  // nothing is loaded and nothing reported
  startTime_ = now();
  loadTimed_ = false;
  // Numbering each load lets the reply of an earlier load be dropped once a newer one has started.
  const std::uint64_t load = ++load_;
  std::weak_ptr<AdtechBanner> weak = weak_from_this();
  d_.client->fetchAd(configuration, [weak, load](std::optional<AdCreative> ad, bool failed) {
    auto self = weak.lock();
    if (!self || self->load_ != load || !self->attached_) return;
    // No fill reads as a failed fetch, as the ad server reports it.
    (void)failed;
    if (!ad) return self->didFailFetchingAd();
    self->didFetchNextAd(*ad);
    self->didResizeAd(ad->width, ad->height);
  });
}

void AdtechBanner::setAvailableWidth(double width) {
  if (width == maxWidth_) return;
  maxWidth_ = width;
  frame_.width = width;
}

void AdtechBanner::cleanUpAd() {
  if (!openInModal_) attached_ = false;
}

void AdtechBanner::didFetchAd(bool success) {
  const auto delegate = ownerArmed_ ? delegate_.lock() : nullptr;
  if (delegate && delegate->didFetchAd) delegate->didFetchAd(success);
  if (success) {
    if (d_.track) d_.track(eventCategory(), "Ad_Displayed");
    return;
  }
  // The first failure after a load only counts. A later one, or any failure after
  // didStopOnCustomMediation set the count to 2, hides the slot and detaches it unless an ad is
  // open full screen.
  const bool failedBefore = retryTimes_ > 0;
  ++retryTimes_;
  if (failedBefore) {
    visible_ = false;
    cleanUpAd();
  }
}

void AdtechBanner::didFetchNextAd(const AdCreative& ad) {
  ad_ = ad;
  // loadTimed_ lets only the first ad of a load report its load time.
  if (!loadTimed_) {
    loadTimed_ = true;
    adLoadTimeElapsed_ = now() - startTime_;
    if (d_.dataLayer) d_.dataLayer->updateAdLoadTime(adLoadTimeElapsed_);
  }
  // The client shows the ad itself; the slot's own flag waits for the owner.
  visible_ = false;
  didFetchAd(true);
}

void AdtechBanner::didFetchDefaultAd(const AdCreative& ad) {
  ad_ = ad;
  didFetchAd(true);
}

void AdtechBanner::didFailFetchingAd() {
  visible_ = false;
  attached_ = false;
  ad_.reset();
  didFetchAd(false);
  // Until the next load the owner hears nothing more from this banner.
  ownerArmed_ = false;
}

void AdtechBanner::didStopOnCustomMediation() {
  retryTimes_ = 2;
  visible_ = false;
}

void AdtechBanner::resizeAdtechBannerViewToSize(double width, double height) {
  frame_.width = maxWidth_;
  frame_.height = height;
  bannerFrame_.width = width;
  bannerFrame_.height = height;
  // The ad is centred in the slot, rounded up: a slot width of 320 and an ad width of 301 give x =
  // ceil(9.5) = 10.
  bannerFrame_.x = std::ceil((frame_.width - width) / 2.0);
}

void AdtechBanner::didResizeAd(double adWidth, double adHeight) {
  resizeAdtechBannerViewToSize(adWidth, adHeight);
  const auto delegate = ownerArmed_ ? delegate_.lock() : nullptr;
  // The owner gets the full slot width, not the ad's, together with the ad's height.
  if (delegate && delegate->resizeAdtechBannerViewToSize) delegate->resizeAdtechBannerViewToSize(frame_.width, adHeight);
}

bool AdtechBanner::shouldOpenLandingPageForAd(const std::string& url) const {
  return url != "about:blank" && LocalAdBannerClient::isOpenableLandingUrl(url);
}

void AdtechBanner::shouldSuspendForAd() {
  openInModal_ = true;
  startTime_ = now();
  if (d_.track) d_.track(eventCategory(), "Open_Ad");
}

void AdtechBanner::shouldResumeForAd() {
  adViewTimeElapsed_ = now() - startTime_;
  if (d_.dataLayer) d_.dataLayer->updateAdViewTime(adViewTimeElapsed_);
  openInModal_ = false;
}

void AdtechBanner::willLeaveApplicationForAd() {
  adViewTimeElapsed_ = now() - startTime_;
  if (d_.dataLayer) d_.dataLayer->updateAdViewTime(adViewTimeElapsed_);
}

void AdtechBanner::openAd() {
  if (!ad_ || !shouldOpenLandingPageForAd(ad_->landingUrl)) return;
  shouldSuspendForAd();
  // A missing openUrl counts as not opened. shouldResumeForAd still runs afterwards, so the view
  // time is recorded whether or not the page opened.
  const bool opened = d_.openUrl && d_.openUrl(ad_->landingUrl);
  if (opened) willLeaveApplicationForAd();
  shouldResumeForAd();
}

}  // namespace app
