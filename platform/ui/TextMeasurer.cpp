#include "platform/ui/TextMeasurer.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/ui/ShownText.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/TextLayoutCache.h"
#include "platform/ui/detail/TextShaping.h"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// The bytes of a long text measured or handed to Qt at first where only part of it can show; more is
// taken in doubling pieces while needed.
constexpr std::size_t kMeasuredPieceBytes = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimTrailingSpaces(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Maps UTF-16 offsets of a text to its UTF-8 offsets, going forward only: one pass over the text for all
// the offsets of a layout.
class Utf8Offsets {
 public:
  explicit Utf8Offsets(std::string_view text) : text_(text) {}
  std::size_t at(qsizetype utf16) {
    while (units_ < utf16 && byte_ < text_.size()) {
      std::size_t len = 1;
      units_ += detail::decodeUtf8(text_, byte_, len) >= 0x10000 ? 2 : 1;
      byte_ += len;
    }
    return byte_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  qsizetype units_ = 0;
};

// The start of the code point at or before byte i, as toQString decodes the text: a byte that no lead
// byte up to three before it takes in (a stray continuation byte) is a code point of its own.
std::size_t codePointStart(std::string_view text, std::size_t i) {
  if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    if ((static_cast<unsigned char>(text[i - back]) & 0xC0) == 0x80) continue;
    std::size_t length = 1;
    detail::decodeUtf8(text, i - back, length);
    return length > back ? i - back : i;
  }
  return i;
}

// A few screens' texts: the descriptions of the adverts a person pages through, every label's lines.
detail::TextLayoutCache& standardCache() {
  static detail::TextLayoutCache cache(4096, 4u << 20);
  return cache;
}

// The widths of short texts (a button's title, a label's one line, a truncation's probes), by font and
// text: a page's buttons and bars measured their titles at every layout and every paint.
constexpr std::size_t kKeptWidthTextBytes = 256;
struct KeptWidths {
  std::mutex mutex;
  detail::LruMap<double> widths{8192, 1u << 20};
};
KeptWidths& keptWidths() {
  static KeptWidths kept;
  return kept;
}

// A run of a paragraph handed to Qt's line breaking: its text, and where a line may break in it (UTF-16
// offsets after its start, by Unicode's line-breaking rules as Qt's layout applies them; the last one
// its end).
struct Piece {
  std::string_view utf8;
  QString s;
  std::vector<qsizetype> breaks;

  explicit Piece(std::string_view text) : utf8(text), s(detail::toQString(text)) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, s);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) breaks.push_back(at);
    if (breaks.empty() || breaks.back() != s.size()) breaks.push_back(s.size());
  }
  // Its first `units` (a code point's start), which end the text there.
  Piece left(qsizetype units) const {
    Piece out;
    out.utf8 = utf8.substr(0, bytesAt(units));
    out.s = s.left(units);
    for (qsizetype at : breaks)
      if (at < units) out.breaks.push_back(at);
    out.breaks.push_back(units);
    return out;
  }
  std::size_t bytesAt(qsizetype units) const { return Utf8Offsets(utf8).at(units); }

 private:
  Piece() = default;
};

// Qt's layout breaks a line there (white space other than a no-break space).
bool isBreakableSpace(QChar c) { return c.isSpace() && c.decompositionTag() != QChar::NoBreak; }

// Lines are broken by Qt's text layout, which shapes each run once and follows Unicode's line-breaking
// rules (between words; after a hyphen; anywhere inside a word wider than the line, never inside a
// cluster). Every measurement is cached: a height, a layout and a paint of one text share it.
class QtTextMeasurer final : public TextMeasurer {
 public:
  double widthOf(std::string_view text, const Font& font) const override {
    if (text.size() > kKeptWidthTextBytes) return detail::shapedWidth(detail::toQString(text), font);
    std::string key;
    const void* entry = font.entry();
    key.reserve(sizeof entry + text.size());
    key.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    key.append(text);
    auto& kept = keptWidths();
    {
      std::lock_guard lock(kept.mutex);
      if (const double* found = kept.widths.find(key)) return *found;
    }
    const double width = detail::shapedWidth(detail::toQString(text), font);
    std::lock_guard lock(kept.mutex);
    kept.widths.put(std::move(key), width, sizeof(double) + 64);
    return width;
  }
  double lineHeight(const Font& font) const override { return font.lineHeight(); }

