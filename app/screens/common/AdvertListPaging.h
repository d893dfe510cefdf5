#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

// The page arithmetic of the advert lists (the results list and a seller's list): one section per
// started page, the index of an advert from its index path and back, the numbers of a page header, and
// whether a further page can still come. Counts are result positions, so a refused or duplicate advert
// keeps its place.
class AdvertListPaging {
 public:
  // A page size of 0 or less (a client not configured yet) counts as 20.
  explicit AdvertListPaging(std::int32_t pageSize);

  std::int32_t pageSize() const { return pageSize_; }
  // At least 1: an empty list still has its first section (the one with the list's header).
  int numberOfSections(std::int32_t held) const;
  int numberOfItems(std::int32_t held, int section) const;
  std::int32_t indexOf(ui::IndexPath indexPath) const;
  ui::IndexPath indexPathForIndex(std::int32_t index) const;
  // The 1-based numbers of a section's first and last advert.
  std::int32_t firstNumberOfSection(int section) const;
  std::int32_t lastNumberOfSection(int section, std::int32_t held) const;
  // The page header's title: the "%s – %s" format (a localized text) with both numbers grouped.
  std::string sectionTitle(const std::string& format, int section, std::int32_t held) const;

  // Whether the server holds adverts beyond those read: fewer held than the total, the last page was
  // whole and the offset is short of the total. A total below 0 (no ids reply yet) is not known and
  // counts as unbounded.
  bool morePagesThanHeld(std::int32_t total, std::int32_t held, std::int32_t offset) const;

  // The result positions whose page arrived (the offset, at most the ids held); null while the list's
  // search holds no result ids.
  static std::optional<std::int32_t> heldPositions(velmo::VLAdvertDetailList& list);

 private:
  std::int32_t pageSize_;
};

}  // namespace app
