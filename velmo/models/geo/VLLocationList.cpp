/*
 * Looks up Swiss places for a typed zip with GET "geo/locations". asyncGetLocationsWithZip cancels
 * any running lookup and starts a new one with this list as the reply's reader.
 * OperationKind::read routes the reply to readLocations, which parses the whole array into a
 * working vector. Only when every element reads does it swap the vector into locations_ under the
 * mutex. locations() copies under the same mutex, because the reader runs on the reply queue while
 * callers read on the main thread.
 */
#include "velmo/models/geo/VLLocationList.h"

#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "velmo/client/OperationSupport.h"

namespace velmo {

using nlohmann::json;

namespace {

// The zip is the path argument that takes the place of "{}": "6900" gives
// "geo/locations?countryCode=ch&zip=6900".
const OperationRequest kGetLocations{
    .method = kit::DVHttpMethodGet, .path = "geo/locations?countryCode=ch&zip={}", .readOnly = true};

}  // namespace

// A lookup replaced while its reply was already being read: its places are stale and ignored.
VLLocationList::VLLocationList()
    : getLocations_(kGetLocationsOperationName, kGetLocations,
                    {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) {
                       return readLocations(reply, error);
                     },
                     .reportsProgress = true,
                     .stale = StaleReply::kIgnore,
                     // A 2xx without a body never reaches the reader: "no place" would hide a failed lookup.
                     .successNeedsRead = true,
                     .refusalDomain = "VLLocationList",
                     .unreadReason = "the place reply carries no places"}) {}

std::string VLLocationList::pathForZip(const std::string& zip) {
  return kGetLocations.pathFor({.pathArgument = zip});
}

void VLLocationList::asyncGetLocationsWithZip(const std::optional<std::string>& zip) {
  // Returning before the cancel means a null or empty text leaves the running lookup and the last
  // places as they are.
  if (!zip || zip->empty()) return;
  // Replaces the running lookup; its late cancellation callback leaves the new slot alone.
  getLocations_.cancel();
  // Needs the list to be owned by a shared_ptr, as create gives, for shared_from_this.
  getLocations_.start(shared_from_this(), {.request = {.pathArgument = *zip}});
}

void VLLocationList::addObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getLocations_.addObserver(observer);
}

void VLLocationList::removeObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getLocations_.removeObserver(observer);
}

std::optional<std::vector<VLLocation>> VLLocationList::locations() const {
  // The lock pairs with readLocations, which writes on the reply queue; the caller gets a copy,
  // not a view.
  std::lock_guard lock(mutex_);
  return locations_;
}

bool VLLocationList::deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const json& data,
                                                  const platform::http::HeaderMap& headers,
                                                  kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  return OperationKind::read({&getLocations_}, {operationName, status, data, headers, operation, progressBlock}, error);
}

bool VLLocationList::readLocations(const OperationReply& reply, kit::DVOptionalError& error) {
  const json& data = reply.data;
  // An object or null reply is refused here, and locations_ keeps the earlier places.
  if (!data.is_array()) {
    error = quietRefusal("VLLocationList", "The place reply is not a JSON array.");
    return false;
  }
  std::vector<VLLocation> read;
  read.reserve(data.size());
  for (const auto& element : data) {
    VLLocation location;
    // One bad element refuses the whole reply. With three places whose second has "ZipCode": 69.5,
    // the loop stops at the second, and nothing read, not even the first place, reaches
    // locations_.
    if (!location.deserializeLocationFromDict(element)) {
      error = quietRefusal("VLLocationList", "A place of the reply has a value of the wrong type.");
      return false;
    }
    read.push_back(std::move(location));
  }
  {
    std::lock_guard lock(mutex_);
    // Swapped in only after every element was read. An empty array gives an empty list, which
    // differs from the null that means no reply yet.
    locations_ = std::move(read);
  }
  return true;
}

}  // namespace velmo
