#pragma once

// The stand-in's adverts kept in the order of every sort key a search can ask for, so that a search walks
// one ready order and filters instead of sorting everything it found. Each key has an ascending and a
// descending order; equal keys are ordered by id, ascending, in both.

#include <array>
#include <string_view>
#include <vector>

namespace standin {

struct Advert;

enum class SortKey { posted, price, mileage, hits };

// "pri", "km" and "rel"; anything else (and "dat") sorts by posting date.
SortKey sortKeyFor(std::string_view sortField);

// The sort value of the "km" key: the mileage attribute's number, 0 when the advert has none.
double mileageOf(const Advert& advert);

class AdvertOrders {
 public:
  // The adverts must outlive their place here: erase one before dropping it.
  void insert(const Advert& advert);
  void erase(const Advert& advert);
  // Replaces everything held with these adverts.
  void assign(const std::vector<const Advert*>& adverts);

  struct Entry {
    double number;  // the key's value for the numeric keys
    const Advert* advert;
  };
  const std::vector<Entry>& ordered(SortKey key, bool ascending) const;

 private:
  static constexpr std::size_t kKeys = 4;
  std::array<std::vector<Entry>, kKeys * 2> orders_;  // [2 * key + ascending]
};

}  // namespace standin
