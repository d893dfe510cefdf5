#include "velmo/models/history/VLSearchHistoryList.h"

#include <algorithm>
#include <mutex>

#include "platform/ThreadCheck.h"
#include "velmo/modelcontext/ModelContext.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {

kit::DVDate VLSearchHistoryList::now() { return kit::DVDateOf(modelContext()->now()); }

VLSearchHistoryList::VLSearchHistoryList(MemberId memberId)
    : memberId_(memberId),
      identifier_(VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kSearchHistoryWord, memberId.value())),
      historyEntries_(VLSearchHistoryEntry::getAllForHistoryId(identifier_)) {}

VLSearchHistoryEntry::Ptr VLSearchHistoryList::find(const std::string& searchQueryString) const {
  // Entries stored by earlier versions name the paging too: the same search all the same.
  const std::string identity = VLSearchParameters::identityOf(searchQueryString);
  for (const auto& entry : historyEntries_)
    if (auto text = entry->searchQueryString(); text && VLSearchParameters::identityOf(*text) == identity) return entry;
  return nullptr;
}

bool VLSearchHistoryList::addToHistory(const std::string& searchQueryString) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto entry = find(searchQueryString)) {
    entry->setDateModified(now());
    const bool saved = entry->save();
    // Moved to the front even when the save failed: the list shows what the user just did.
    auto it = std::find(historyEntries_.begin(), historyEntries_.end(), entry);
    std::rotate(historyEntries_.begin(), it, it + 1);
    return saved;
  }

  auto entry = VLSearchHistoryEntry::initWithSearchQueryString(searchQueryString);
  entry->setDateModified(now());
  entry->setHistoryId(identifier_);
  if (!entry->insertOrUpdate()) return false;
  historyEntries_.insert(historyEntries_.begin(), entry);
  // Normally one to drop; a history stored over the limit shrinks too. The row itself is deleted
  // (not the first entry with its text), so a duplicated or non-text row cannot take a newer one along.
  while (historyEntries_.size() > static_cast<std::size_t>(kMaximumEntries)) {
    if (!historyEntries_.back()->deleteEntity()) return false;
    historyEntries_.pop_back();
  }
  return true;
}

bool VLSearchHistoryList::removeFromHistory(const std::string& searchQueryString) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto entry = find(searchQueryString);
  if (!entry) return true;
  if (!entry->deleteEntity()) return false;
  historyEntries_.erase(std::find(historyEntries_.begin(), historyEntries_.end(), entry));
  return true;
}

bool VLSearchHistoryList::clearHistory() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!VLBaseHistoryEntry::deleteAllForHistoryId(identifier_)) return false;
  historyEntries_.clear();
  return true;
}

}  // namespace velmo
