/*
 * Requests hit counts per category and merges every accepted reply into one id-to-count table
 * guarded by a mutex. A start method records the request mode under the lock, and startRequest
 * wraps the caller's adapter and starts the operation. serializeForOperationNamed turns the
 * recorded mode into the request body, and deserializeForOperationNamed merges the counts and
 * marks the operation as accepted. The wrapped success block then checks and clears that mark to
 * choose between reporting success and reporting a refusal. The read methods answer from the
 * table, and the sorted list joins it with catalogue categories.
 */
#include "velmo/models/counts/VLSearchCounts.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "velmo/client/OperationKind.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {

using nlohmann::json;

// Keys are limited to 10 digits with no sign. Ten digits always fit the 64-bit accumulator, and
// the bound check after the loop then drops values such as "2147483648". Leading zeros pass, so
// "0042" reads as 42; empty, signed and spaced keys are refused.
std::optional<std::int32_t> VLSearchCounts::categoryIdFromKey(const std::string& key) {
  if (key.empty() || key.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

kit::DVJsonRequestOperationPtr VLSearchCounts::asyncGetSearchCountsForSearchParameters(
    std::shared_ptr<VLSearchParameters> searchParameters, kit::DVOperationObserverAdapterPtr adapter) {
  {
    // The mode is recorded before the request starts because the body is built from it later. A
    // further start on the same object replaces it.
    std::lock_guard lock(mutex_);
    categoriesOnly_ = false;
    categoryId_ = 0;
    searchParameters_ = std::move(searchParameters);
  }
  return startRequest(std::move(adapter));
}

kit::DVJsonRequestOperationPtr VLSearchCounts::asyncGetSearchCountsForCategoryId(CategoryId categoryId,
                                                                          kit::DVOperationObserverAdapterPtr adapter) {
  {
    std::lock_guard lock(mutex_);
    categoriesOnly_ = true;
    // The search parameters are dropped so that the body carries only the category id.
    categoryId_ = categoryId.value();
    searchParameters_.reset();
  }
  return startRequest(std::move(adapter));
}

kit::DVJsonRequestOperationPtr VLSearchCounts::startRequest(kit::DVOperationObserverAdapterPtr adapter) {
  // The body is built inside the factory from the mode just set; it replaces the language parameters.
  static const OperationRequest request{
      .method = kit::DVHttpMethodPost, .path = "searchcounts", .readOnly = true};
  // A 2xx without a body never reaches the reader: taken as a success it would show "no hits" where the
  // request failed. Only a reply the reader accepted is a success; any other is refused (status 1000).
  auto made = std::make_shared<const kit::DVJsonRequestOperation*>(nullptr);
  std::weak_ptr<VLSearchCounts> weak = weak_from_this();
  // made receives the operation's address once request.operation returns, before the operation
  // starts. forget looks that address up in accepted_ and erases it. The weak reference keeps the
  // blocks from holding this object alive; once the object is gone, forget answers false.
  auto forget = [weak, made] {
    if (auto self = weak.lock()) return self->takeAccepted(*made);
    return false;
  };
  using Adapter = kit::DVOperationObserverAdapter;
  Adapter::StartBlock start;
  Adapter::ProgressBlock progress;
  // Without a progress block of the caller's the transfer reports nothing (see DVJsonRequestOperation).
  if (adapter && adapter->startBlock()) start = adapter->startBlock();
  if (adapter && adapter->progressBlock()) progress = adapter->progressBlock();
  auto guarded = Adapter::observerAdapterWithStartBlock(
      std::move(start), std::move(progress),
      [adapter, forget](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        // Success is reported only if the reader accepted this operation's reply. Otherwise the
        // adapter's failure block gets the Rejected status with a refusal error, even though the
        // transport succeeded.
        const bool read = forget();
        if (!adapter) return;
        if (!read) {
          if (adapter->failureBlock())
            adapter->failureBlock()(target, kit::DVOperationStatusRejected,
                                    refusal("VLSearchCounts", "the hit-count reply carries no counts"));
          return;
        }
        if (adapter->successBlock()) adapter->successBlock()(target, status);
      },
      [adapter, forget](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                        const kit::DVOptionalError& error) {
        // Failure and cancellation also erase the mark, so accepted_ does not keep the address of
        // a finished operation, which a later operation could reuse.
        forget();
        if (adapter && adapter->failureBlock()) adapter->failureBlock()(target, status, error);
      },
      [adapter, forget] {
        forget();
        if (adapter && adapter->cancellationBlock()) adapter->cancellationBlock()();
      });
  if (adapter) guarded->setTag(adapter->tag());
  auto operation = request.operation(kGetSearchCountsOperation, shared_from_this(), {}, std::move(guarded));
  *made = operation.get();
  if (operation) operation->start();
  return operation;
}

bool VLSearchCounts::takeAccepted(const kit::DVJsonRequestOperation* operation) {
  std::lock_guard lock(mutex_);
  // erase answers 1 only when the mark was present, so each acceptance is consumed once.
  return accepted_.erase(operation) > 0;
}

bool VLSearchCounts::categoriesOnly() const {
  std::lock_guard lock(mutex_);
  return categoriesOnly_;
}

std::shared_ptr<VLSearchParameters> VLSearchCounts::searchParameters() const {
  std::lock_guard lock(mutex_);
  return searchParameters_;
}

std::int32_t VLSearchCounts::categoryId() const {
  std::lock_guard lock(mutex_);
  return categoryId_;
}

std::optional<std::map<std::int32_t, std::int32_t>> VLSearchCounts::categoriesCountsDictionary() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::int32_t VLSearchCounts::countForCategoryId(CategoryId categoryId) const {
  std::lock_guard lock(mutex_);
  if (!counts_) return 0;
  auto it = counts_->find(categoryId.value());
  return it == counts_->end() ? 0 : it->second;
}

std::int32_t VLSearchCounts::totalCount() const {
  std::lock_guard lock(mutex_);
  if (!counts_) return 0;
  std::int64_t total = 0;
  for (const auto& [id, count] : *counts_) total += count;
  // The counts are summed in 64 bits and then clamped. For example, counts of 2000000000 and
  // 1500000000 give 2147483647 instead of wrapping.
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t VLSearchCounts::numberOfCategories() const {
  std::lock_guard lock(mutex_);
  return counts_ ? static_cast<std::int32_t>(counts_->size()) : 0;
}

std::vector<VLCategoryCount> VLSearchCounts::allCategoriesSortedByCountDesc(bool byCountDesc) const {
  // Works on a copy of the table taken under the lock, so the catalogue lookups below run without
  // holding the mutex.
  const auto table = categoriesCountsDictionary();
  std::vector<VLCategoryCount> result;
  if (!table || table->empty()) return result;
  std::vector<std::int32_t> ids;
  ids.reserve(table->size());
  for (const auto& [id, count] : *table) ids.push_back(id);

  // Example: the table {2:10, 5:10, 9:30} gives ids [2,5,9] in map order, which sort to [9,2,5].
  if (byCountDesc) {
    // Ties keep ascending ids (the map's order) so the list is stable between calls.
    std::stable_sort(ids.begin(), ids.end(),
                     [&](std::int32_t a, std::int32_t b) { return table->at(a) > table->at(b); });
    const auto categories = VLCategory::categoriesByIdsUnsorted(ids);
    result.reserve(ids.size());
    for (std::int32_t id : ids) {
      auto found = categories.find(id);
      // A category missing from the catalogue has nothing to show: left out rather than a null pair.
      if (found == categories.end() || !found->second) continue;
      result.emplace_back(found->second, table->at(id));
    }
    return result;
  }

  // In this order the catalogue query decides the sequence. A category it returns as null, or one
  // whose id is not in the table, is skipped.
  for (auto& category : VLCategory::categoriesByIdsSortedBySortNumberAsc(ids)) {
    if (!category) continue;
    auto found = table->find(category->id());
    if (found == table->end()) continue;
    result.emplace_back(category, found->second);
  }
  return result;
}

void VLSearchCounts::clear() {
  std::lock_guard lock(mutex_);
  // The map is emptied but stays present, so after clear categoriesCountsDictionary returns an
  // empty table rather than nullopt.
  if (counts_) counts_->clear();
}

json VLSearchCounts::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                                const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  bool categoriesOnly = false;
  std::int32_t categoryId = 0;
  std::shared_ptr<VLSearchParameters> search;
  {
    std::lock_guard lock(mutex_);
    categoriesOnly = categoriesOnly_;
    categoryId = categoryId_;
    search = searchParameters_;
  }
  json body;
  // A search request whose parameters are null falls back to the category form. It then sends the
  // recorded category id, which that start method sets to 0.
  if (categoriesOnly || !search)
    body = json{{"CategoryId", categoryId}};
  else
    body = search->toDictionary();
  if (progressBlock) progressBlock(100);
  return body;
}

bool VLSearchCounts::deserializeForOperationNamed(const std::string&, std::int32_t, const json& data,
                                                  const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                                  kit::DVOptionalError& error,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  // A non-object reply returns an error and changes neither the table nor accepted_, so the
  // success block finds no mark.
  if (!data.is_object()) {
    error = quietRefusal("VLSearchCounts", "The hit-count reply is not a JSON object.");
    return false;
  }
  // Read first, then merge under the lock in one step.
  std::vector<std::pair<std::int32_t, std::int32_t>> received;
  // Entries are parsed before the lock is taken; only the merge holds it. For example, the table
  // {3:7} and the reply {"4":2, "x":5, "6":-1} give {3:7, 4:2}, because "x" is not an id and -1 is
  // negative.
  received.reserve(data.size());
  for (const auto& [key, value] : data.items()) {
    // A count is a non-negative integer that fits 32 bits, by JsonReader's rule for numbers.
    auto id = categoryIdFromKey(key);
    auto count = JsonReader::toInt32(value);
    if (!id || !count || *count < 0) continue;
    received.emplace_back(*id, *count);
  }
  {
    std::lock_guard lock(mutex_);
    if (!counts_) counts_.emplace();
    // Counts overwrite those stored for the same id, and ids missing from this reply keep their
    // old counts; this is how requests on one object merge.
    for (const auto& [id, count] : received) (*counts_)[id] = count;
    // The mark is set only after the merge, and the wrapped success block consumes it.
    if (operation) accepted_.insert(operation);
  }
  if (progressBlock) progressBlock(100);
  return true;
}

}  // namespace velmo
