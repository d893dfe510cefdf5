#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmo/models/base/TypedId.h"
#include "velmo/models/history/VLBaseHistoryEntry.h"

namespace velmo {

// A favourites row: the advert id (a JSON number) in a member's history "advertdetailfavorites_<id>".
class VLAdvertDetailFavoriteEntry : public VLBaseHistoryEntry {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailFavoriteEntry>;

  VLAdvertDetailFavoriteEntry() = default;
  // A new entry for the advert; the caller sets the date and the history id.
  explicit VLAdvertDetailFavoriteEntry(AdvertId advertId) { setData(advertId.value()); }
  static Ptr initWithAdvertDetailId(AdvertId advertId) {
    return std::make_shared<VLAdvertDetailFavoriteEntry>(advertId);
  }

  // The advert id; 0 when the stored data is not an id.
  AdvertId advertDetailId() const;

  static std::vector<Ptr> getAllForHistoryId(const std::string& historyId) {
    return loadForHistoryId<VLAdvertDetailFavoriteEntry>(historyId);
  }
  // The rows as they are now on the caller's connection (inside its transaction).
  static std::vector<Ptr> getAllForHistoryId(const std::string& historyId, kit::DVDatabase& db) {
    return loadForHistoryId<VLAdvertDetailFavoriteEntry>(historyId, db);
  }
};

}  // namespace velmo
