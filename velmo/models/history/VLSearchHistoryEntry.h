#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmo/models/history/VLBaseHistoryEntry.h"

namespace velmo {

// A search-history row: the query string of a search started from the search form.
class VLSearchHistoryEntry : public VLBaseHistoryEntry {
 public:
  using Ptr = std::shared_ptr<VLSearchHistoryEntry>;

  VLSearchHistoryEntry() = default;
  // A new entry whose data is the query string.
  explicit VLSearchHistoryEntry(const std::string& searchQueryString) { setData(searchQueryString); }
  static Ptr initWithSearchQueryString(const std::string& searchQueryString) {
    return std::make_shared<VLSearchHistoryEntry>(searchQueryString);
  }

  // The query string; null when the stored data is not a text.
  std::optional<std::string> searchQueryString() const {
    const auto value = data();
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }

  static std::vector<Ptr> getAllForHistoryId(const std::string& historyId) {
    return loadForHistoryId<VLSearchHistoryEntry>(historyId);
  }
  static std::vector<Ptr> getAllForHistory(const std::string& prefix) {
    return loadForHistoryPrefix<VLSearchHistoryEntry>(prefix);
  }
};

}  // namespace velmo
