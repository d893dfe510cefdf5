#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

// The adverts an advert pager pages through: either the records its opener hands over (the favourites, a
// single advert), or the first result positions of an advert list, whose records are read only when a
// page asks for one. A tap on a result of a 500-result list then reads the adverts of the pages shown
// instead of all 500; the records read last are kept, so paging back and forth reads them once.
// Main thread.
class PagerAdverts {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  PagerAdverts() = default;
  // Handed records, in the order they are paged; an entry may be null (its page shows nothing).
  PagerAdverts(std::vector<AdvertPtr> adverts);  // NOLINT(google-explicit-constructor): a list is a source
  // The first `count` result positions of `list`; a position whose advert is not stored gives null.
  static PagerAdverts ofList(std::shared_ptr<velmo::VLAdvertDetailList> list, std::int32_t count);

  std::size_t size() const { return list_ ? count_ : handed_.size(); }
  bool empty() const { return size() == 0; }
  bool isList() const { return list_ != nullptr; }
  // The advert at a position, null outside them.
  AdvertPtr operator[](std::size_t position) const;
  // The position of this very record among handed ones; none for a list, whose pager finds a position by
  // the advert's id among the list's result ids.
  std::optional<std::size_t> positionOf(const AdvertPtr& advert) const;

 private:
  std::vector<AdvertPtr> handed_;
  std::shared_ptr<velmo::VLAdvertDetailList> list_;
  std::size_t count_ = 0;
  // The last records read from the list, the newest first: the page shown and its neighbours.
  mutable std::array<AdvertPtr, 3> kept_{};
};

}  // namespace app
