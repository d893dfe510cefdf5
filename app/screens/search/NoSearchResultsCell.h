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
  // The same search (or advert number) again, after it failed.
  virtual void retrySearch() {}
};

// What the no-results screen tells: a search without hits (with the offer to save it as a search job),
// an advert number without an online advert, or a search that failed (its error, never the offer: the
// search has not been answered).
struct NoSearchResultsContent {
  enum class Kind { NoHits, NoAdvert, Failed };
  Kind kind = Kind::NoHits;
  // The error's text (Failed only).
  std::string message = std::string();
};

// The only row of the no-results screen: an info picture, the offer to save the search as a search job,
// and the buttons to change the search or save it. A failed search is told as an error, with the
// buttons to try it again or to change it. Main thread.
class NoSearchResultsCell : public BaseTableViewCell {
 public:
  static constexpr double kHeight = 400;
  static const char* nameOfCell() { return "NoSearchResultsCell"; }
  using TextLookup = std::function<std::string(const std::string& key)>;

  explicit NoSearchResultsCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier);
  ~NoSearchResultsCell() override;

  // The texts come from the screen that shows the cell; fills the labels and buttons. Only a search
  // without hits offers the search job.
  void setTexts(const TextLookup& text, const NoSearchResultsContent& content = {});
  void setDelegate(const std::shared_ptr<NoSearchResultsCellDelegate>& delegate) { delegate_ = delegate; }
  void buildUI() override;
  void layoutSubviews() override;

  ui::ImageView& groupImageView() { return *groupImageView_; }
  ui::Label& lblTitle() { return *lblTitle_; }
  ui::Label& lblDescription() { return *lblDescription_; }
  ui::Button& btnSearch() { return *btnSearch_; }
  ui::Button& btnSaveSJ() { return *btnSaveSJ_; }
  ui::Button& btnRetry() { return *btnRetry_; }

 private:
  std::shared_ptr<ui::ImageView> groupImageView_;
  std::shared_ptr<ui::Label> lblTitle_, lblDescription_;
  std::shared_ptr<ui::Button> btnSearch_, btnSaveSJ_, btnRetry_;
  std::weak_ptr<NoSearchResultsCellDelegate> delegate_;
};

}  // namespace app