 protected:
  std::vector<LineBreak> breakParagraph(std::string_view paragraph, const Font& font, double maxWidth, bool charWrap,
                                        std::size_t limit) const override {
    const Wrap wrap = charWrap ? Wrap::Anywhere : Wrap::Words;
    if (limit == 0) {
      Piece whole(paragraph);
      if (wrap == Wrap::Words && firstLongWord(whole, font, maxWidth, false, true) >= 0)
        return breakAroundLongWords(paragraph, font, maxWidth, 0);
      return breakPiece(whole, font, maxWidth, wrap, 0);
    }
    // A few lines of a long paragraph need only its start: the text is given in growing pieces until the
    // line after the last one wanted begins well inside the piece. A break depends on the few characters
    // around it, and a word cut by the piece's end is no narrower in the whole text, so those lines are
    // the whole paragraph's.
    std::size_t fed = std::min<std::size_t>(paragraph.size(), kMeasuredPieceBytes);
    for (;;) {
      if (const std::size_t start = codePointStart(paragraph, fed); start > 0) fed = start;
      Piece piece(paragraph.substr(0, fed));
      const bool whole = fed >= paragraph.size();
      if (wrap == Wrap::Words && firstLongWord(piece, font, maxWidth, false, whole) >= 0)
        return breakAroundLongWords(paragraph, font, maxWidth, limit);
      auto lines = breakPiece(piece, font, maxWidth, wrap, limit + 1);
      if (whole) {
        if (lines.size() > limit) lines.resize(limit);
        return lines;
      }
      if (lines.size() > limit && lines[limit].begin + kContext <= fed) {
        lines.resize(limit);
        return lines;
      }
      fed = std::min(paragraph.size(), fed * 2);
    }
  }

  detail::TextLayoutCache* layoutCache() const override { return &standardCache(); }

 private:
  enum class Wrap { Words, Anywhere };

  // A word of more UTF-16 units than this, wider than a line, is broken apart from the text around it
  // (breakAroundLongWords); a shorter one Qt breaks in place.
  static constexpr qsizetype kLongWord = 256;
  // A line's break is settled by the characters after it up to a few clusters on (or the next word,
  // which a piece's end cuts no narrower): lines whose next line begins this far before a piece's end.
  static constexpr std::size_t kContext = 64;

  // Where the first word of the piece that is longer than kLongWord units and wider than maxWidth begins
  // (in UTF-16 units), or -1. Qt breaks such a word by looking through all of it again for each of its
  // lines (time quadratic in its length), and no text before it shares its first line. `skipFirst`: the
  // piece's first word is the rest of a long word that fits on a line. `whole`: the piece ends where its
  // paragraph ends, so its last word is whole; otherwise a last word that is not wider than a line so
  // far is not known to be long.
  qsizetype firstLongWord(const Piece& piece, const Font& font, double maxWidth, bool skipFirst, bool whole) const {
    Utf8Offsets offsets(piece.utf8);  // asked for ever later offsets
    qsizetype from = 0;
    for (const qsizetype to : piece.breaks) {
      const qsizetype begin = from;
      from = to;
      if (skipFirst && begin == 0) continue;
      qsizetype end = to;
      while (end > begin && isBreakableSpace(piece.s.at(end - 1))) --end;
      if (end - begin <= kLongWord) continue;
      // Measured in growing parts: a line's width of it answers, however long it is.
      const std::size_t first = offsets.at(begin);
      bool wider = false;
      for (qsizetype part = kLongWord;; part *= 2) {
        const qsizetype stop = std::min(end, begin + part);
        const std::size_t last = offsets.at(stop);
        if (widthOf(piece.utf8.substr(first, last - first), font) > maxWidth) {
          wider = true;
          break;
        }
        if (stop >= end) break;
      }
      if (wider) return begin;
      if (to == piece.s.size() && !whole) return -1;
    }
    return -1;
  }

