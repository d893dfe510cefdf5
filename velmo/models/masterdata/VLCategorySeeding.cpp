// The category list requests of the category class: the request built for a caller's observer
// collection, and the reader the API client's own seeding hands its reply to.

#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverCollection.h"
#include "velmo/client/OperationKind.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace velmo {

namespace {

// This is both the operation's name and the key under which observers are looked up in the
// caller's collection, so forwarded events depend on the two uses matching.
constexpr const char* kGetAllCategoriesOperation = "getAllCategories";

// The category class as an operation target: it has no reply mapping for this request.
class CategoryClassTarget : public kit::DVOperationTarget {};

// Holds the most recent operation built by seedCategoriesFromServer, guarded by its own mutex
// because callers on other threads may build or read it at the same time.
struct LastSeeding {
  std::mutex mutex;
  kit::DVJsonRequestOperationPtr operation;
};

LastSeeding& lastSeeding() {
  // The object is made on the heap once and never destroyed, so it stays usable by calls made
  // while static objects are torn down at exit.
  static LastSeeding* last = new LastSeeding();
  return *last;
}

kit::DVOperationObserverAdapterPtr forwardingAdapter(const kit::DVOperationObserverCollectionPtr& collection) {
  // The adapters are looked up again at every event rather than once here, so observers added to
  // the collection after the request is built still receive later events. A null collection or a
  // missing entry gives an empty list.
  auto adapters = [collection] {
    auto list =
        collection ? collection->observersForOperationNamed(kGetAllCategoriesOperation) : std::nullopt;
    return list ? std::move(*list) : std::vector<kit::DVOperationObserverAdapterPtr>{};
  };
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [adapters] {
        // Only adapters that set a start block are called; the others are skipped.
        for (auto& a : adapters())
          if (a->startBlock()) a->startBlock()();
      },
      [adapters](std::int32_t type, std::int32_t percent) {
        for (auto& a : adapters()) kit::DVJsonRequestOperation::notifyAboutProgress(a, type, percent);
      },
      [adapters](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        for (auto& a : adapters()) kit::DVJsonRequestOperation::notifyAboutSuccess(a, target, status);
      },
      [adapters](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                 const kit::DVOptionalError& error) {
        for (auto& a : adapters()) kit::DVJsonRequestOperation::notifyAboutFailure(a, target, status, error);
      },
      [adapters] {
        for (auto& a : adapters()) kit::DVJsonRequestOperation::notifyAboutCancellationToAdapter(a);
      });
}

}  // namespace

kit::DVJsonRequestOperationPtr VLCategory::seedCategoriesFromServer(
    const kit::DVOperationObserverCollectionPtr& collection) {
  static const OperationRequest request{
      .method = kit::DVHttpMethodGet, .path = "categories", .readOnly = true};
  auto operation = request.operation(kGetAllCategoriesOperation, std::make_shared<CategoryClassTarget>(), {},
                                     forwardingAdapter(collection));
  auto& last = lastSeeding();
  // Each call replaces the recorded operation, so lastSeedCategoriesOperation reports only the
  // newest request, even while an older one is still running.
  std::lock_guard lock(last.mutex);
  last.operation = operation;
  return operation;
}

kit::DVJsonRequestOperationPtr VLCategory::lastSeedCategoriesOperation() {
  auto& last = lastSeeding();
  std::lock_guard lock(last.mutex);
  return last.operation;
}

void VLCategory::installSeedingReader() {
  VLApiClient::setCategoriesReader(
      [](std::int32_t status, const nlohmann::json& data, const platform::http::HeaderMap&,
         kit::DVJsonRequestOperation*, kit::DVOptionalError&, const std::function<void(std::int32_t)>& progressBlock) {
        return deserializeCategories(status, data, progressBlock);
      });
}

}  // namespace velmo
