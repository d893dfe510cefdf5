#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/models/geo/VLLocation.h"

namespace velmo {

// The places matching what the member types as an advert's place (GET "geo/locations", Swiss places).
// A new lookup cancels the one still running instead of being refused; the places of the last
// accepted reply stay in locations() until the next one replaces them. Nothing is stored.
//
//   auto list = VLLocationList::create();
//   list->addObserverForGetLocationsOperation(adapter);
//   list->asyncGetLocationsWithZip("6900");   // on success: list->locations()
//
// Start and observe on the main thread; the reply is read on the reply queue.
class VLLocationList : public kit::DVDeserializationDelegate, public std::enable_shared_from_this<VLLocationList> {
 public:
  using Ptr = std::shared_ptr<VLLocationList>;
  static constexpr const char* kGetLocationsOperationName = "kGetLocationsOperationName";

  static Ptr create() { return std::make_shared<VLLocationList>(); }
  VLLocationList();

  // A null or empty text starts nothing.
  void asyncGetLocationsWithZip(const std::optional<std::string>& zip);

  void addObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForGetLocationsOperation(const kit::DVOperationObserverAdapterPtr& observer);

  // Null before the first accepted reply.
  std::optional<std::vector<VLLocation>> locations() const;
  // The running lookup; null when none runs.
  kit::DVJsonRequestOperationPtr getLocationsOperation() const { return getLocations_.operation(); }
  const kit::DVOperationObserverCollectionPtr& getLocationsOperationObserverCollection() const {
    return getLocations_.observerCollection();
  }
  kit::DVOperationObserverAdapterPtr getLocationsOperationObserver() const { return getLocations_.observer(); }

  // Accepts a JSON array of place objects; a reply of another shape, or an element of the wrong
  // type, is refused (status 1000) and the earlier places stay. A reply of a lookup that has since
  // been replaced is ignored.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // The request path for a text: the zip goes percent-encoded, so it cannot add parameters of its own.
  static std::string pathForZip(const std::string& zip);

 private:
  bool readLocations(const OperationReply& reply, kit::DVOptionalError& error);

  OperationKind getLocations_;
  mutable std::mutex mutex_;
  std::optional<std::vector<VLLocation>> locations_;
};

}  // namespace velmo
