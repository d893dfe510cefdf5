#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ActivityIndicator;
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;

class FooterLoadMoreViewDelegate {
 public:
  virtual ~FooterLoadMoreViewDelegate() = default;
  virtual void loadMoreAdverts() {}
};

// The footer of a result page: "load more" with a spinner on the last page while more hits wait. A tap
// asks the delegate for the next page (the retry after a failed fetch). Main thread.
class FooterLoadMoreView : public ui::CollectionReusableView {
 public:
  static constexpr double kHeight = 106;
  static const char* nameOfView() { return "LoadMoreColectionView"; }

  explicit FooterLoadMoreView(ApplicationThemeDelegate& theme);
  ~FooterLoadMoreView() override;

  // Null clears the text.
  void setTitle(const std::optional<std::string>& title);
  void setActive(bool active);
  void setDelegate(const std::shared_ptr<FooterLoadMoreViewDelegate>& delegate) { delegate_ = delegate; }

  ui::Label& lblLoadMore() { return *lblLoadMore_; }
  ui::ActivityIndicator& activityIndicatorView() { return *activityIndicatorView_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> lblLoadMore_;
  std::shared_ptr<ui::ActivityIndicator> activityIndicatorView_;
  std::weak_ptr<FooterLoadMoreViewDelegate> delegate_;
};

}  // namespace app
