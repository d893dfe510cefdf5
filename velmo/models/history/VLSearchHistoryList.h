#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmo/models/base/TypedId.h"
#include "velmo/models/history/VLSearchHistoryEntry.h"

namespace velmo {

// The search history of one member ("advertsearchhistory_<memberId>"): the query strings of the
// searches started from the search form, newest first, each at most once, at most 30. Every change
// is written at once; the list changes only after a successful write (a touched entry moves to the
// front even when its save failed). Main thread.
//
//   auto history = std::make_shared<VLSearchHistoryList>(memberId);   // loads the stored rows
//   history->addToHistory(search->toString());
class VLSearchHistoryList {
 public:
  using Ptr = std::shared_ptr<VLSearchHistoryList>;
  static constexpr std::int32_t kMaximumEntries = 30;

  explicit VLSearchHistoryList(MemberId memberId);
  static Ptr initForMemberId(MemberId memberId) { return std::make_shared<VLSearchHistoryList>(memberId); }

  MemberId memberId() const { return memberId_; }
  const std::string& identifier() const { return identifier_; }
  const std::vector<VLSearchHistoryEntry::Ptr>& historyEntries() const { return historyEntries_; }
  std::int32_t count() const { return static_cast<std::int32_t>(historyEntries_.size()); }

  bool addToHistory(const std::string& searchQueryString);
  // True when the string is not in the history (nothing deleted).
  bool removeFromHistory(const std::string& searchQueryString);
  bool clearHistory();

  // Exact comparison (case and characters).
  VLSearchHistoryEntry::Ptr find(const std::string& searchQueryString) const;
  bool contains(const std::string& searchQueryString) const { return find(searchQueryString) != nullptr; }
  const std::vector<VLSearchHistoryEntry::Ptr>& searchesSortedByHistoryDateDesc() const { return historyEntries_; }

 private:
  // "Now" of the entries' dates: the context's clock.
  static kit::DVDate now();

  const MemberId memberId_;
  const std::string identifier_;
  std::vector<VLSearchHistoryEntry::Ptr> historyEntries_;
};

}  // namespace velmo
