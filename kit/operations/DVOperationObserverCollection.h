#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/operations/DVOperationObserverAdapter.h"

namespace kit {

// The screens' adapters of one model, per operation name, in registration order; an adapter is held
// at most once per name (by identity). Main thread only.
class DVOperationObserverCollection {
 public:
  static std::shared_ptr<DVOperationObserverCollection> observerCollection();

  void addObserver(const DVOperationObserverAdapterPtr& observer, const std::string& operationName);
  // The name's list stays in the map even when it becomes empty.
  void removeObserver(const DVOperationObserverAdapterPtr& observer, const std::string& operationName);
  bool containsObserver(const DVOperationObserverAdapterPtr& observer, const std::string& operationName) const;
  void removeAllObserversForOperationNamed(const std::string& operationName);
  // A copy of the list now; nullopt when the name was never registered (or its list was dropped).
  std::optional<std::vector<DVOperationObserverAdapterPtr>> observersForOperationNamed(
      const std::string& operationName) const;

  const std::map<std::string, std::vector<DVOperationObserverAdapterPtr>>& observersDictionary() const {
    return observers_;
  }

 private:
  std::map<std::string, std::vector<DVOperationObserverAdapterPtr>> observers_;
};

using DVOperationObserverCollectionPtr = std::shared_ptr<DVOperationObserverCollection>;

}  // namespace kit
