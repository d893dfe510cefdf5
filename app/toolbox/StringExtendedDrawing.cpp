// The measuring and drawing half of StringExtended, apart so that a program using only the text
// functions (the command-line tool) links no user-interface toolkit.
#include "app/toolbox/StringExtended.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"

namespace app {

double StringExtended::heightForWidth(std::string_view text, double width, const ui::Font& font) {
  const auto trimmed = stringByRemovingNewLinesAndWhitespace(text);
  if (!trimmed) return 0;
  return std::ceil(ui::TextMeasurer::standard().boundingSize(*trimmed, font, width).height);
}

double StringExtended::widthForHeight(std::string_view text, double height, const ui::Font& font) {
  const auto trimmed = stringByRemovingNewLinesAndWhitespace(text);
  if (!trimmed) return 0;
  // Unbounded width: the lines break only where the text does; the height bounds how many of them count.
  const double line = font.lineHeight();
  const int lines = line > 0 ? std::max(1, static_cast<int>(std::floor(height / line))) : 0;
  return std::ceil(ui::TextMeasurer::standard().boundingSize(*trimmed, font, std::numeric_limits<float>::max(), lines).width);
}

std::vector<ui::TextLine> StringExtended::linesInRect(std::string_view text, const ui::Rect& rect, const ui::Font& font) {
  if (text.empty()) return {};
  const double line = font.lineHeight();
  const int lines = line > 0 ? std::max(1, static_cast<int>(std::floor(rect.size.height / line))) : 0;
  return ui::TextMeasurer::standard().layout(text, font, rect.size.width, lines, ui::LineBreakMode::TruncateTail);
}

void StringExtended::drawLinesInRect(ui::Painter& painter, const std::vector<ui::TextLine>& lines, const ui::Rect& rect,
                                     const ui::Font& font, ui::Color color) {
  const double line = font.lineHeight();
  double y = rect.origin.y;
  // Marks stacked on a letter reach far above and below its line: they stay inside the text's own rect,
  // off the heading and lines drawn beside it.
  painter.save();
  painter.clipTo(rect);
  for (const auto& l : lines) {
    painter.drawTextLine(l.text, {rect.origin.x, y, rect.size.width, line}, font, color, ui::TextAlignment::Left);
    y += line;
  }
  painter.restore();
}

void StringExtended::drawInRect(ui::Painter& painter, std::string_view text, const ui::Rect& rect, const ui::Font& font,
                                ui::Color color) {
  // A rect taller than what the paint shows (a search job's criteria of thousands of lines): only the
  // lines down to the shown part are laid out, broken as the whole rect's are, none of them its last
  // (cut) line; the whole text's lines are not laid out again at every paint.
  const double line = font.lineHeight();
  if (const auto visible = painter.visibleRect(); visible && line > 0 && !text.empty()) {
    const int all = std::max(1, static_cast<int>(std::floor(rect.size.height / line)));
    const int shown = std::max(2, static_cast<int>(std::ceil((visible->maxY() - rect.origin.y) / line)) + 1);
    if (shown < all) {
      drawLinesInRect(painter, ui::TextMeasurer::standard().layout(text, font, rect.size.width, shown, ui::LineBreakMode::Clip),
                      rect, font, color);
      return;
    }
  }
  drawLinesInRect(painter, linesInRect(text, rect, font), rect, font, color);
}

}  // namespace app