  // The lines of a paragraph that holds a word longer and wider than a line, as Qt would break the whole
  // paragraph, in time linear in its length: Qt is handed the text between such words and each of them
  // apart, in pieces. A long word begins a line (it does not fit after other words); Qt breaks it by
  // characters (every line as full as it can be) until its rest fits on a line, which the words after it
  // may join. Inside a long word Qt is asked to break anywhere, which gives those same lines without
  // looking through the rest of the word for each.
  std::vector<LineBreak> breakAroundLongWords(std::string_view paragraph, const Font& font, double maxWidth,
                                              std::size_t limit) const {
    std::vector<LineBreak> out;
    auto room = [&]() -> std::size_t { return limit == 0 ? 0 : limit - out.size() + 1; };
    auto full = [&] { return limit > 0 && out.size() >= limit; };
    std::size_t pos = 0;
    bool restOfLongWord = false;  // pos begins the rest of a long word, which fits on a line
    std::size_t window = kMeasuredPieceBytes;
    // Takes the first `count` lines of a piece that begins at `pos`.
    auto take = [&](const std::vector<LineBreak>& lines, std::size_t count) {
      for (std::size_t i = 0; i < std::min(count, lines.size()) && !full(); ++i)
        out.push_back({pos + lines[i].begin, pos + lines[i].end, pos + lines[i].next, lines[i].width});
    };
    // The lines of a piece cut before the paragraph's end whose next line begins well inside it.
    auto settled = [](const std::vector<LineBreak>& lines, std::size_t pieceBytes) {
      std::size_t count = 0;
      while (count + 1 < lines.size() && lines[count + 1].begin + kContext <= pieceBytes) ++count;
      return count;
    };
    while (pos < paragraph.size() && !full()) {
      std::size_t end = codePointStart(paragraph, std::min(paragraph.size(), pos + window));
      if (end <= pos) end = std::min(paragraph.size(), pos + window);
      const bool last = end == paragraph.size();
      Piece piece(paragraph.substr(pos, end - pos));
      const qsizetype longWord = firstLongWord(piece, font, maxWidth, restOfLongWord, last);
      // Blanks that begin a paragraph stay on the line of a long word that follows them.
      const bool atLongWord =
          longWord == 0 || (longWord > 0 && std::all_of(piece.s.begin(), piece.s.begin() + longWord, isBreakableSpace));
      if (atLongWord) {
        // At a long word, or inside one: lines by characters up to where its rest fits on a line.
        const auto wordBreak = std::upper_bound(piece.breaks.begin(), piece.breaks.end(), longWord);
        qsizetype wordEnd = wordBreak == piece.breaks.end() ? piece.s.size() : *wordBreak;
        while (wordEnd > longWord && isBreakableSpace(piece.s.at(wordEnd - 1))) --wordEnd;
        const bool wordInPiece = wordEnd < piece.s.size() || last;
        if (wordInPiece) {
          const auto lines = breakPiece(piece.left(wordEnd), font, maxWidth, Wrap::Anywhere, room());
          if (lines.size() > 1) {
            take(lines, lines.size() - 1);
            pos += lines.back().begin;
          }
          restOfLongWord = true;
          window = kMeasuredPieceBytes;
          continue;
        }
        const auto lines = breakPiece(piece, font, maxWidth, Wrap::Anywhere, room());
        const std::size_t count = settled(lines, piece.utf8.size());
        if (count == 0) {
          window *= 2;
          continue;
        }
        take(lines, count);
        pos += lines[count].begin;
        continue;
      }
      if (longWord > 0) {
        // The text before a long word: its last line ends there, as the word does not fit after it.
        const auto before = piece.left(longWord);
        take(breakPiece(before, font, maxWidth, Wrap::Words, room()), std::numeric_limits<std::size_t>::max());
        pos += before.utf8.size();
        restOfLongWord = false;
        window = kMeasuredPieceBytes;
        continue;
      }
      const auto lines = breakPiece(piece, font, maxWidth, Wrap::Words, room());
      if (last) {
        take(lines, lines.size());
        break;
      }
      const std::size_t count = settled(lines, piece.utf8.size());
      if (count == 0) {
        window *= 2;
        continue;
      }
      take(lines, count);
      pos += lines[count].begin;
      restOfLongWord = false;
    }
    return out;
  }

