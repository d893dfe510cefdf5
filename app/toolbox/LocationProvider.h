#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toolbox/Location.h"

namespace app {

// The device's positioning service as the location manager uses it. Results come back through the
// handlers on the main thread, after startUpdatingLocation() returned.
class LocationProvider {
 public:
  static constexpr int kErrorDenied = 1;  // the user refused access

  struct Handlers {
    std::function<void(const std::vector<Coordinate>& fixes)> didUpdateLocations = nullptr;
    std::function<void(int errorCode)> didFail = nullptr;
  };

  virtual ~LocationProvider() = default;
  virtual bool locationServicesEnabled() const = 0;
  // The last position the service knows, if any.
  virtual std::optional<Coordinate> lastKnownLocation() const = 0;
  virtual void requestWhenInUseAuthorization() {}
  virtual void startUpdatingLocation(Handlers handlers) = 0;
  virtual void stopUpdatingLocation() = 0;
};

// This platform has no positioning hardware: the position is a fixed one, from $KIVANO_LOCATION or the
// configuration's "location" ("latitude,longitude"); without a valid one every request is denied.
class ConfiguredLocationProvider : public LocationProvider {
 public:
  explicit ConfiguredLocationProvider(std::optional<Coordinate> position);
  // The position of the environment, else of the configuration file; none when neither holds a valid one.
  static std::shared_ptr<ConfiguredLocationProvider> fromEnvironment();

  bool locationServicesEnabled() const override;
  std::optional<Coordinate> lastKnownLocation() const override;
  void startUpdatingLocation(Handlers handlers) override;
  void stopUpdatingLocation() override;

 private:
  std::optional<Coordinate> position_;
  // Bumped by every start and stop, so a result posted for an earlier request is dropped.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace app
