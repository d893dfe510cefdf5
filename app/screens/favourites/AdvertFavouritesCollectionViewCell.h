#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/screens/common/AdvertListCollectionViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace app {

// A favourite in the favourites list: the results cell whose favourite toggle asks, inside the item,
// whether to remove the favourite; only Delete tells the list. Main thread.
class AdvertFavouritesCollectionViewCell : public AdvertListCollectionViewCell {
 public:
  static const char* nameOfCell() { return "AdverFavouritesCollectionViewCell"; }
  // The cross-dissolve of the confirmation, in seconds.
  static constexpr double kConfirmTransition = 0.4;

  using TextLookup = std::function<std::string(const std::string& key)>;
  explicit AdvertFavouritesCollectionViewCell(ApplicationThemeDelegate& theme, const TextLookup& text);
  ~AdvertFavouritesCollectionViewCell() override;

  // Fills the item as the results cell does; a reused item never shows an old confirmation.
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  // Told of Delete; the results cell's own delegate stays unset here (held weakly).
  void setDelegate(const std::shared_ptr<AdvertListCollectionCellDelegate>& delegate) {
    delegate_ = delegate;
  }

  void confirmDeleteAdvert();
  void cancelDeleting();
  void deleteAdvertDetail();
  bool isConfirmationVisible() const { return confirmationVisible_; }

  ui::ImageView& maskView() { return *maskView_; }
  ui::Label& lblConfirm() { return *lblConfirm_; }
  ui::Button& btnDelete() { return *btnDelete_; }
  ui::Button& btnCancel() { return *btnCancel_; }
  void layoutSubviews() override;

 private:
  void setConfirmationVisible(bool visible, bool animated);

  std::shared_ptr<ui::ImageView> maskView_;
  std::shared_ptr<ui::Label> lblConfirm_;
  std::shared_ptr<ui::Button> btnDelete_, btnCancel_;
  std::weak_ptr<AdvertListCollectionCellDelegate> delegate_;
  bool confirmationVisible_ = false;
};

}  // namespace app
