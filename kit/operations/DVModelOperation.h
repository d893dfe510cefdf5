#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "kit/operations/DVOperationObserverCollection.h"

namespace kit {

// One kind of back-end operation of a model: the screens' observer collection, the slot holding the
// running operation, and the fan-out adapter that passes every callback on to the adapters registered
// under the kind's operation name. A model holds one per kind, e.g.
//
//   DVModelOperation sendFeedback_{"kSendFeedbackOperation"};
//   void addObserverForSendFeedbackOperation(const DVOperationObserverAdapterPtr& a) { sendFeedback_.addObserver(a); }
//   void removeObserverForSendFeedbackOperation(const DVOperationObserverAdapterPtr& a) { sendFeedback_.removeObserver(a); }
//   DVJsonRequestOperationPtr asyncSendFeedback() {
//     return sendFeedback_.start([&](const DVOperationObserverAdapterPtr& adapter) {
//       return VLApiClient::operationNamed(sendFeedback_.operationName(), shared_from_this(),
//                                          DVHttpMethodPost, "feedback", 0, std::nullopt, nullptr, adapter);
//     }).operation;
//   }
//
// Success, failure and cancellation clear the slot before any hook or observer runs, so an observer
// may start the kind again from its terminal callback. A terminal callback clears the slot only when
// the slot still holds the operation that reported: a stale operation (cancelled and replaced) never
// empties the slot of its successor. Main thread only.
class DVModelOperation {
 public:
  struct Hooks {
    // The model's own follow-up work, run after the slot is cleared and before the observers.
    DVOperationObserverAdapter::SuccessBlock success;
    DVOperationObserverAdapter::FailureBlock failure;
    DVOperationObserverAdapter::CancellationBlock cancellation;
  };

  struct StartResult {
    DVJsonRequestOperationPtr operation;  // the started one; when refused, the running one
    bool refused = false;
  };

  using Factory = std::function<DVJsonRequestOperationPtr(const DVOperationObserverAdapterPtr& adapter)>;

  explicit DVModelOperation(std::string operationName,
                            DVOperationObserverCollectionPtr collection = DVOperationObserverCollection::observerCollection());
  ~DVModelOperation();
  DVModelOperation(const DVModelOperation&) = delete;
  DVModelOperation& operator=(const DVModelOperation&) = delete;

  const std::string& operationName() const;
  const DVOperationObserverCollectionPtr& observerCollection() const;
  // The slot: the running operation of this kind, null when none runs.
  DVJsonRequestOperationPtr operation() const;
  bool isRunning() const { return operation() != nullptr; }
  // The kind's fan-out adapter: made at the first start and kept; null before.
  DVOperationObserverAdapterPtr observer() const;

  void addObserver(const DVOperationObserverAdapterPtr& observer);
  void removeObserver(const DVOperationObserverAdapterPtr& observer);

  void setHooks(Hooks hooks);

  // Refuses while an operation of the kind runs (writes refusalLogLine when it is not empty).
  // Otherwise asks the factory for the operation (handing it the adapter to report to), stores it in
  // the slot and starts it; the observers' start callbacks run before this returns. A factory that
  // gives null leaves the slot empty.
  StartResult start(const Factory& factory, std::string_view refusalLogLine = {});

  // Cancels the running operation, if any, and clears the slot at once.
  void cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
