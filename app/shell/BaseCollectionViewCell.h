#pragma once

#include "platform/ui/CollectionViewCell.h"

namespace app {

class ApplicationThemeDelegate;

// The base of the app's collection cells: the shared theme.
class BaseCollectionViewCell : public ui::CollectionViewCell {
 public:
  BaseCollectionViewCell();
  explicit BaseCollectionViewCell(const ui::Rect& frame);
  ApplicationThemeDelegate* theme() const { return theme_; }

 private:
  ApplicationThemeDelegate* theme_;
};

}  // namespace app
