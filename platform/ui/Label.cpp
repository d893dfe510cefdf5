/*
 * Draws plain or attributed text centred vertically in its bounds. The number of lines is the
 * smaller of numberOfLines_ (0 means no limit) and what the bounds' height holds. All layout and
 * line heights come from the set measurer, or from the standard one when none is set.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  // Attributes are dropped even when the new string equals the current one.
  attributed_.reset();
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void Label::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
  highlightedTextColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  if (attributed_) text_ = attributed_->string();
  setNeedsDisplay();
}

void Label::setMeasurer(const TextMeasurer* measurer) {
  measurer_ = measurer;
  setNeedsDisplay();
}

const TextMeasurer& Label::measurer() const { return measurer_ ? *measurer_ : TextMeasurer::standard(); }

int Label::linesThatFit() const {
  const double lh = measurer().lineHeight(font_);
  // Counts the lines that fit, allowing half a point of slack and never fewer than one. A height
  // of 39.6 with a line height of 20 gives floor(40.1 / 20) = 2. A line height of 0 gives 1.
  int fit = lh > 0 ? std::max(1, static_cast<int>(std::floor((bounds().height() + 0.5) / lh))) : 1;
  return numberOfLines_ == 0 ? fit : std::min(numberOfLines_, fit);
}

std::vector<std::string> Label::displayedLines() const {
  std::vector<std::string> out;
  for (auto& line : measurer().layout(text_, font_, bounds().width(), linesThatFit(), lineBreakMode_))
    out.push_back(std::move(line.text));
  return out;
}

Size Label::sizeThatFits(Size size) const {
  // A width of 0 or less means unbounded.
  const double width = size.width > 0 ? size.width : std::numeric_limits<double>::max() / 4;
  // Measuring always word-wraps, whatever lineBreakMode_ is set, and a one-line label is laid out
  // with width 0.
  auto lines = measurer().layout(text_, font_, numberOfLines_ == 1 ? 0 : width, numberOfLines_, LineBreakMode::WordWrap);
  double w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  if (text_.empty()) return {0, 0};
  // The result is the widest line, capped at the offered width, by the line height times the line
  // count, both rounded up.
  return {std::ceil(std::min(w, width)), std::ceil(measurer().lineHeight(font_) * static_cast<double>(lines.size()))};
}

void Label::drawRect(Painter& painter, const Rect& rect) {
  if (text_.empty()) return;
  // A disabled label is gray whatever its other state. The highlighted colour applies only when
  // one is set.
  Color color = !enabled_ ? Color::gray() : (highlighted_ && highlightedTextColor_) ? *highlightedTextColor_ : textColor_;
  const double lh = measurer().lineHeight(font_);
  if (attributed_) {
    int n = linesThatFit();
    // Word-wrapping here only counts the lines to centre them; the painter gets the limit n.
    auto lines = measurer().layout(text_, font_, rect.width(), n, LineBreakMode::WordWrap);
    const double h = lh * static_cast<double>(lines.size());
    painter.drawAttributedText(*attributed_, {rect.x(), rect.y() + std::floor((rect.height() - h) / 2), rect.width(), h},
                               font_, color, alignment_, n);
    return;
  }
  auto lines = measurer().layout(text_, font_, rect.width(), linesThatFit(), lineBreakMode_);
  const double total = lh * static_cast<double>(lines.size());
  // Centred and floored: 3 lines of height 20 in a rect 100 high start 20 below its top.
  double y = rect.y() + std::floor((rect.height() - total) / 2);
  // Clipping keeps lines from spilling outside the rect, and save/restore stops the clip from
  // reaching later drawing.
  painter.save();
  painter.clipTo(rect);
  for (const auto& line : lines) {
    painter.drawTextLine(line.text, {rect.x(), y, rect.width(), lh}, font_, color, alignment_);
    y += lh;
  }
  painter.restore();
}

}  // namespace ui