  // Qt's lines of a piece (at most `limit`, 0: all), in bytes of the piece.
  static std::vector<LineBreak> breakPiece(const Piece& piece, const Font& font, double maxWidth, Wrap wrap,
                                           std::size_t limit) {
    std::vector<LineBreak> lines;
    const QString& s = piece.s;
    detail::countShaped(s.size());
    QTextLayout layout(s, detail::qfont(font));
    QTextOption option;
    option.setWrapMode(wrap == Wrap::Anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(detail::emojiSequenceFormats(s, font));
    Utf8Offsets offsets(piece.utf8);
    // Qt counts a line's trailing space into its natural width where the space ends one of its internal
    // runs (every few thousand characters). Left to right, the line's width is where its last character
    // ends; a line holding right-to-left text keeps the natural width.
    const bool leftToRight = std::none_of(s.begin(), s.end(), [](QChar c) {
      const auto d = c.direction();
      return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI;
    });
    std::size_t nextBreak = 0;
    layout.beginLayout();
    while (limit == 0 || lines.size() < limit) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(maxWidth);
      const qsizetype start = line.textStart(), next = start + line.textLength();
      // How far Qt looked for this line: to the next place where a line may break after it, or (breaking
      // anywhere) to the character after it.
      if (wrap == Wrap::Anywhere) {
        detail::countScanned(std::min(s.size(), next + 1) - start);
      } else {
        while (nextBreak < piece.breaks.size() && piece.breaks[nextBreak] <= next) ++nextBreak;
        detail::countScanned((nextBreak < piece.breaks.size() ? piece.breaks[nextBreak] : s.size()) - start);
      }
      qsizetype end = next;
      while (end > start && (s.at(end - 1) == u' ' || s.at(end - 1) == u'\t')) --end;
      LineBreak b;
      b.begin = offsets.at(start);
      b.end = offsets.at(end);
      b.next = offsets.at(next);
      b.width = leftToRight ? line.cursorToX(static_cast<int>(end)) : line.naturalTextWidth();
      lines.push_back(b);
    }
    layout.endLayout();
    return lines;
  }
};

// The cache key of a request: its kind, font, width and limits, then the text.
std::string cacheKey(char kind, const Font& font, double width, int maxLines, int mode, std::string_view text) {
  std::string key;
  key.reserve(1 + sizeof(void*) + sizeof(double) + 2 * sizeof(int) + text.size());
  key.push_back(kind);
  const void* entry = font.entry();
  key.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  key.append(reinterpret_cast<const char*>(&width), sizeof width);
  key.append(reinterpret_cast<const char*>(&maxLines), sizeof maxLines);
  key.append(reinterpret_cast<const char*>(&mode), sizeof mode);
  key.append(text);
  return key;
}

}  // namespace

std::vector<size_t> clusterBoundaries(std::string_view text) {
  std::vector<size_t> starts;
  if (text.empty()) return starts;
  const QString s = detail::toQString(text);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  Utf8Offsets offsets(text);
  starts.push_back(0);
  for (qsizetype at = finder.toNextBoundary(); at != -1 && at < s.size(); at = finder.toNextBoundary())
    starts.push_back(offsets.at(at));
  return starts;
}

size_t utf16Length(std::string_view text) { return utf16OffsetOfUtf8(text, text.size()); }

size_t utf16OffsetOfUtf8(std::string_view text, size_t utf8Offset) {
  size_t units = 0;
  for (size_t i = 0; i < text.size() && i < utf8Offset;) {
    size_t len = 1;
    char32_t c = detail::decodeUtf8(text, i, len);
    units += c >= 0x10000 ? 2 : 1;
    i += len;
  }
  return units;
}

size_t utf8OffsetOfUtf16(std::string_view text, size_t utf16Offset) {
  Utf8Offsets offsets(text);
  return offsets.at(static_cast<qsizetype>(utf16Offset));
}

void detail::clearStandardTextLayouts() {
  standardCache().clear();
  {
    auto& kept = keptWidths();
    std::lock_guard lock(kept.mutex);
    kept.widths.clear();
  }
  clearShapedLines();
}

const TextMeasurer& TextMeasurer::standard() {
  static const QtTextMeasurer measurer;
  return measurer;
}

