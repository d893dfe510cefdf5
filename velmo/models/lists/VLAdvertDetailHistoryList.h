#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailHistoryEntry.h"

namespace velmo {

// The adverts one member looked at on this device ("advertdetailhistory_<memberId>"), newest first, each
// once, at most 30. Device-side only. Every change is written at once and the list changes only after
// a successful write. Main thread.
class VLAdvertDetailHistoryList {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailHistoryList>;
  static constexpr std::int32_t kMaximumEntries = 30;

  explicit VLAdvertDetailHistoryList(std::int32_t memberId);
  static Ptr initForMemberId(std::int32_t memberId) { return std::make_shared<VLAdvertDetailHistoryList>(memberId); }

  // The advert ids of every member's viewing history on the device.
  static std::set<std::int32_t> allHistorizedAdvertIdsAsSet();

  std::int32_t memberId() const { return memberId_; }
  const std::string& identifier() const { return identifier_; }
  const std::vector<VLAdvertDetailHistoryEntry::Ptr>& historyEntries() const { return historyEntries_; }
  std::int32_t count() const { return static_cast<std::int32_t>(historyEntries_.size()); }

  // Records a view: an advert seen again moves to the front; the 31st drops the oldest.
  bool addToHistory(AdvertId advertId);
  // True when the advert is not in the history.
  bool removeFromHistory(AdvertId advertId);
  bool clearHistory();
  bool contains(AdvertId advertId) const;

  std::vector<std::int32_t> advertDetailIdSortedByHistoryDateDesc() const;
  std::vector<VLAdvertDetail::Ptr> advertDetailsSortedByHistoryDateDesc() const;
  std::string historizedDetailIdsAsString() const;
  std::set<std::int32_t> historizedDetailIdsAsSet() const;

 private:
  VLAdvertDetailHistoryEntry::Ptr find(std::int32_t advertId) const;

  const std::int32_t memberId_;
  const std::string identifier_;
  std::vector<VLAdvertDetailHistoryEntry::Ptr> historyEntries_;
};

}  // namespace velmo
