#pragma once

#include <cstdint>
#include <set>
#include <vector>


namespace kit {
class DVDatabase;
}  // namespace kit

namespace velmo {

// Deletes the stored adverts that nothing on the device names any more, with their attribute values,
// pictures, contact addresses and sellers. Kept are the result ids of every other advert list, every
// favourites list and every viewing history of any member, and the extra ids the caller names.
class AdvertCachePurge {
 public:
  // One write transaction; true when it was committed. Deleted records leave the identity caches and
  // count as not stored, so a record a screen still holds is inserted again by its next save.
  static bool deleteAdvertsOnlyInThisDetailList(std::int32_t listId, const std::set<std::int32_t>& alsoKeep = {});
  // The ids kept when the list with the given id is purged (read on the given connection).
  static std::set<std::int32_t> idsToKeep(std::int32_t listId, kit::DVDatabase& db);
};

}  // namespace velmo
