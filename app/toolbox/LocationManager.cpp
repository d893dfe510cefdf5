/*
 * Runs locating attempts for a suggestion on the main thread. startUpatingLocation either takes a
 * valid stored override and reports at once, or calls getLocation. getLocation presets the
 * suggestion's coordinate to the provider's last known position, arms one numbered time-out and
 * starts the provider with handlers that hold only a weak pointer. An attempt ends on the first
 * fix, a provider error or the time-out, and each of these clears the timer number and updating_
 * and stops the provider. The attempt counter lives in the user defaults and is shared by the
 * static helpers.
 */
#include "app/toolbox/LocationManager.h"

#include "kit/localization/DVLocalization.h"
#include "platform/DeviceInfo.h"
#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/UserDefaults.h"

namespace app {

// The constructor is private and getLocation needs weak_from_this, so every manager must be owned
// by a shared_ptr; make_shared cannot reach the private constructor.
std::shared_ptr<LocationManager> LocationManager::create(double timeout, std::shared_ptr<LocationProvider> provider) {
  return std::shared_ptr<LocationManager>(new LocationManager(timeout, std::move(provider)));
}

LocationManager::LocationManager(double timeout, std::shared_ptr<LocationProvider> provider)
    : timeout_(timeout), provider_(std::move(provider)) {}

std::int64_t LocationManager::isGettingFirstGPS() {
  return platform::UserDefaults::standard().integerForKey(kGettingGpsKey);
}

// True while the counter is below 2.
bool LocationManager::isAvailableSettingsGPS() { return isGettingFirstGPS() < 2; }

void LocationManager::saveGettingGPS(bool locationServicesEnabled) {
  auto& defaults = platform::UserDefaults::standard();
  // A counter of 0 becomes 2 with location services on and 1 with them off.
  defaults.setInteger(kGettingGpsKey, isGettingFirstGPS() + 1 + (locationServicesEnabled ? 1 : 0));
  defaults.synchronize();
}

bool LocationManager::gpsHardwareAvailable() {
  const auto model = platform::DeviceInfo::machineIdentifier();
  return model == "iPhone" || model == "iPad";
}

// False when there is no provider.
bool LocationManager::locationServiceEnabled() const { return provider_ && provider_->locationServicesEnabled(); }

void LocationManager::setAlertPresenter(std::function<void(const std::string&, const std::string&)> presenter) {
  alertPresenter_ = std::move(presenter);
}

void LocationManager::saveGettingGPS() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(kGettingGpsKey, isGettingFirstGPS() + 1);
  defaults.synchronize();
}

void LocationManager::trackAllowGPS(bool) {}

void LocationManager::startUpatingLocation(const std::shared_ptr<Location>& location) {
  KIVANO_ASSERT_MAIN_THREAD();
  location_ = location;
  const auto stored = platform::UserDefaults::standard().optionalStringForKey(kCurrentLocationKey);
  if (stored && !stored->empty()) {
    // A malformed override is ignored and the device is asked instead.
    if (auto position = Location::parseCoordinate(*stored)) {
      // The override is reported synchronously, before this call returns, with no provider request
      // and no time-out.
      if (location_) location_->setCoordinate(*position);
      trackAllowGPS(true);
      report();
      return;
    }
  }
  getLocation();
}

void LocationManager::getLocation() {
  if (!provider_) return;
  // Authorization is requested once per manager, on its first attempt.
  if (!authorizationRequested_) {
    authorizationRequested_ = true;
    provider_->requestWhenInUseAuthorization();
  }
  // Preset so that a time-out reports the last known position, or (0, 0) when the provider knows
  // none.
  if (location_) location_->setCoordinate(provider_->lastKnownLocation().value_or(Coordinate{}));
  // A time-out that is already running is kept for a new start. Otherwise a fresh number is taken,
  // such as 3 after two earlier timers, and the closure acts only if timerGeneration_ still holds
  // 3, so the timer of an ended attempt does nothing.
  if (timerGeneration_ == 0) {
    const std::uint64_t timer = ++nextTimer_;
    timerGeneration_ = timer;
    // The weak pointer lets a destroyed manager drop the pending time-out and any provider
    // results.
    std::weak_ptr<LocationManager> weak = weak_from_this();
    platform::MainQueue::shared().postAfter(timeout_, [weak, timer] {
      auto self = weak.lock();
      if (self && self->timerGeneration_ == timer) self->abortLocating();
    });
  }
  // Set before the provider starts; its results arrive later on the main thread, so they see
  // updating_ as true.
  updating_ = true;
  std::weak_ptr<LocationManager> weak = weak_from_this();
  provider_->startUpdatingLocation({
      .didUpdateLocations =
          [weak](const std::vector<Coordinate>& fixes) {
            if (auto self = weak.lock()) self->didUpdateLocations(fixes);
          },
      .didFail =
          [weak](int errorCode) {
            if (auto self = weak.lock()) self->didFailWithError(errorCode);
          },
  });
}

void LocationManager::didUpdateLocations(const std::vector<Coordinate>& fixes) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A late result of an attempt that already ended is not reported again.
  if (!updating_ || fixes.empty()) return;
  stopTimer();
  updating_ = false;
  if (provider_) provider_->stopUpdatingLocation();
  // Only the first fix of the batch is used.
  if (location_) location_->setCoordinate(fixes.front());
  trackAllowGPS(true);
  report();
}

// Records the fix and blocks the refusal alert; the timer, updating_ and the suggestion are left
// untouched.
void LocationManager::didUpdateToLocation(Coordinate fix) {
  canShowAlert_ = false;
  currentLocation_ = fix;
  if (delegate_.gpsDetectingFinished) delegate_.gpsDetectingFinished();
}

void LocationManager::didFailWithError(int errorCode) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A failure ends the attempt without didFinishUpdatingLocation; the delegate hears of it through
  // gpsDetectingError instead.
  stopTimer();
  updating_ = false;
  if (provider_) provider_->stopUpdatingLocation();
  if (errorCode == LocationProvider::kErrorDenied) trackAllowGPS(false);
  showMessageError(errorCode);
}

void LocationManager::abortLocating() {
  KIVANO_ASSERT_MAIN_THREAD();
  // Zero means no time-out is running, for instance because a fix already ended the attempt, so
  // nothing is reported twice.
  if (timerGeneration_ == 0) return;
  stopTimer();
  // The attempt ends here: a fix arriving later would report a second time.
  updating_ = false;
  if (provider_) provider_->stopUpdatingLocation();
  // Reports the suggestion with the coordinate preset in getLocation.
  report();
}

void LocationManager::showMessageError(int errorCode) {
  currentLocation_ = Coordinate{};
  // The alert needs all of these: permission to show it, a refusal, location services on, a
  // counter of at least 2 and an installed presenter.
  if (canShowAlert_ && errorCode == LocationProvider::kErrorDenied && locationServiceEnabled() &&
      isGettingFirstGPS() >= 2 && alertPresenter_) {
    alertPresenter_("Kivano", kit::DVLocalization::sharedLocalization().localizedTextForKey("alert.network.gpsenable"));
  }
  // Cleared after every error, so at most one alert shows until setCanShowAlert(true) is called
  // again.
  canShowAlert_ = false;
  if (delegate_.gpsDetectingError) delegate_.gpsDetectingError(errorCode);
}

void LocationManager::report() {
  // Passes the suggestion last given to startUpatingLocation, which may be null.
  if (delegate_.didFinishUpdatingLocation) delegate_.didFinishUpdatingLocation(location_);
}

}  // namespace app