std::string TextMeasurer::truncate(std::string_view text, const Font& font, double width, LineBreakMode mode) const {
  if (needsShowing(text, true)) return truncate(shownText(text, true), font, width, mode);
  if (mode == LineBreakMode::Clip || mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap)
    mode = LineBreakMode::TruncateTail;
  // The text's start and end as far as a line shows them: of a long text, the shortest of growing pieces
  // from each end that is wider than the width (only the ends that the mode keeps), so that a megabyte
  // costs what a line of it does. A text that is not wider than the width comes back whole.
  std::string_view head = text, tail = text;
  bool cut = false;
  if (text.size() > 2 * kMeasuredPieceBytes) {
    const bool keepsHead = mode != LineBreakMode::TruncateHead, keepsTail = mode != LineBreakMode::TruncateTail;
    auto widerPiece = [&](bool fromEnd) -> std::optional<std::string_view> {
      for (std::size_t piece = kMeasuredPieceBytes; 2 * piece < text.size(); piece *= 2) {
        const auto part = fromEnd ? text.substr(codePointStart(text, text.size() - piece)) : text.substr(0, codePointStart(text, piece));
        if (widthOf(part, font) > width) return part;
      }
      return std::nullopt;  // none of less than half the text: taken whole
    };
    const auto headPiece = keepsHead ? widerPiece(false) : std::nullopt;
    const auto tailPiece = keepsTail ? widerPiece(true) : std::nullopt;
    if ((!keepsHead || headPiece) && (!keepsTail || tailPiece)) {
      cut = true;
      if (headPiece) head = *headPiece;
      if (tailPiece) tail = *tailPiece;
    }
  }
  if (!cut && widthOf(text, font) <= width) return std::string(text);
  // Clusters of the pieces (of the text when it is not cut): `keep` clusters in total, placed per mode.
  const auto hb = clusterBoundaries(head);
  const auto tb = cut ? clusterBoundaries(tail) : hb;
  const size_t nh = hb.size(), nt = tb.size();
  auto headAt = [&](size_t k) { return k < nh ? hb[k] : head.size(); };
  auto tailFrom = [&](size_t k) -> size_t {  // where the last k clusters begin
    if (k == 0) return tail.size();
    return k < nt ? tb[nt - k] : 0;
  };
  auto build = [&](size_t keep) {
    std::string out;
    if (mode == LineBreakMode::TruncateTail) {
      out.append(trimTrailingSpaces(head.substr(0, headAt(keep))));
      out.append(kEllipsis);
    } else if (mode == LineBreakMode::TruncateHead) {
      out.append(kEllipsis);
      out.append(tail.substr(tailFrom(keep)));
    } else {
      size_t first = (keep + 1) / 2, last = keep - first;
      out.append(head.substr(0, headAt(first)));
      out.append(kEllipsis);
      out.append(tail.substr(tailFrom(last)));
    }
    return out;
  };
  auto fits = [&](size_t keep) { return widthOf(build(keep), font) <= width; };
  // The most clusters that fit: doubling finds a bound near what fits (a line's worth, however long the
  // text), halving then finds the count. All of the text with the ellipsis does not fit, nor does all of
  // a piece, which is wider than the width by itself.
  size_t most = nh - 1;
  if (cut) {
    if (mode == LineBreakMode::TruncateHead) most = nt - 1;
    else if (mode == LineBreakMode::TruncateMiddle) most = std::min(2 * nh - 2, 2 * nt - 1);
  }
  size_t lo = 0, hi = most;
  for (size_t probe = 1; probe <= most; probe *= 2) {
    if (!fits(probe)) {
      hi = probe - 1;
      break;
    }
    lo = probe;
  }
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid; else hi = mid - 1;
  }
  return build(lo);
}

