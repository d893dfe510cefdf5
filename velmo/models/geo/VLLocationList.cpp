#include "velmo/models/geo/VLLocationList.h"

#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/http/HttpClient.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

std::string VLLocationList::pathForZip(const std::string& zip) {
  return "geo/locations?countryCode=ch&zip=" + platform::http::HttpClient::percentEscape(zip);
}

void VLLocationList::asyncGetLocationsWithZip(const std::optional<std::string>& zip) {
  if (!zip || zip->empty()) return;
  // Replaces the running lookup; its late cancellation callback leaves the new slot alone.
  getLocations_.cancel();
  json parameters = json::object();
  if (auto iso = modelContext()->localization().appLanguageIsoString())
    parameters["language"] = *iso;
  else
    parameters["language"] = nullptr;
  const std::string path = pathForZip(*zip);
  auto self = shared_from_this();
  getLocations_.start([&](const kit::DVOperationObserverAdapterPtr& adapter) {
    return VLApiClient::operationNamed(kGetLocationsOperationName, self, kit::DVHttpMethodGet, path,
                                       kit::DVOperationOptionNone, std::nullopt, parameters, adapter);
  });
}

void VLLocationList::addObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getLocations_.addObserver(observer);
}

void VLLocationList::removeObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getLocations_.removeObserver(observer);
}

std::optional<std::vector<VLLocation>> VLLocationList::locations() const {
  std::lock_guard lock(mutex_);
  return locations_;
}

bool VLLocationList::deserializeForOperationNamed(const std::string&, std::int32_t, const json& data,
                                                  const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                                  kit::DVOptionalError& error,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  // A lookup replaced while its reply was already being read: its places are stale.
  if (operation && getLocations_.operation().get() != operation) {
    if (progressBlock) progressBlock(100);
    return true;
  }
  if (!data.is_array()) {
    error = kit::DVError{"VLLocationList", kit::DVOperationStatusRejected, "The place reply is not a JSON array.", json::object()};
    return false;
  }
  std::vector<VLLocation> read;
  read.reserve(data.size());
  for (const auto& element : data) {
    VLLocation location;
    if (!location.deserializeLocationFromDict(element)) {
      error = kit::DVError{"VLLocationList", kit::DVOperationStatusRejected, "A place of the reply has a value of the wrong type.",
                      json::object()};
      return false;
    }
    read.push_back(std::move(location));
  }
  {
    std::lock_guard lock(mutex_);
    locations_ = std::move(read);
  }
  if (progressBlock) progressBlock(100);
  return true;
}

}  // namespace velmo
