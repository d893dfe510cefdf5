#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Button;
}

namespace app {

class ApplicationThemeDelegate;

class HeaderSearchResultsViewDelegate {
 public:
  virtual ~HeaderSearchResultsViewDelegate() = default;
  virtual void saveAsSearchJob() {}
  virtual void openCategoryView() {}
  virtual void openSearchView() {}
};

// The header of the first result page: save the search as a search job, the hit counts per category,
// refine the search. Main thread.
class HeaderSearchResultsView : public ui::CollectionReusableView {
 public:
  static constexpr double kHeight = 84;
  // With only the refine button (an advert-number lookup): one row.
  static constexpr double kSingleRowHeight = 48;
  static const char* nameOfView() { return "HeaderSearchResultsView"; }

  using TextLookup = std::function<std::string(const std::string& key)>;
  HeaderSearchResultsView(ApplicationThemeDelegate& theme, TextLookup text);
  ~HeaderSearchResultsView() override;

  void setDelegate(const std::shared_ptr<HeaderSearchResultsViewDelegate>& delegate) { delegate_ = delegate; }
  void visibleHeader(bool visible);
  // An advert-number lookup is no search of a category: no search job to save and no hit counts, only
  // the refine button, in the first row.
  void setRefineOnly(bool refineOnly);
  bool isRefineOnly() const { return refineOnly_; }
  void setNumberOfCategory(std::int32_t count);
  // Selected: the search is a search job already (the button shows so).
  void setStatusForSaveAsSearcJobButton(bool saved);

  ui::Button& btnSavedSearch() { return *btnSavedSearch_; }
  ui::Button& btnCategory() { return *btnCategory_; }
  ui::Button& btnSearch() { return *btnSearch_; }
  void layoutSubviews() override;

 private:
  TextLookup text_;
  std::shared_ptr<ui::Button> btnSavedSearch_, btnCategory_, btnSearch_;
  std::weak_ptr<HeaderSearchResultsViewDelegate> delegate_;
  bool visible_ = true;
  bool refineOnly_ = false;
};

}  // namespace app
