#pragma once

#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ui/Font.h"

namespace ui::detail {

// The code point at byte i of UTF-8 text and its length in bytes: a byte that does not start a whole,
// well-formed sequence is U+FFFD of length 1.
inline char32_t decodeUtf8(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b < 0x80) return b;
  const std::size_t n = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (n == 1 || i + n > s.size()) return 0xFFFD;
  char32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  len = n;
  return c;
}

// UTF-8 to UTF-16 as the toolkit's offsets count it: a malformed byte is one U+FFFD, so that an offset in
// one maps back to the other exactly (utf16OffsetOfUtf8 and its reverse).
QString toQString(std::string_view utf8);

// The emoji sequences of the text (a family or the rainbow flag joined by zero-width joiners, a flag's
// regional indicators, a keycap, a skin tone, an emoji-presentation selector), each set in the colour
// emoji face alone. Left to Qt's font merging, a joiner or selector that Roboto or a system font has is
// shaped by that font, which cuts the sequence into pieces drawn apart. Empty when there are none.
QList<QTextLayout::FormatRange> emojiSequenceFormats(const QString& text, const Font& font);

// Whether the text holds a word (a run with no place where a line may break, by Unicode's rules as Qt's
// layout applies them; white space left out) of more than `units` UTF-16 units.
bool holdsWordLongerThan(const QString& text, qsizetype units);

// The width of one line of text as the painter draws it.
double shapedWidth(const QString& text, const Font& font);

// Counts UTF-16 units handed to the shaper (what tests of the measuring work read).
void countShaped(qsizetype units);
// Counts UTF-16 units that Qt's line breaking looks through for one line (see lineBreakScanUnits).
void countScanned(qsizetype units);

// One line of text shaped for painting: its glyphs as Qt's text drawing places them, their baseline
// `ascent` below the runs' origin, and the line's advance (measured the first time a centred or
// right-aligned paint asks for it: measuring shapes the text again, and most lines are drawn from the left).
// `viaLayout`: the line holds emoji sequences, which the painter lays out with their own face instead (no
// glyphs kept).
struct ShapedLine {
  QList<QGlyphRun> glyphs;
  double ascent = 0;
  bool viaLayout = false;
  // Painting only, so main thread only.
  mutable std::optional<double> width;
};
using ShapedLinePtr = std::shared_ptr<const ShapedLine>;

// The line shaped once per text and font and kept for later paints (a list draws the same titles at
// every frame of a scroll), the least recently painted dropped first. Main thread (painting).
ShapedLinePtr shapedLine(std::string_view utf8, const Font& font);
// The advance of a line shaped from `utf8` in `font`, measured once and kept with it.
double shapedLineWidth(const ShapedLine& line, std::string_view utf8, const Font& font);
// The fonts' faces changed: the glyphs kept before are stale.
void clearShapedLines();

}  // namespace ui::detail
