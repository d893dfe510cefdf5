#pragma once

#include <memory>

#include "app/shell/BaseCollectionViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
class VLContext;
}  // namespace velmo

namespace app {

class AdvertListBackgroundTitleView;

// What the cell's favourite button asks of its list.
class AdvertListCollectionCellDelegate {
 public:
  virtual ~AdvertListCollectionCellDelegate() = default;
  virtual void buttonFavoriteTapped(const std::shared_ptr<velmo::VLAdvertDetail>& advert) = 0;
};

// One advert of a result list: picture, drawn title, price, the premium or prestige mark, the visited
// mark and the favourite toggle. A position whose advert is not stored shows an empty placeholder.
// Main thread.
class AdvertListCollectionViewCell : public BaseCollectionViewCell {
 public:
  static constexpr double kHeight = 81;
  static const char* nameOfCell() { return "AdvertListCollectionViewCell"; }

  explicit AdvertListCollectionViewCell(ApplicationThemeDelegate& theme);
  ~AdvertListCollectionViewCell() override;

  // The model the marks are read from (favourites, viewing history, member); set by the list, held weakly.
  void setContext(const std::shared_ptr<velmo::VLContext>& context) { context_ = context; }
  // The tablet lays the selection on the visited mark and records the view.
  void setIsPad(bool isPad) { isPad_ = isPad; }

  // Fills every element again; null shows the placeholder.
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advertDetail_; }
  void setDelegate(const std::shared_ptr<AdvertListCollectionCellDelegate>& delegate) { delegate_ = delegate; }

  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  AdvertListBackgroundTitleView& titleView() { return *titleView_; }
  ui::ImageView& backgroundImage() { return *backgroundImage_; }
  ui::ImageView& thumbView() { return *thumbView_; }
  ui::Label& lblPrice() { return *lblPrice_; }
  ui::ImageView& visitedView() { return *visitedView_; }
  ui::ImageView& topView() { return *topView_; }
  ui::Button& btnFavorite() { return *btnFavorite_; }
  // The picture asked for last (empty for none).
  const std::string& thumbnailUrl() const { return thumbnailUrl_; }

 private:
  void save();

  std::shared_ptr<AdvertListBackgroundTitleView> titleView_;
  std::shared_ptr<ui::ImageView> backgroundImage_, thumbView_, visitedView_, topView_;
  std::shared_ptr<ui::Label> lblPrice_;
  std::shared_ptr<ui::Button> btnFavorite_;
  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::weak_ptr<AdvertListCollectionCellDelegate> delegate_;
  std::weak_ptr<velmo::VLContext> context_;
  std::string thumbnailUrl_;
  bool isPad_ = false;
};

}  // namespace app
