#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmo/models/history/VLBaseHistoryEntry.h"

namespace velmo {

// A viewing-history row: the id of an advert a member looked at, stored as a JSON number in data.
class VLAdvertDetailHistoryEntry : public VLBaseHistoryEntry {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailHistoryEntry>;

  VLAdvertDetailHistoryEntry() = default;
  explicit VLAdvertDetailHistoryEntry(std::int32_t advertDetailId) { setData(advertDetailId); }
  static Ptr initWithAdvertDetailId(std::int32_t advertDetailId) {
    return std::make_shared<VLAdvertDetailHistoryEntry>(advertDetailId);
  }

  // The advert id; 0 when the stored data is not an id.
  std::int32_t advertDetailId() const;

  static std::vector<Ptr> getAllForHistoryId(const std::string& historyId) {
    return loadForHistoryId<VLAdvertDetailHistoryEntry>(historyId);
  }
  static std::vector<Ptr> getAllForHistory(const std::string& prefix) {
    return loadForHistoryPrefix<VLAdvertDetailHistoryEntry>(prefix);
  }
};

}  // namespace velmo
