/*
 * Turns a count of held result positions into sections of pageSize_ items and back, titles the
 * page headers, and decides whether another page may follow. All of it is arithmetic on the page
 * size, except heldPositions, which reads the list's offset and its search's result ids.
 */
#include "app/screens/common/AdvertListPaging.h"

#include <algorithm>
#include <limits>

#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

AdvertListPaging::AdvertListPaging(std::int32_t pageSize) : pageSize_(pageSize > 0 ? pageSize : 20) {}

int AdvertListPaging::numberOfSections(std::int32_t held) const {
  if (held <= 0) return 1;
  // This is ceiling division. With a page size of 20, 41 held gives 40 / 20 + 1 = 3 sections.
  return (held - 1) / pageSize_ + 1;
}

int AdvertListPaging::numberOfItems(std::int32_t held, int section) const {
  if (held <= 0 || section < 0) return 0;
  // Computed in 64 bits so a large section times the page size cannot overflow. For example,
  // section 2 of 45 held starts at 40 and holds min(20, 5) = 5 items.
  const std::int64_t start = std::int64_t{pageSize_} * section;
  if (held <= start) return 0;
  return static_cast<int>(std::min<std::int64_t>(pageSize_, held - start));
}

std::int32_t AdvertListPaging::indexOf(ui::IndexPath indexPath) const {
  return pageSize_ * indexPath.section + indexPath.item();
}

ui::IndexPath AdvertListPaging::indexPathForIndex(std::int32_t index) const {
  // The inverse of indexOf: with pages of 20, index 45 is item 5 of section 2.
  return ui::IndexPath::forItem(index % pageSize_, index / pageSize_);
}

std::int32_t AdvertListPaging::firstNumberOfSection(int section) const { return pageSize_ * section + 1; }

std::int32_t AdvertListPaging::lastNumberOfSection(int section, std::int32_t held) const {
  // The last page is cut at the held count, so section 2 of 45 held with pages of 20 reads 41 to
  // 45.
  return std::min(pageSize_ * section + pageSize_, held);
}

std::string AdvertListPaging::sectionTitle(const std::string& format, int section, std::int32_t held) const {
  return kit::DVLocalization::substitute(format, {Helper::formattedInt(firstNumberOfSection(section)),
                                                  Helper::formattedInt(lastNumberOfSection(section, held))});
}

bool AdvertListPaging::morePagesThanHeld(std::int32_t total, std::int32_t held, std::int32_t offset) const {
  const std::int64_t bound = total < 0 ? std::numeric_limits<std::int64_t>::max() : total;
  // All three conditions must hold. With pages of 20 and an unknown total, offset 40 still allows
  // more, while offset 45 does not because its last page was short.
  return held < bound && offset % pageSize_ == 0 && offset < bound;
}

std::optional<std::int32_t> AdvertListPaging::heldPositions(velmo::VLAdvertDetailList& list) {
  const auto ids = list.searchParameters()->resultAdvertIds();
  // With no ids the result is null rather than 0. Otherwise the offset is clamped between 0 and
  // the number of ids.
  if (!ids) return std::nullopt;
  // Positions, not distinct stored adverts: a duplicate id or a refused advert keeps its place.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(std::max(0, list.offset()), static_cast<std::int64_t>(ids->size())));
}

}  // namespace app
