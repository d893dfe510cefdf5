#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseCollectionViewCell.h"

namespace ui {
class ActivityIndicator;
class Label;
}  // namespace ui

namespace app {

// The page after the last loaded advert while the list has more on the server: a spinner and the text
// "apps.loadmoreresults". Reaching it loads the next page of adverts.
class LoadingMoreAdvertsCollectionViewCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "LoadingMoreAdvertsCollectionViewCell";

  explicit LoadingMoreAdvertsCollectionViewCell(ApplicationThemeDelegate& theme);
  // The text in the app's language and the tablet's larger font, set by the pager.
  void setup(const std::string& message, bool isPad);

  ui::ActivityIndicator& activityIndicatorView() { return *activityIndicator_; }
  ui::Label& lblLoadingMessage() { return *message_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ActivityIndicator> activityIndicator_;
  std::shared_ptr<ui::Label> message_;
};

}  // namespace app