std::vector<TextMeasurer::LineBreak> TextMeasurer::breakParagraph(std::string_view paragraph, const Font& font,
                                                                  double maxWidth, bool charWrap,
                                                                  std::size_t limit) const {
  std::vector<LineBreak> lines;
  const auto clusters = clusterBoundaries(paragraph);
  const size_t n = clusters.size();
  auto startOf = [&](size_t k) { return k < n ? clusters[k] : paragraph.size(); };
  auto spaceAt = [&](size_t k) { return isSpace(paragraph[clusters[k]]) && startOf(k + 1) - clusters[k] == 1; };
  size_t k = 0;
  while (k < n && (limit == 0 || lines.size() < limit)) {
    const size_t first = k;
    double total = 0;     // all clusters taken so far
    double trimmed = 0;   // without the spaces they end with
    size_t lastWord = first;  // clusters up to the last one that is not a space
    size_t breakAt = 0;   // the cluster after the latest spaces that follow a word (0: none yet)
    double widthAtBreak = 0;
    size_t wordEndAtBreak = first;
    while (k < n) {
      const double w = widthOf(paragraph.substr(clusters[k], startOf(k + 1) - clusters[k]), font);
      if (spaceAt(k)) {
        total += w;
        ++k;
        if (!charWrap && lastWord > first) {
          breakAt = k;
          widthAtBreak = trimmed;
          wordEndAtBreak = lastWord;
        }
        continue;
      }
      if (k > first && total + w > maxWidth) break;
      total += w;
      trimmed = total;
      lastWord = ++k;
    }
    LineBreak line;
    line.begin = startOf(first);
    if (k < n && breakAt > 0) {
      // The word that did not fit goes to the next line, after the spaces before it.
      line.end = startOf(wordEndAtBreak);
      line.width = widthAtBreak;
      k = breakAt;
    } else {
      line.end = startOf(lastWord);
      line.width = trimmed;
    }
    while (k < n && spaceAt(k)) ++k;
    line.next = startOf(k);
    lines.push_back(line);
  }
  return lines;
}

std::vector<TextLine> TextMeasurer::layout(std::string_view text, const Font& font, double maxWidth, int maxLines,
                                           LineBreakMode mode) const {
  // Laid out as it is drawn: its line breaks, tabs and directional overrides as shownText has them (on
  // one line when the layout does not wrap, as computeLayout decides).
  const bool oneLine =
      !(maxWidth > 0 && (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap || maxLines != 1));
  if (needsShowing(text, oneLine)) return layout(shownText(text, oneLine), font, maxWidth, maxLines, mode);
  auto* cache = layoutCache();
  if (!cache) return computeLayout(text, font, maxWidth, maxLines, mode);
  std::string key = cacheKey('R', font, maxWidth, maxLines, static_cast<int>(mode), text);
  if (auto lines = cache->result(key)) return std::move(*lines);
  auto lines = computeLayout(text, font, maxWidth, maxLines, mode);
  cache->putResult(std::move(key), lines);
  return lines;
}

