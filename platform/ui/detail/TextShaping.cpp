/*
 * Converts UTF-8 to UTF-16, marks emoji sequences to be set in the colour emoji face, and measures
 * or shapes single lines of text through Qt. Shaped lines for painting are kept in one
 * process-wide least-recently-used map keyed by the font entry's address and the text, guarded by
 * its own mutex and emptied by clearShapedLines. Relaxed atomic counters total the UTF-16 units
 * shaped, shaped for painting, and scanned for line breaks, for tests to read.
 */
#include "platform/ui/detail/TextShaping.h"

#include <QTextBoundaryFinder>
#include <atomic>
#include <mutex>

#include "platform/ui/TextMeasurer.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/TextLayoutCache.h"

namespace ui::detail {

namespace {

// Relaxed ordering is enough because the counters are only totals and order no other memory.
std::atomic<std::size_t> gShapedUnits{0};
std::atomic<std::size_t> gPaintShapedUnits{0};
std::atomic<std::size_t> gScannedUnits{0};

// The code point at i (advancing i); a lone surrogate stands for itself.
char32_t codePointAt(const QString& s, qsizetype& i) {
  const char16_t c = s.at(i++).unicode();
  if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s.at(i).unicode()))
    return QChar::surrogateToUcs4(c, s.at(i++).unicode());
  return c;
}

// Marks only sequences carry: without one, Qt's font merging draws every emoji whole.
bool marksSequence(char32_t c) {
  return c == 0x200D || c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0xE0020 && c <= 0xE007F);
}

bool isPictographic(char32_t c) { return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF); }

// A cluster of more than one code point that is an emoji sequence; a joiner alone (as between the
// letters of an Indic conjunct) joins pictographs only.
bool isEmojiSequence(const QString& s, qsizetype begin, qsizetype end) {
  // The joiner is not counted as a mark here, so a joiner between non-pictographs, as in a
  // conjunct, leaves the cluster unmarked.
  bool joiner = false, pictograph = false, marked = false;
  int codePoints = 0;
  for (qsizetype i = begin; i < end;) {
    const char32_t c = codePointAt(s, i);
    ++codePoints;
    if (c == 0x200D) joiner = true;
    else if (marksSequence(c)) marked = true;
    if (isPictographic(c)) pictograph = true;
  }
  return codePoints > 1 && (marked || (joiner && pictograph));
}

}  // namespace

QString toQString(std::string_view utf8) {
  QString out;
  // Sized to the byte count first: each UTF-8 sequence gives no more UTF-16 units than it has
  // bytes (four bytes give a surrogate pair, a malformed byte one unit), so the writes stay
  // inside, and the final resize trims the rest.
  out.resize(static_cast<qsizetype>(utf8.size()));
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  qsizetype n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      d[n++] = b;
      ++i;
      continue;
    }
    std::size_t len = 1;
    const char32_t c = decodeUtf8(utf8, i, len);
    if (c >= 0x10000) {
      d[n++] = QChar::highSurrogate(c);
      d[n++] = QChar::lowSurrogate(c);
    } else {
      d[n++] = static_cast<char16_t>(c);
    }
    i += len;
  }
  out.resize(n);
  return out;
}

QList<QTextLayout::FormatRange> emojiSequenceFormats(const QString& text, const Font& font) {
  QList<QTextLayout::FormatRange> formats;
  const auto* entry = font.entry();
  if (!entry->hasEmojiSequenceFont) return formats;
  bool any = false;
  // A cheap scan for any sequence mark comes first, so text without one skips the grapheme pass.
  for (qsizetype i = 0; i < text.size() && !any;) any = marksSequence(codePointAt(text, i));
  if (!any) return formats;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype begin = 0;
  for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
    if (end - begin > 1 && isEmojiSequence(text, begin, end)) {
      // Adjacent sequences share one range: two flags at units 0 to 4 and 4 to 8 become one range
      // from 0 of length 8.
      if (!formats.isEmpty() && formats.back().start + formats.back().length == begin) {
        formats.back().length += static_cast<int>(end - begin);
      } else {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(begin);
        range.length = static_cast<int>(end - begin);
        range.format.setFont(entry->emojiSequenceFont);
        formats.append(range);
      }
    }
    begin = end;
  }
  return formats;
}

bool holdsWordLongerThan(const QString& text, qsizetype units) {
  // A text no longer than the limit cannot hold a longer word, so the boundary scan is skipped.
  if (text.size() <= units) return false;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  qsizetype from = 0;
  for (qsizetype to = finder.toNextBoundary(); to != -1; from = to, to = finder.toNextBoundary()) {
    qsizetype end = to;
    while (end > from && text.at(end - 1).isSpace()) --end;
    if (end - from > units) return true;
  }
  return false;
}

