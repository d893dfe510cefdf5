/*
 * Supplies a fixed position on a platform without positioning hardware. fromEnvironment takes the
 * position from an environment variable, or else from the configuration file. Each start posts its
 * answer to the main queue: either the single fix or a refusal. A shared generation counter lets a
 * stop or a newer start cancel an answer that is still queued.
 */
#include "app/toolbox/LocationProvider.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/settings/DVConfiguration.h"
#include "platform/MainQueue.h"

namespace app {

ConfiguredLocationProvider::ConfiguredLocationProvider(std::optional<Coordinate> position) : position_(position) {}

std::shared_ptr<ConfiguredLocationProvider> ConfiguredLocationProvider::fromEnvironment() {
  // An environment value that does not parse falls through to the file instead of leaving the
  // provider without a position.
  if (const char* env = std::getenv("KIVANO_LOCATION"); env != nullptr && *env != '\0') {
    if (auto position = Location::parseCoordinate(env)) return std::make_shared<ConfiguredLocationProvider>(position);
  }
  std::ifstream file(kit::DVConfiguration::defaultPath());
  // Parsed without exceptions: a missing or malformed file yields a discarded value, which is not
  // an object, so there is no position.
  const auto config = nlohmann::json::parse(file, nullptr, false);
  std::optional<Coordinate> position;
  if (config.is_object()) {
    if (const auto it = config.find("location"); it != config.end() && it->is_string()) {
      position = Location::parseCoordinate(it->get<std::string>());
    }
  }
  return std::make_shared<ConfiguredLocationProvider>(position);
}

bool ConfiguredLocationProvider::locationServicesEnabled() const { return position_.has_value(); }

// Never known, so the manager's preset coordinate is (0, 0).
std::optional<Coordinate> ConfiguredLocationProvider::lastKnownLocation() const { return std::nullopt; }

void ConfiguredLocationProvider::startUpdatingLocation(Handlers handlers) {
  // The task keeps the number of this start and a weak pointer to the counter. A later start or
  // stop bumps the counter, and a destroyed provider lets the pointer expire; in either case the
  // task returns without calling a handler.
  const int generation = ++*generation_;
  std::weak_ptr<int> current = generation_;
  const auto position = position_;
  platform::MainQueue::shared().post([current, generation, position, handlers = std::move(handlers)] {
    auto live = current.lock();
    if (!live || *live != generation) return;
    if (position) {
      if (handlers.didUpdateLocations) handlers.didUpdateLocations({*position});
    } else if (handlers.didFail) {
      handlers.didFail(kErrorDenied);
    }
  });
}

void ConfiguredLocationProvider::stopUpdatingLocation() { ++*generation_; }

}  // namespace app
