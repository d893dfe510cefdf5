#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;

// The footer of a full favourites list: the device keeps only the newest favourites, and this says that
// the older ones are on the server only. Main thread.
class FavouritesKeptNoteView : public ui::CollectionReusableView {
 public:
  static constexpr double kHeight = 64;
  static const char* nameOfView() { return "FavouritesKeptNoteView"; }

  explicit FavouritesKeptNoteView(ApplicationThemeDelegate& theme);
  ~FavouritesKeptNoteView() override;

  void setText(const std::string& text);
  ui::Label& label() { return *label_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> label_;
};

}  // namespace app
