#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace app {

class NoSearchResultsCellDelegate {
 public:
  virtual ~NoSearchResultsCellDelegate() = default;
  virtual void saveSearchJob() {}
  virtual void openNewSearch() {}
};

// The only row of the no-results screen: an info picture, the offer to save the search as a search job,
// and the buttons to change the search or save it. Main thread.
class NoSearchResultsCell : public BaseTableViewCell {
 public:
  static constexpr double kHeight = 400;
  static const char* nameOfCell() { return "NoSearchResultsCell"; }
  using TextLookup = std::function<std::string(const std::string& key)>;

  explicit NoSearchResultsCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier);
  ~NoSearchResultsCell() override;

  // The texts come from the screen that shows the cell; fills the labels and buttons.
  void setTexts(const TextLookup& text);
  void setDelegate(const std::shared_ptr<NoSearchResultsCellDelegate>& delegate) { delegate_ = delegate; }
  void buildUI() override;
  void layoutSubviews() override;

  ui::ImageView& groupImageView() { return *groupImageView_; }
  ui::Label& lblTitle() { return *lblTitle_; }
  ui::Label& lblDescription() { return *lblDescription_; }
  ui::Button& btnSearch() { return *btnSearch_; }
  ui::Button& btnSaveSJ() { return *btnSaveSJ_; }

 private:
  std::shared_ptr<ui::ImageView> groupImageView_;
  std::shared_ptr<ui::Label> lblTitle_, lblDescription_;
  std::shared_ptr<ui::Button> btnSearch_, btnSaveSJ_;
  std::weak_ptr<NoSearchResultsCellDelegate> delegate_;
};

}  // namespace app
