#pragma once

#include <array>
#include <cstdint>

namespace app {

// The sections of the phone advert page.
enum DetailCellType : std::int32_t {
  DetailCellTypeGallery = 0,
  DetailCellTypeAttribute = 1,
  DetailCellTypeDescription = 2,
  DetailCellTypeSharing = 3,
  DetailCellTypeContactSeller = 4,
  DetailCellTypeContactPhoneNumber = 5,
  DetailCellTypeMoreListing = 6,
  DetailCellTypeReport = 7,
};

// The display order, the same for every advert; a section with nothing to show stays, 0 points high.
inline constexpr std::array<DetailCellType, 8> kDetailCellDisplayOrder = {
    DetailCellTypeGallery,      DetailCellTypeAttribute,          DetailCellTypeDescription,
    DetailCellTypeContactSeller, DetailCellTypeContactPhoneNumber, DetailCellTypeMoreListing,
    DetailCellTypeSharing,      DetailCellTypeReport,
};

}  // namespace app
