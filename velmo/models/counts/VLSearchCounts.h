#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/counts/VLCategoryCount.h"

namespace velmo {

class VLSearchParameters;

// Hit counts per category (POST "searchcounts"), for a search or for everything below a category.
//
// Unlike the other models a counts object keeps no operation slot and no observer collection: every
// request starts at once and reports straight to the adapter its caller hands over; the caller keeps
// the returned operation to cancel it. All requests on one object merge into the same table. A success
// whose reply the reader did not accept (a 2xx without a body) reaches the adapter as a refusal (1000).
//
//   auto counts = VLSearchCounts::create();
//   counts->asyncGetSearchCountsForCategoryId(CategoryId(113), adapter);   // later, on success:
//   counts->countForCategoryId(CategoryId(410)); counts->allCategoriesSortedByCountDesc(true);
//
// Start on the main thread; replies are read on the reply queue, so the table is guarded by a mutex.
class VLSearchCounts : public kit::DVSerializationDelegate,
                       public kit::DVDeserializationDelegate,
                       public std::enable_shared_from_this<VLSearchCounts> {
 public:
  using Ptr = std::shared_ptr<VLSearchCounts>;
  static constexpr const char* kGetSearchCountsOperation = "kGetSearchCountsOperation";

  static Ptr create() { return std::make_shared<VLSearchCounts>(); }

  // Counts of the search's hits per category. Null before the API client's set-up.
  kit::DVJsonRequestOperationPtr asyncGetSearchCountsForSearchParameters(std::shared_ptr<VLSearchParameters> searchParameters,
                                                                    kit::DVOperationObserverAdapterPtr adapter);
  // Counts of every category below the given one.
  kit::DVJsonRequestOperationPtr asyncGetSearchCountsForCategoryId(CategoryId categoryId,
                                                              kit::DVOperationObserverAdapterPtr adapter);

  // What the last request asked for (not necessarily what the last reply answered).
  bool categoriesOnly() const;
  std::shared_ptr<VLSearchParameters> searchParameters() const;
  std::int32_t categoryId() const;

  // The table of counts received; nullopt until the first accepted reply.
  std::optional<std::map<std::int32_t, std::int32_t>> categoriesCountsDictionary() const;
  std::int32_t countForCategoryId(CategoryId categoryId) const;
  // Sum of all counts (saturated at the 32-bit maximum).
  std::int32_t totalCount() const;
  std::int32_t numberOfCategories() const;
  // true: by decreasing count (ties by category id); false: by the categories' sort numbers. Ids whose
  // category is not in the catalogue are left out in both orders.
  std::vector<VLCategoryCount> allCategoriesSortedByCountDesc(bool byCountDesc) const;
  void clear();

  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // Accepts a JSON object of decimal category ids to counts; anything else is refused (status 1000).
  // Keys that are not 32-bit ids and values that are not non-negative 32-bit integers are skipped.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // The strict reading of a category-id key: optional sign-free decimal digits that fit 32 bits.
  static std::optional<std::int32_t> categoryIdFromKey(const std::string& key);

 private:
  kit::DVJsonRequestOperationPtr startRequest(kit::DVOperationObserverAdapterPtr adapter);
  // Whether the reader accepted the reply of `operation`; forgets it.
  bool takeAccepted(const kit::DVJsonRequestOperation* operation);

  mutable std::mutex mutex_;
  bool categoriesOnly_ = false;
  std::shared_ptr<VLSearchParameters> searchParameters_;
  std::int32_t categoryId_ = 0;
  std::optional<std::map<std::int32_t, std::int32_t>> counts_;
  // Operations whose reply the reader accepted, until their success is reported.
  std::set<const kit::DVJsonRequestOperation*> accepted_;
};

}  // namespace velmo
