// Helper's labels and text measuring, apart so that a program using only the data helpers (the
// command-line tool) links no user-interface toolkit.
#include "app/toolbox/Helper.h"

#include "app/toolbox/StringExtended.h"
#include "platform/ui/Label.h"

namespace app {

std::shared_ptr<ui::Label> Helper::labelWithFrame(const ui::Rect& frame, const ui::Font& font, ui::Color color,
                                                  const std::optional<std::string>& text) {
  // frame.integral() grows the frame outward to whole points, so the wrapped text is not clipped
  // by a fractional edge.
  auto label = std::make_shared<ui::Label>(frame.integral());
  label->setBackgroundColor(ui::Color::clear());
  label->setOpaque(false);
  label->setFont(font);
  label->setTextColor(color);
  // No text gives the label an empty string, so a reused label shows nothing rather than keeping
  // its old text.
  label->setText(text.value_or(std::string()));
  // Zero lines lets the label wrap the text over as many lines as the frame's height allows.
  label->setNumberOfLines(0);
  return label;
}

double Helper::widthForText(const std::optional<std::string>& text, double height, const ui::Font& font) {
  // StringExtended is only called when there is text, so no text measures 0 without touching the
  // font.
  return text ? StringExtended::widthForHeight(*text, height, font) : 0;
}

double Helper::heightForText(const std::optional<std::string>& text, double width, const ui::Font& font) {
  return text ? StringExtended::heightForWidth(*text, width, font) : 0;
}

void Helper::drawText(ui::Painter& painter, const std::optional<std::string>& text, const ui::Rect& frame,
                      const ui::Font& font, ui::Color color) {
  // No text draws nothing and leaves the painter as it was.
  if (text) StringExtended::drawInRect(painter, *text, frame, font, color);
}

}  // namespace app