std::vector<TextLine> TextMeasurer::computeLayout(std::string_view text, const Font& font, double maxWidth,
                                                  int maxLines, LineBreakMode mode) const {
  using Breaking = detail::TextLayoutCache::Breaking;
  maxWidth = std::min(maxWidth, kWidestLine);
  const bool wraps = maxWidth > 0 && (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap || maxLines != 1);
  const bool truncates = maxWidth > 0 && mode != LineBreakMode::Clip && mode != LineBreakMode::WordWrap &&
                         mode != LineBreakMode::CharWrap;
  const std::size_t wanted = maxLines > 0 ? static_cast<std::size_t>(maxLines) : 0;
  Breaking breaking;
  if (wraps) {
    // The breaking at this width is shared by every limit and mode: a height measured without a limit
    // and the lines painted with one break the text once.
    const bool charWrap = mode == LineBreakMode::CharWrap;
    auto* cache = layoutCache();
    const std::string key = cache ? cacheKey('B', font, maxWidth, 0, charWrap, text) : std::string();
    if (cache)
      if (auto cached = cache->breaking(key)) breaking = std::move(*cached);
    const std::size_t had = breaking.lines.size();
    const bool wasComplete = breaking.complete;
    while (!breaking.complete && (wanted == 0 || breaking.lines.size() < wanted)) {
      const std::size_t from = breaking.resumeAt;
      const std::size_t nl = text.find('\n', from);
      const std::size_t paraEnd = nl == std::string_view::npos ? text.size() : nl;
      bool paragraphDone = true;
      if (paraEnd == from) {
        breaking.lines.push_back({from, from, 0});
      } else {
        const auto para = text.substr(from, paraEnd - from);
        const std::size_t room = wanted == 0 ? 0 : wanted - breaking.lines.size();
        auto lines = breakParagraph(para, font, maxWidth, charWrap, room);
        std::size_t next = para.size();
        for (const auto& l : lines) {
          const std::size_t end = std::min(l.end, para.size());
          breaking.lines.push_back({from + std::min(l.begin, end), from + end, l.width});
          next = std::min(para.size(), std::max(l.next, end));
        }
        if (lines.empty()) breaking.lines.push_back({from, from, 0});
        // Cut by the limit with text left in this paragraph: the breaking goes on there.
        if (!lines.empty() && next < para.size() && next > lines.back().begin) {
          breaking.resumeAt = from + next;
          paragraphDone = false;
        }
      }
      if (paragraphDone) {
        breaking.complete = nl == std::string_view::npos;
        breaking.resumeAt = breaking.complete ? text.size() : nl + 1;
      }
    }
    if (cache && (breaking.lines.size() != had || breaking.complete != wasComplete)) cache->putBreaking(key, breaking);
  } else {
    for (std::size_t pos = 0; wanted == 0 || breaking.lines.size() < wanted;) {
      const std::size_t nl = text.find('\n', pos);
      const std::size_t paraEnd = nl == std::string_view::npos ? text.size() : nl;
      auto line = trimTrailingSpaces(text.substr(pos, paraEnd - pos));
      // Only whether it is wider than the line matters: a long line is measured in growing pieces. Of a
      // line wider than that, only the piece measured is kept where its start is what shows (cut at the
      // tail, clipped, or measured for its natural width); one cut at its head or middle keeps its end.
      const double bound = maxWidth > 0 ? maxWidth : kWidestLine;
      const bool keepsEnd = truncates && (mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle);
      double width = 0;
      std::size_t kept = line.size();
      for (std::size_t piece = kMeasuredPieceBytes;; piece *= 2) {
        const std::size_t cut = codePointStart(line, std::min(piece, line.size()));
        width = widthOf(line.substr(0, cut), font);
        if (cut >= line.size()) break;
        if (width > bound) {
          if (!keepsEnd) kept = cut;
          break;
        }
      }
      breaking.lines.push_back({pos, pos + kept, width});
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
  }
  const std::size_t count = wanted == 0 ? breaking.lines.size() : std::min(wanted, breaking.lines.size());
  std::vector<TextLine> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& l = breaking.lines[i];
    lines.push_back({std::string(text.substr(l.begin, l.end - l.begin)), l.width});
  }
  if (lines.empty() || maxWidth <= 0 || mode == LineBreakMode::Clip) return lines;
  // Text left after the last line, or a single line too wide: truncate the last line to the width.
  const auto& lastBreak = breaking.lines[count - 1];
  const bool remains = text.find_first_not_of(" \t\n", lastBreak.end) != std::string_view::npos;
  auto& last = lines.back();
  if (remains && mode != LineBreakMode::CharWrap) {
    // What the last line and the text after it can show: no more than a few times the line's own
    // length, however much text follows.
    const std::size_t shown = lastBreak.end - lastBreak.begin;
    const std::size_t cut = std::max(lastBreak.end, codePointStart(text, std::min(text.size(), lastBreak.begin + 4 * shown + 256)));
    std::string rest(text.substr(lastBreak.begin, cut - lastBreak.begin));
    for (auto& ch : rest) if (ch == '\n') ch = ' ';
    LineBreakMode m = (mode == LineBreakMode::WordWrap) ? LineBreakMode::TruncateTail : mode;
    std::string t = truncate(rest, font, maxWidth, m);
    if (t == rest) t = truncate(rest + std::string(kEllipsis), font, maxWidth, m);
    last.text = t;
    last.width = widthOf(t, font);
  } else if (last.width > maxWidth && mode != LineBreakMode::CharWrap && mode != LineBreakMode::WordWrap) {
    last.text = truncate(last.text, font, maxWidth, mode);
    last.width = widthOf(last.text, font);
  }
  return lines;
}

Size TextMeasurer::boundingSize(std::string_view text, const Font& font, double maxWidth, int maxLines) const {
  auto lines = layout(text, font, maxWidth, maxLines, LineBreakMode::WordWrap);
  double w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  return {std::ceil(w), std::ceil(lineHeight(font) * static_cast<double>(lines.size()))};
}

double FixedAdvanceTextMeasurer::widthOf(std::string_view text, const Font&) const {
  return advance_ * static_cast<double>(text.empty() ? 0 : clusterBoundaries(text).size());
}

double FixedAdvanceTextMeasurer::lineHeight(const Font&) const { return lineHeight_; }

}  // namespace ui
