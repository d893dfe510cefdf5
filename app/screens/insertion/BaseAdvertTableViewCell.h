#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace velmo {
class VLAdvertDetail;
}  // namespace velmo

namespace app {

class ApplicationThemeDelegate;

// The common base of the two own-advert cells (the list row and the management summary): a card with the
// thumbnail on the left, title, price, the status line (online until, expired on, a draft's or a paused
// advert's line), the premium or prestige band and the state badge. The row object handed by setData is a std::shared_ptr<velmo::VLAdvertDetail>. Built in code
// (construct() once made); main thread only.
class BaseAdvertTableViewCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "BaseAdvertTableViewCell"; }
  static constexpr std::int32_t kPictureSizeMedium = 3;

  explicit BaseAdvertTableViewCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier);

  void buildUI() override;
  void setUI() override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  // The row height, at least `height`, at which the card shows the advert's title whole: two lines where
  // it needs them (the card's one-line title cuts it otherwise).
  static double heightShowingTitle(ApplicationThemeDelegate& theme, const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                   double rowWidth, double height);

  std::shared_ptr<velmo::VLAdvertDetail> advert() const;
  // "Now" of the status line, which tells a passed date as the day the advert expired; the system clock
  // unless set (before setData).
  void setNow(std::chrono::system_clock::time_point now) { now_ = now; }
  // The URL the thumbnail was asked to load (empty when it shows "ListNoImage").
  const std::string& thumbnailUrl() const { return thumbnailUrl_; }

  ui::Label& lblTitle() const { return *lblTitle_; }
  ui::Label& lblPrice() const { return *lblPrice_; }
  ui::Label& lblDate() const { return *lblDate_; }
  ui::ImageView& thumbView() const { return *thumbView_; }
  ui::ImageView& backgroundImage() const { return *backgroundImage_; }
  ui::ImageView& topView() const { return *topView_; }
  ui::Button& btnState() const { return *btnState_; }

 protected:
  // The card's background image (the two cells differ).
  virtual void setupBackground() = 0;
  // A local path to show when the advert has no picture URLs; empty for none ("ListNoImage" then).
  virtual std::string fallbackPicturePath(velmo::VLAdvertDetail& advert) const;

 private:
  std::string thumbnailUrl_;
  std::optional<std::chrono::system_clock::time_point> now_;
  std::shared_ptr<ui::ImageView> backgroundImage_;
  std::shared_ptr<ui::ImageView> thumbView_;
  std::shared_ptr<ui::ImageView> topView_;
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::Label> lblPrice_;
  std::shared_ptr<ui::Label> lblDate_;
  std::shared_ptr<ui::Button> btnState_;
};

}  // namespace app
