/*
 * Serves adverts by position, either from a handed vector or, for a list, by reading the list on
 * demand and keeping the three records read most recently in kept_, newest first.
 */
#include "app/screens/routes/PagerAdverts.h"

#include <algorithm>
#include <utility>

#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

namespace app {

PagerAdverts::PagerAdverts(std::vector<AdvertPtr> adverts) : handed_(std::move(adverts)) {}

PagerAdverts PagerAdverts::ofList(std::shared_ptr<velmo::VLAdvertDetailList> list, std::int32_t count) {
  PagerAdverts adverts;
  if (!list) return adverts;
  adverts.list_ = std::move(list);
  // A negative count gives an empty pager.
  adverts.count_ = static_cast<std::size_t>(std::max(0, count));
  return adverts;
}

PagerAdverts::AdvertPtr PagerAdverts::operator[](std::size_t position) const {
  if (position >= size()) return nullptr;
  if (!list_) return handed_[position];
  // The list hands the record it or anybody holds; keeping the last few holds them for the next visit.
  auto advert = list_->advertAtIndex(static_cast<std::int32_t>(position));
  if (!advert) return nullptr;
  auto kept = std::find(kept_.begin(), kept_.end(), advert);
  if (kept == kept_.end()) kept = kept_.end() - 1;
  // Moves the found slot, or the last slot when the advert is absent, to the front: reading b from
  // [a,b,c] gives [b,a,c]; reading a new d gives [c,a,b] and then [d,a,b], dropping c.
  std::rotate(kept_.begin(), kept, kept + 1);
  kept_.front() = advert;
  return advert;
}

std::optional<std::size_t> PagerAdverts::positionOf(const AdvertPtr& advert) const {
  if (!advert || list_) return std::nullopt;
  const auto it = std::find(handed_.begin(), handed_.end(), advert);
  if (it == handed_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - handed_.begin());
}

}  // namespace app
