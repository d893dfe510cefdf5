#pragma once

#include "platform/ui/CollectionViewCell.h"

namespace app {

class ApplicationThemeDelegate;

// The base of the app's collection cells: the theme they are made with (the screen that registers a cell
// class hands it to the factory).
class BaseCollectionViewCell : public ui::CollectionViewCell {
 public:
  explicit BaseCollectionViewCell(ApplicationThemeDelegate& theme, const ui::Rect& frame = {});
  // Never null.
  ApplicationThemeDelegate* theme() const { return theme_; }

 private:
  ApplicationThemeDelegate* theme_;
};

}  // namespace app
