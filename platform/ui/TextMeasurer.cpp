#include "platform/ui/TextMeasurer.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/TextLayoutCache.h"
#include "platform/ui/detail/TextShaping.h"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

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

// The start of the code point at or before byte i.
std::size_t codePointStart(std::string_view text, std::size_t i) {
  while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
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
    if (limit == 0) return breakPrefix(paragraph, font, maxWidth, charWrap, 0);
    // A few lines of a long paragraph need only its start: the text is given in growing pieces until the
    // line after the last one wanted begins well inside the piece. A break depends on the few characters
    // around it, and a word cut by the piece's end is no narrower in the whole text, so those lines are
    // the whole paragraph's.
    constexpr std::size_t kContext = 64;
    std::size_t fed = std::min<std::size_t>(paragraph.size(), 4096);
    for (;;) {
      if (const std::size_t start = codePointStart(paragraph, fed); start > 0) fed = start;
      auto lines = breakPrefix(paragraph.substr(0, fed), font, maxWidth, charWrap, limit + 1);
      if (fed >= paragraph.size()) {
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
  static std::vector<LineBreak> breakPrefix(std::string_view text, const Font& font, double maxWidth, bool charWrap,
                                            std::size_t limit) {
    std::vector<LineBreak> lines;
    const QString s = detail::toQString(text);
    detail::countShaped(s.size());
    QTextLayout layout(s, detail::qfont(font));
    QTextOption option;
    option.setWrapMode(charWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(detail::emojiSequenceFormats(s, font));
    Utf8Offsets offsets(text);
    // Qt counts a line's trailing space into its natural width where the space ends one of its internal
    // runs (every few thousand characters). Left to right, the line's width is where its last character
    // ends; a line holding right-to-left text keeps the natural width.
    const bool leftToRight = std::none_of(s.begin(), s.end(), [](QChar c) {
      const auto d = c.direction();
      return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI;
    });
    // Where a line may break, for counting how far the breaking of each line looks.
    std::vector<qsizetype> breaks;
    if (!charWrap) {
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, s);
      for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) breaks.push_back(at);
    }
    std::size_t nextBreak = 0;
    layout.beginLayout();
    while (limit == 0 || lines.size() < limit) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(maxWidth);
      const qsizetype start = line.textStart(), next = start + line.textLength();
      // How far Qt looked for this line: to the next place where a line may break after it, or (breaking
      // anywhere) to the character after it.
      if (charWrap) {
        detail::countScanned(std::min(s.size(), next + 1) - start);
      } else {
        while (nextBreak < breaks.size() && breaks[nextBreak] <= next) ++nextBreak;
        detail::countScanned((nextBreak < breaks.size() ? breaks[nextBreak] : s.size()) - start);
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
  if (widthOf(text, font) <= width) return std::string(text);
  if (mode == LineBreakMode::Clip || mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap)
    mode = LineBreakMode::TruncateTail;
  auto b = clusterBoundaries(text);
  const size_t n = b.size();
  auto at = [&](size_t k) { return k < n ? b[k] : text.size(); };
  // Keep `keep` clusters in total, placed per mode.
  auto build = [&](size_t keep) {
    std::string out;
    if (mode == LineBreakMode::TruncateTail) {
      out.append(trimTrailingSpaces(text.substr(0, at(keep))));
      out.append(kEllipsis);
    } else if (mode == LineBreakMode::TruncateHead) {
      out.append(kEllipsis);
      out.append(text.substr(at(n - keep)));
    } else {
      size_t head = (keep + 1) / 2, tail = keep - head;
      out.append(text.substr(0, at(head)));
      out.append(kEllipsis);
      out.append(text.substr(at(n - tail)));
    }
    return out;
  };
  auto fits = [&](size_t keep) { return widthOf(build(keep), font) <= width; };
  // The most clusters that fit: doubling finds a bound near what fits (a line's worth, however long the
  // text), halving then finds the count; all of the text with the ellipsis does not fit.
  size_t lo = 0, hi = n - 1;
  for (size_t probe = 1; probe < n; probe *= 2) {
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
      double width = 0;
      if (truncates) {
        // Only whether it is wider than the line matters: a long line is measured in growing pieces.
        for (std::size_t piece = 4096;; piece *= 2) {
          const std::size_t cut = codePointStart(line, std::min(piece, line.size()));
          width = widthOf(line.substr(0, cut), font);
          if (cut >= line.size() || width > maxWidth) break;
        }
      } else {
        width = widthOf(line, font);
      }
      breaking.lines.push_back({pos, pos + line.size(), width});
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
