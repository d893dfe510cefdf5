#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

namespace app {

class ApplicationThemeDelegate;

// The result cell's title, drawn straight into the view: bold while the advert is premium or prestige.
// Main thread.
class AdvertListBackgroundTitleView : public ui::View {
 public:
  explicit AdvertListBackgroundTitleView(ApplicationThemeDelegate& theme);

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  bool isHighlight() const { return isHighlight_; }
  void setIsHighlight(bool highlight);
  // The font the title is drawn in now.
  ui::Font titleFont() const;

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ApplicationThemeDelegate& theme_;
  std::optional<std::string> title_;
  bool isHighlight_ = false;
  // The lines drawn last, and what they were laid out for: a scrolling list paints its cards every frame,
  // and wrapping the title measures it several times.
  std::vector<ui::TextLine> lines_;
  ui::Size linesSize_{-1, -1};
  ui::Font linesFont_;
  bool linesValid_ = false;
};

}  // namespace app
