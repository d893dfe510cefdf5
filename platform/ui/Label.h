#pragma once

#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

class TextMeasurer;

// Text in lines, vertically centred in the bounds like the platform's label: at most numberOfLines lines
// (0 = as many as fit), the last one truncated per lineBreakMode. Takes no touches by default.
class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  void setHighlightedTextColor(std::optional<Color> color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);

  // Replaces the plain text while set; text() then returns its string.
  void setAttributedText(std::optional<AttributedString> text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }

  // The measurer used for layout and painting (the standard one unless a test sets another).
  void setMeasurer(const TextMeasurer* measurer);

  // The lines as they are painted in the current bounds.
  std::vector<std::string> displayedLines() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  const TextMeasurer& measurer() const;
  int linesThatFit() const;

  std::string text_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  std::optional<AttributedString> attributed_;
  const TextMeasurer* measurer_ = nullptr;
};

}  // namespace ui
