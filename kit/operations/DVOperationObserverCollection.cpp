/*
 * Keeps a registry of observer adapters per operation name, as a std::map from name to a vector of
 * shared pointers. Every method except the factory asserts the main thread, and the map has no
 * lock of its own. Adding skips null adapters and duplicates, removing leaves the name's list in
 * place, and the query hands back a copy.
 */
#include "kit/operations/DVOperationObserverCollection.h"

#include <algorithm>

#include "platform/ThreadCheck.h"

namespace kit {

std::shared_ptr<DVOperationObserverCollection> DVOperationObserverCollection::observerCollection() {
  return std::make_shared<DVOperationObserverCollection>();
}

void DVOperationObserverCollection::addObserver(const DVOperationObserverAdapterPtr& observer,
                                                const std::string& operationName) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A null adapter is dropped before operator[] runs, so no empty list is created for its name.
  if (!observer) return;
  auto& list = observers_[operationName];
  // Duplicates are found by pointer identity, so adding the same adapter twice keeps one entry at
  // its first position.
  if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void DVOperationObserverCollection::removeObserver(const DVOperationObserverAdapterPtr& observer,
                                                   const std::string& operationName) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto it = observers_.find(operationName);
  if (it == observers_.end()) return;
  auto& list = it->second;
  // This is the erase-remove idiom, and removing an adapter that is not listed changes nothing.
  list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

bool DVOperationObserverCollection::containsObserver(const DVOperationObserverAdapterPtr& observer,
                                                     const std::string& operationName) const {
  KIVANO_ASSERT_MAIN_THREAD();
  auto it = observers_.find(operationName);
  return it != observers_.end() && std::find(it->second.begin(), it->second.end(), observer) != it->second.end();
}

void DVOperationObserverCollection::removeAllObserversForOperationNamed(const std::string& operationName) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The key itself goes, so observersForOperationNamed answers nullopt afterwards rather than an
  // empty list.
  observers_.erase(operationName);
}

std::optional<std::vector<DVOperationObserverAdapterPtr>> DVOperationObserverCollection::observersForOperationNamed(
    const std::string& operationName) const {
  KIVANO_ASSERT_MAIN_THREAD();
  auto it = observers_.find(operationName);
  if (it == observers_.end()) return std::nullopt;
  // The vector is copied, so a caller iterating it is undisturbed by callbacks that add or remove
  // observers.
  return it->second;
}

}  // namespace kit
