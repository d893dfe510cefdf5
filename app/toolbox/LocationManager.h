#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/toolbox/Location.h"
#include "app/toolbox/LocationProvider.h"

namespace app {

// Receives the results of a locating attempt; every callback is optional.
struct LocationManagerDelegate {
  std::function<void(const std::shared_ptr<Location>&)> didFinishUpdatingLocation = nullptr;
  std::function<void()> gpsDetectingFinished = nullptr;
  std::function<void(int errorCode)> gpsDetectingError = nullptr;
};

// One locating attempt at a time for a location suggestion: a position stored under "currentLocation"
// wins; otherwise the provider is asked, with a time-out that reports the last known position once and
// ends the attempt. Keeps a counter of attempts under "Is Getting GPS". Main thread; made with create().
class LocationManager : public std::enable_shared_from_this<LocationManager> {
 public:
  static constexpr const char* kGettingGpsKey = "Is Getting GPS";
  static constexpr const char* kCurrentLocationKey = "currentLocation";

  static std::shared_ptr<LocationManager> create(double timeout, std::shared_ptr<LocationProvider> provider);

  // The attempt counter.
  static std::int64_t isGettingFirstGPS();
  static std::int64_t countGetGPS() { return isGettingFirstGPS(); }
  static bool isAvailableSettingsGPS();
  // Counter + 1, and 1 more when location services are on; saved at once.
  static void saveGettingGPS(bool locationServicesEnabled);
  // YES only on the device models with a receiver.
  static bool gpsHardwareAvailable();

  bool locationServiceEnabled() const;
  void setDelegate(LocationManagerDelegate delegate) { delegate_ = std::move(delegate); }
  // The refusal alert (title, message); the app installs it. Shown only while canShowAlert is set.
  void setAlertPresenter(std::function<void(const std::string&, const std::string&)> presenter);
  bool canShowAlert() const { return canShowAlert_; }
  void setCanShowAlert(bool value) { canShowAlert_ = value; }
  double timeout() const { return timeout_; }
  Coordinate currentLocation() const { return currentLocation_; }
  bool isUpdating() const { return updating_; }
  bool hasRunningTimeout() const { return timerGeneration_ != 0; }

  // Starts one attempt for the suggestion (the name keeps its historic spelling).
  void startUpatingLocation(const std::shared_ptr<Location>& location);
  // Counter + 1, saved at once.
  void saveGettingGPS();
  // Called with true after every fix and false when access is refused; nothing listens yet.
  void trackAllowGPS(bool allowed);

  // Provider results and the time-out (public for the provider adapters and tests).
  void didUpdateLocations(const std::vector<Coordinate>& fixes);
  void didUpdateToLocation(Coordinate fix);
  void didFailWithError(int errorCode);
  void abortLocating();

 private:
  LocationManager(double timeout, std::shared_ptr<LocationProvider> provider);
  void getLocation();
  void stopTimer() { timerGeneration_ = 0; }
  void showMessageError(int errorCode);
  void report();

  double timeout_;
  std::shared_ptr<LocationProvider> provider_;
  LocationManagerDelegate delegate_;
  std::function<void(const std::string&, const std::string&)> alertPresenter_;
  std::shared_ptr<Location> location_;
  Coordinate currentLocation_;
  bool canShowAlert_ = false;
  bool updating_ = false;
  bool authorizationRequested_ = false;
  // The running time-out's number; 0 when none runs. A time-out that fires with another number is stale.
  std::uint64_t timerGeneration_ = 0;
  std::uint64_t nextTimer_ = 0;
};

}  // namespace app
