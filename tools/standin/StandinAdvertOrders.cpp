/*
 * Holds every advert in eight sorted vectors, one for each sort key and direction, so a read
 * returns a ready order. Each entry caches the key's number beside a pointer to the advert. Insert
 * and erase find positions by binary search with the same comparator, and assign rebuilds all
 * eight by sorting. Erase recomputes the number from the advert, so an advert's sort fields must
 * not change between its insert and its erase.
 */
#include "tools/standin/StandinAdvertOrders.h"

#include <algorithm>

#include "tools/standin/StandinStore.h"

namespace standin {
namespace {

constexpr int kMileageAttribute = 35;

// The posted key has no number; Before compares it by its string, so its entries all carry 0.
double numberFor(SortKey key, const Advert& a) {
  switch (key) {
    case SortKey::price:
      return a.price;
    case SortKey::mileage:
      return mileageOf(a);
    case SortKey::hits:
      return a.hits;
    case SortKey::posted:
      break;
  }
  return 0;
}

// Strict order of two entries under one key and direction; ties by id, ascending.
struct Before {
  SortKey key;
  bool ascending;
  bool operator()(const AdvertOrders::Entry& x, const AdvertOrders::Entry& y) const {
    if (key == SortKey::posted) {
      if (const int c = x.advert->posted.compare(y.advert->posted); c != 0) return ascending ? c < 0 : c > 0;
    } else if (x.number != y.number) {
      return ascending ? x.number < y.number : x.number > y.number;
    }
    return x.advert->id < y.advert->id;
  }
};

// Index into orders_: price (1) ascending gives 2*1+1 = 3, so a key must stay below kKeys.
std::size_t slot(SortKey key, bool ascending) { return 2 * static_cast<std::size_t>(key) + (ascending ? 1 : 0); }

constexpr SortKey kAllKeys[] = {SortKey::posted, SortKey::price, SortKey::mileage, SortKey::hits};

}  // namespace

SortKey sortKeyFor(std::string_view sortField) {
  if (sortField == "pri") return SortKey::price;
  if (sortField == "km") return SortKey::mileage;
  if (sortField == "rel") return SortKey::hits;
  return SortKey::posted;
}

double mileageOf(const Advert& advert) {
  for (const auto& v : advert.values) {
    if (v.attributeId == kMileageAttribute && v.number) return *v.number;
  }
  return 0.0;
}

void AdvertOrders::insert(const Advert& advert) {
  for (SortKey key : kAllKeys) {
    const Entry entry{numberFor(key, advert), &advert};
    for (bool ascending : {false, true}) {
      auto& order = orders_[slot(key, ascending)];
      // upper_bound puts the new entry after any equal ones, and because ties go by id only
      // entries with the same id compare equal.
      order.insert(std::upper_bound(order.begin(), order.end(), entry, Before{key, ascending}), entry);
    }
  }
}

void AdvertOrders::erase(const Advert& advert) {
  for (SortKey key : kAllKeys) {
    const Entry entry{numberFor(key, advert), &advert};
    for (bool ascending : {false, true}) {
      auto& order = orders_[slot(key, ascending)];
      // lower_bound lands on the first entry not before this one, and only that entry is checked:
      // for an unchanged advert it is the advert's own entry, otherwise nothing is removed.
      auto it = std::lower_bound(order.begin(), order.end(), entry, Before{key, ascending});
      if (it != order.end() && it->advert == &advert) order.erase(it);
    }
  }
}

void AdvertOrders::assign(const std::vector<const Advert*>& adverts) {
  for (SortKey key : kAllKeys) {
    std::vector<Entry> entries;
    entries.reserve(adverts.size());
    for (const Advert* advert : adverts) entries.push_back({numberFor(key, *advert), advert});
    for (bool ascending : {false, true}) {
      auto& order = orders_[slot(key, ascending)];
      // Both directions start from their own copy of the same entries and are then sorted
      // separately.
      order = entries;
      std::sort(order.begin(), order.end(), Before{key, ascending});
    }
  }
}

const std::vector<AdvertOrders::Entry>& AdvertOrders::ordered(SortKey key, bool ascending) const {
  return orders_[slot(key, ascending)];
}

}  // namespace standin
