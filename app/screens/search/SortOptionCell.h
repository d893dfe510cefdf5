/*
 * Declares the cell for one sort entry next to its label, which the caller has already looked up.
 * The entry is only stored and read back.
 */
#pragma once

#include <memory>
#include <string>

#include "app/shell/CustomSearchCell.h"

namespace velmo {
class SearchSortEntry;
}

namespace app {

// One sort option: its label, looked up.
class SortOptionCell : public CustomSearchCell {
 public:
  // The default reuse identifier is the one the sort screen registers the cell under.
  explicit SortOptionCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = "SortCell");

  void buildUI() override;
  void setSortOption(std::shared_ptr<velmo::SearchSortEntry> option, const std::string& label);
  const std::shared_ptr<velmo::SearchSortEntry>& sortOption() const { return sortOption_; }

 private:
  std::shared_ptr<velmo::SearchSortEntry> sortOption_;
};

}  // namespace app
