#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

namespace ui {

struct TextLine {
  std::string text;  // UTF-8, with the ellipsis when truncated
  double width = 0;
};

// Measures and breaks UTF-8 text into lines. The breaking rules live here once; a subclass only says how
// wide a run of text is and how tall a line is. Label paints exactly the lines this class gives it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  virtual double widthOf(std::string_view text, const Font& font) const = 0;
  // The advance from one line to the next (not rounded: a frame of n lines needs n times this, rounded up).
  virtual double lineHeight(const Font& font) const = 0;

  // Lines of text wrapped at maxWidth (at spaces; a word wider than a line breaks between characters),
  // honouring '\n'. maxLines 0 means no limit; when text remains after the last allowed line, that line is
  // truncated per mode (tail for the wrapping modes).
  std::vector<TextLine> layout(std::string_view text, const Font& font, double maxWidth, int maxLines,
                               LineBreakMode mode = LineBreakMode::TruncateTail) const;

  Size boundingSize(std::string_view text, const Font& font, double maxWidth, int maxLines = 0) const;

  // The text shortened with "…" until it fits the width (head, middle or tail); unchanged when it fits.
  std::string truncate(std::string_view text, const Font& font, double width,
                       LineBreakMode mode = LineBreakMode::TruncateTail) const;

  // The measurer of the loaded fonts (Qt metrics).
  static const TextMeasurer& standard();
};

// Every character cluster advances by a fixed amount; lines are a fixed height. For tests of layout formulas.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
 public:
  FixedAdvanceTextMeasurer(double advance, double lineHeight) : advance_(advance), lineHeight_(lineHeight) {}
  double widthOf(std::string_view text, const Font& font) const override;
  double lineHeight(const Font& font) const override;

 private:
  double advance_;
  double lineHeight_;
};

// Character clusters of UTF-8 text: a code point with the combining marks, variation selectors, skin tones
// and zero-width-joined code points that follow it. Offsets are byte offsets of each cluster's start.
std::vector<size_t> clusterBoundaries(std::string_view text);

// UTF-16 length of UTF-8 text, and conversions of offsets between the two.
size_t utf16Length(std::string_view text);
size_t utf8OffsetOfUtf16(std::string_view text, size_t utf16Offset);
size_t utf16OffsetOfUtf8(std::string_view text, size_t utf8Offset);

}  // namespace ui
