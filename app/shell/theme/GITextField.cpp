#include "app/shell/theme/GITextField.h"

#include "app/shell/theme/KivanoTheme.h"
#include "app/shell/theme/ThemeImageNames.h"
#include "platform/ui/Painter.h"

namespace app {

GITextField::GITextField() : GITextField(ui::Rect{}) {}

GITextField::GITextField(const ui::Rect& frame)
    : ui::TextField(frame), background_(KivanoTheme::imageFor(ThemeImageNames::textFieldBackground())) {
  setEdgeInsets(edgeInsets_);
}

void GITextField::setEdgeInsets(const ui::EdgeInsets& insets) {
  edgeInsets_ = insets;
  // The field lays its text out after its side views: empty spacers of the margins' widths keep the text
  // inside them.
  auto spacer = [](double width) {
    return width > 0 ? std::make_shared<ui::View>(ui::Rect{0, 0, width, 1}) : nullptr;
  };
  setLeftView(spacer(insets.left));
  setRightView(spacer(insets.right));
  setNeedsLayout();
}

void GITextField::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  if (background_) painter.drawImage(*background_, bounds());
  ui::TextField::drawRect(painter, rect);
}

}  // namespace app
