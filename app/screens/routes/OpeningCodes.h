#pragma once

#include <cstdint>

namespace app {

// How the search on a results list was started (`listIsOpenedFromScreen`).
enum ListOpenedFromScreen : std::int32_t {
  ListOpenedFromSearchForm = 0,
  ListOpenedFromSearchJob = 1,
  ListOpenedFromHomeKeyword = 2,
  ListOpenedFromNewSort = 3,
  ListOpenedFromCategoryBrowse = 4,
  ListOpenedFromRefineSearch = 5,
};

// The list that opened an advert detail screen. Only the search results and a seller's list follow a
// server list (further pages are fetched); the others show the adverts they were handed.
enum DetailOpenedFromScreen : std::int32_t {
  DetailOpenedFromSearchResults = 0,
  DetailOpenedFromSingleAdvert = 1,
  DetailOpenedFromFavourites = 2,
  DetailOpenedFromMemberList = 3,
};

inline bool isPagingDetailOpening(std::int32_t code) {
  return code == DetailOpenedFromSearchResults || code == DetailOpenedFromMemberList;
}

}  // namespace app