double shapedWidth(const QString& text, const Font& font) {
  countShaped(text.size());
  auto formats = emojiSequenceFormats(text, font);
  // Without sequences the font's metrics give the advance directly; otherwise a one-line layout
  // applies the emoji face to the ranges.
  if (formats.isEmpty()) return metrics(font).horizontalAdvance(text);
  QTextLayout layout(text, qfont(font));
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  double width = 0;
  if (line.isValid()) {
    // Letting the line take every column keeps the whole text on one line, so its advance is the
    // text's full width.
    line.setNumColumns(static_cast<int>(text.size()));
    width = line.horizontalAdvance();
  }
  layout.endLayout();
  return width;
}

namespace {

// About the lines of a few screens of list rows (two title lines and a price each) with room to spare.
constexpr std::size_t kShapedLinesKept = 4096;
constexpr std::size_t kShapedLinesBytes = 4u << 20;

struct ShapedLines {
  std::mutex mutex;  // the fonts may be reloaded from another thread
  LruMap<ShapedLinePtr> lines{kShapedLinesKept, kShapedLinesBytes};
};

ShapedLines& shapedLines() {
  static ShapedLines kept;
  return kept;
}

ShapedLinePtr shape(std::string_view utf8, const Font& font) {
  auto line = std::make_shared<ShapedLine>();
  const QString s = toQString(utf8);
  gPaintShapedUnits.fetch_add(static_cast<std::size_t>(s.size()), std::memory_order_relaxed);
  line->viaLayout = !emojiSequenceFormats(s, font).isEmpty();
  if (line->viaLayout) return line;
  QTextLayout layout(s, qfont(font));
  layout.beginLayout();
  QTextLine l = layout.createLine();
  if (l.isValid()) {
    l.setNumColumns(static_cast<int>(s.size()));
    l.setPosition(QPointF(0, 0));
    line->ascent = l.ascent();
  }
  layout.endLayout();
  line->glyphs = layout.glyphRuns();
  return line;
}

}  // namespace

ShapedLinePtr shapedLine(std::string_view utf8, const Font& font) {
  // The key is the font entry's pointer bytes followed by the text, so the same text in another
  // font is a different entry.
  std::string key;
  const void* entry = font.entry();
  key.reserve(sizeof entry + utf8.size());
  key.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  key.append(utf8);
  auto& kept = shapedLines();
  {
    std::lock_guard lock(kept.mutex);
    if (auto* found = kept.lines.find(key)) return *found;
  }
  // Shaping runs outside the lock; the lock is taken again only to store the result.
  auto line = shape(utf8, font);
  // The cost counts the struct, a fixed amount per run, and an index and a position per glyph; a
  // line costing more than the map's byte budget is returned but not kept.
  std::size_t cost = sizeof(ShapedLine);
  for (const auto& run : line->glyphs)
    cost += 64 + static_cast<std::size_t>(run.glyphIndexes().size()) * (sizeof(quint32) + sizeof(QPointF));
  std::lock_guard lock(kept.mutex);
  kept.lines.put(std::move(key), line, cost);
  return line;
}

double shapedLineWidth(const ShapedLine& line, std::string_view utf8, const Font& font) {
  // Measured on first request and kept in the line's mutable field, shared by every holder of this
  // line.
  if (!line.width) {
    const QString s = toQString(utf8);
    gPaintShapedUnits.fetch_add(static_cast<std::size_t>(s.size()), std::memory_order_relaxed);
    line.width = metrics(font).horizontalAdvance(s);
  }
  return *line.width;
}

std::size_t paintShapedUnits() { return gPaintShapedUnits.load(std::memory_order_relaxed); }

void clearShapedLines() {
  auto& kept = shapedLines();
  std::lock_guard lock(kept.mutex);
  kept.lines.clear();
}

void countShaped(qsizetype units) { gShapedUnits.fetch_add(static_cast<std::size_t>(units), std::memory_order_relaxed); }

std::size_t shapedTextUnits() { return gShapedUnits.load(std::memory_order_relaxed); }

void countScanned(qsizetype units) {
  gScannedUnits.fetch_add(static_cast<std::size_t>(units), std::memory_order_relaxed);
}

std::size_t lineBreakScanUnits() { return gScannedUnits.load(std::memory_order_relaxed); }

}  // namespace ui::detail
