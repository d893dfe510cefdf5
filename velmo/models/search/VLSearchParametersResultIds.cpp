// The result-id request of a search (POST "search") and its paging predicates.

#include <limits>
#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {

using nlohmann::json;

namespace {

kit::DVError refusal(const std::string& description) { return quietRefusal("VLSearchParameters", description); }

std::optional<std::int32_t> int32From(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

}  // namespace

kit::DVJsonRequestOperationPtr VLSearchParameters::asyncGetAdvertDetailIds() {
  // A cancelled request keeps its slot until its cancellation callback reaches the main thread; the
  // caller that cancelled it expects a new request now. Its late callback leaves the new slot alone.
  if (auto running = getAdvertDetailIds_.operation(); running && running->isCancelled()) getAdvertDetailIds_.cancel();

  auto self = std::static_pointer_cast<VLSearchParameters>(weak_from_this().lock());
  if (!self) return nullptr;
  return getAdvertDetailIds_.start(self).operation;
}

void VLSearchParameters::addObserverForGetAdvertDetailIdsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getAdvertDetailIds_.addObserver(observer);
}

void VLSearchParameters::removeObserverForGetAdvertDetailIdsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  getAdvertDetailIds_.removeObserver(observer);
}

kit::DVJsonRequestOperationPtr VLSearchParameters::getAdvertDetailIdsOperation() const {
  return getAdvertDetailIds_.operation();
}

const kit::DVOperationObserverCollectionPtr& VLSearchParameters::getAdvertDetailIdsOperationObserverCollection() const {
  return getAdvertDetailIds_.observerCollection();
}

kit::DVOperationObserverAdapterPtr VLSearchParameters::getAdvertDetailIdsOperationObserver() const {
  return getAdvertDetailIds_.observer();
}

bool VLSearchParameters::hasMoreObjectIdsToFetch() const {
  std::lock_guard lock(fieldsMutex());
  const auto& f = fields_;
  return !f.resultAdvertIds || f.totalCount == -1 ||
         static_cast<std::int64_t>(f.resultAdvertIds->size()) < f.totalCount;
}

bool VLSearchParameters::isIdsPrefetchRequiredFor(std::int32_t offset, std::int32_t pageSize) const {
  std::lock_guard lock(fieldsMutex());
  const auto& f = fields_;
  const bool required = !f.resultAdvertIds || f.totalCount == -1;
  if (required) return true;
  const auto held = static_cast<std::int64_t>(f.resultAdvertIds->size());
  if (static_cast<std::int64_t>(offset) + pageSize < held) return false;
  return held < f.totalCount;
}

json VLSearchParameters::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                                    const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  json body = toDictionary();
  if (progressBlock) progressBlock(100);
  return body;
}

bool VLSearchParameters::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                                      const json& data,
                                                      const platform::http::HeaderMap& responseHeaders,
                                                      kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                      const std::function<void(std::int32_t percent)>& progressBlock) {
  return OperationKind::read({&getAdvertDetailIds_},
                             {operationName, status, data, responseHeaders, operation, progressBlock}, error);
}

// A request replaced after its reply was already being read is refused by the kind's stale rule: its
// ids belong to an older state.
bool VLSearchParameters::deserializeForGetAdvertDetailIdsOperation(
    std::int32_t status, const json& data, const platform::http::HeaderMap& responseHeaders,
    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
    const std::function<void(std::int32_t percent)>& progressBlock) {
  const std::string name = kGetAdvertDetailIdsOperation;
  return getAdvertDetailIds_.read({name, status, data, responseHeaders, operation, progressBlock}, error);
}

bool VLSearchParameters::readResultIds(const OperationReply& reply, kit::DVOptionalError& error) {
  const json& data = reply.data;
  kit::DVJsonRequestOperation* operation = reply.operation;
  if (!data.is_object()) {
    error = refusal("The result-id reply is not a JSON object.");
    return false;
  }

  // Read and check everything before anything changes.
  std::vector<std::int32_t> received;
  auto ids = data.find("ObjectIds");
  if (ids == data.end() && !data.contains("TotalCount")) {
    // Neither ids nor a count: nothing a search answers with, so no reason to show "no hits".
    error = refusal("The result-id reply carries neither \"ObjectIds\" nor \"TotalCount\".");
    return false;
  }
  if (ids != data.end() && !ids->is_null()) {
    if (!ids->is_array()) {
      error = refusal("\"ObjectIds\" is not an array.");
      return false;
    }
    received.reserve(ids->size());
    for (const auto& id : *ids) {
      auto value = int32From(id);
      if (!value) {
        error = refusal("\"ObjectIds\" holds a value that is not an advert id.");
        return false;
      }
      received.push_back(*value);
    }
  }
  std::int32_t total = 0;
  if (auto it = data.find("TotalCount"); it != data.end() && !it->is_null()) {
    auto value = int32From(*it);
    if (!value) {
      error = refusal("\"TotalCount\" is not a 32-bit integer.");
      return false;
    }
    total = *value;
  }

  bool saved = false;
  auto commit = [&] {
    std::int32_t start = 0, held = 0, newTotal = 0;
    bool appendOnly = false;
    {
      std::lock_guard lock(fieldsMutex());
      Fields& f = fields_;
      if (!f.resultAdvertIds) f.resultAdvertIds.emplace();
      auto& all = *f.resultAdvertIds;
      start = static_cast<std::int32_t>(all.size());
      // Only the new ids need writing when everything held before is what the database holds.
      appendOnly = isFromDb() && storedIdCount_ == start;
      all.insert(all.end(), received.begin(), received.end());
      held = static_cast<std::int32_t>(all.size());
      // Nothing new although the total may promise more: asking again would bring nothing either, so
      // the ids held are all there are (this also ends a search whose ids stay null).
      f.totalCount = received.empty() ? held : total;
      f.resultStart = held;
      newTotal = f.totalCount;
      storedIdCount_ = -1;
    }
    if (appendOnly) {
      saved = appendResultIdsPage(start, received, newTotal, held);
      if (saved) {
        std::lock_guard lock(fieldsMutex());
        const auto& ids = fields_.resultAdvertIds;
        if (storedIdCount_ == -1 && ids && ids->size() == static_cast<std::size_t>(held)) storedIdCount_ = held;
      }
    } else {
      saved = insertOrUpdate();
    }
  };
  // A cancel (a rewind, a new search) that came while the reply was read keeps these ids out.
  if (operation) {
    if (!operation->commitUnlessCancelled(commit)) {
      error = refusal("The result-id request was cancelled while its reply was read.");
      return false;
    }
  } else {
    commit();
  }
  // Ids held but not stored: the progress still ends before the refusal.
  if (!saved) reply.progress(100);
  return saved;
}

}  // namespace velmo
