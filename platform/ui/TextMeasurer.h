#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

namespace ui {

namespace detail {
class TextLayoutCache;
// UTF-16 units the standard measurer has handed to the text shaper since the start: the measuring work,
// which tests count instead of timing it.
std::size_t shapedTextUnits();
// UTF-16 units that Qt's line breaking has looked through since the start, as it works: for each line
// it looks from the line's start on to the first place after the line's end where a line may break (it
// takes words while they fit, and a word wider than a line is only broken after it was looked through
// whole), or to the character after the line where it breaks anywhere. The breaking work, which tests
// count instead of timing it.
std::size_t lineBreakScanUnits();
// UTF-16 units shaped for painting since the start (what tests of the painting work read).
std::size_t paintShapedUnits();
// The fonts' faces changed: what the standard measurer measured before is stale.
void clearStandardTextLayouts();
}

struct TextLine {
  std::string text;  // UTF-8, with the ellipsis when truncated
  double width = 0;
};

// Measures and breaks UTF-8 text into lines. The paragraphs, the line limit and the truncation live here
// once; a subclass says how wide a run of text is, how tall a line is and, when it can do better than
// adding up its clusters' widths, where a paragraph's lines break. Label paints exactly the lines this
// class gives it. What it costs follows what shows, whatever a text holds: a paragraph is broken in one
// pass (also a word of a megabyte without a break), a line limit stops the breaking once its lines are
// found, and a line that is cut or wider than kWidestLine is measured only as far as it can show.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // No line is wider than this (four times the widest window): a wider width, or none, is taken as this
  // one, so that a text's natural width is measured up to here at most.
  static constexpr double kWidestLine = 4096;

  virtual double widthOf(std::string_view text, const Font& font) const = 0;
  // The advance from one line to the next (not rounded: a frame of n lines needs n times this, rounded up).
  virtual double lineHeight(const Font& font) const = 0;

  // Lines of text wrapped at maxWidth (between words; a word wider than a line breaks between character
  // clusters, never inside one), honouring '\n'. maxLines 0 means no limit; when text remains after the
  // last allowed line, that line is truncated per mode (tail for the wrapping modes). One line that is
  // not wrapped and shows its start (cut at its tail, clipped, or measured without a width) holds only
  // what the width (or kWidestLine) and a little more take of it. A measurer with a cache answers a
  // text, font, width and limit it laid out before without measuring again.
  std::vector<TextLine> layout(std::string_view text, const Font& font, double maxWidth, int maxLines,
                               LineBreakMode mode = LineBreakMode::TruncateTail) const;

  Size boundingSize(std::string_view text, const Font& font, double maxWidth, int maxLines = 0) const;

  // The text shortened with "…" until it fits the width (head, middle or tail); unchanged when it fits.
  // Looks at no more of a long text than the ends it keeps, a little wider than the width, and measures a
  // number of candidates logarithmic in what is kept.
  std::string truncate(std::string_view text, const Font& font, double width,
                       LineBreakMode mode = LineBreakMode::TruncateTail) const;

  // The measurer of the loaded fonts (Qt metrics; Unicode's line-breaking rules; cached).
  static const TextMeasurer& standard();

 protected:
  // A line of a paragraph: its bytes [begin, end) without the spaces it ends with, where the next line
  // begins (after those spaces), and its width.
  struct LineBreak {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    double width = 0;
  };
  // Breaks a paragraph (no '\n') into lines no wider than maxWidth in one pass, at spaces (charWrap:
  // between any clusters); a word wider than a line breaks between clusters. Stops after `limit` lines
  // (0: all). This one adds up the widths of the clusters; a measurer whose text shapes across clusters
  // overrides it.
  virtual std::vector<LineBreak> breakParagraph(std::string_view paragraph, const Font& font, double maxWidth,
                                                bool charWrap, std::size_t limit) const;
  // Where layout() keeps what it measured; null: it keeps nothing.
  virtual detail::TextLayoutCache* layoutCache() const { return nullptr; }

 private:
  std::vector<TextLine> computeLayout(std::string_view text, const Font& font, double maxWidth, int maxLines,
                                      LineBreakMode mode) const;
};

// Every character cluster advances by a fixed amount; lines are a fixed height. For tests of layout formulas.
class FixedAdvanceTextMeasurer : public TextMeasurer {
 public:
  FixedAdvanceTextMeasurer(double advance, double lineHeight) : advance_(advance), lineHeight_(lineHeight) {}
  double widthOf(std::string_view text, const Font& font) const override;
  double lineHeight(const Font& font) const override;

 private:
  double advance_;
  double lineHeight_;
};

// Character clusters (Unicode's extended grapheme clusters) of UTF-8 text: a character with its combining
// marks, variation selectors and skin tones; an emoji sequence joined by zero-width joiners (a family, the
// rainbow flag), a flag's two regional indicators, a keycap. Offsets are byte offsets of each cluster's
// start.
std::vector<size_t> clusterBoundaries(std::string_view text);

// UTF-16 length of UTF-8 text, and conversions of offsets between the two.
size_t utf16Length(std::string_view text);
size_t utf8OffsetOfUtf16(std::string_view text, size_t utf16Offset);
size_t utf16OffsetOfUtf8(std::string_view text, size_t utf8Offset);

}  // namespace ui
