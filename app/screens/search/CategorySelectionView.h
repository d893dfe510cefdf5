#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace velmo {
class VLCategory;
}

namespace app {

class ApplicationThemeDelegate;

// Draws one category row: the name (or the All row's text) and, right of it, its hit count. Category 15
// is drawn in the placeholder colour.
class CategorySelectionView : public ui::View {
 public:
  CategorySelectionView(const ui::Rect& frame, ApplicationThemeDelegate& theme);

  void setCategory(std::shared_ptr<velmo::VLCategory> category, std::optional<std::string> counter, bool isAllRow);
  // The All row's text ("apps.all" looked up).
  void setAllRowText(std::string text) { allRowText_ = std::move(text); }

  const std::shared_ptr<velmo::VLCategory>& category() const { return category_; }
  const std::optional<std::string>& categoryCounter() const { return categoryCounter_; }
  bool isAllRow() const { return isAllRow_; }
  // The name as drawn.
  std::string displayName() const;

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ApplicationThemeDelegate& theme_;
  std::shared_ptr<velmo::VLCategory> category_;
  std::optional<std::string> categoryCounter_;
  bool isAllRow_ = false;
  std::string allRowText_;
};

}  // namespace app
