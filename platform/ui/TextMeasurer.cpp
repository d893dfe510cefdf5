#include "platform/ui/TextMeasurer.h"

#include <QString>
#include <cmath>

#include "platform/ui/detail/FontEntry.h"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

char32_t decodeAt(std::string_view s, size_t i, size_t& len) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) { len = 1; return b; }
  int n = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  if (n == 1) { len = 1; return 0xFFFD; }
  char32_t c = b & (0x7F >> n);
  for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  len = static_cast<size_t>(n);
  return c;
}

bool extendsCluster(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xE0020 && c <= 0xE007F);
}

class QtTextMeasurer final : public TextMeasurer {
 public:
  double widthOf(std::string_view text, const Font& font) const override {
    return detail::metrics(font).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  double lineHeight(const Font& font) const override { return font.lineHeight(); }
};

bool isSpace(std::string_view text, size_t at) { return text[at] == ' ' || text[at] == '\t'; }

std::string_view trimTrailingSpaces(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<size_t> clusterBoundaries(std::string_view text) {
  std::vector<size_t> starts;
  size_t i = 0;
  bool joinNext = false;
  while (i < text.size()) {
    size_t len = 1;
    char32_t c = decodeAt(text, i, len);
    if (starts.empty() || (!extendsCluster(c) && !joinNext)) starts.push_back(i);
    joinNext = c == 0x200D;
    i += len;
  }
  return starts;
}

size_t utf16Length(std::string_view text) { return utf16OffsetOfUtf8(text, text.size()); }

size_t utf16OffsetOfUtf8(std::string_view text, size_t utf8Offset) {
  size_t units = 0;
  for (size_t i = 0; i < text.size() && i < utf8Offset;) {
    size_t len = 1;
    char32_t c = decodeAt(text, i, len);
    units += c >= 0x10000 ? 2 : 1;
    i += len;
  }
  return units;
}

size_t utf8OffsetOfUtf16(std::string_view text, size_t utf16Offset) {
  size_t units = 0, i = 0;
  while (i < text.size() && units < utf16Offset) {
    size_t len = 1;
    char32_t c = decodeAt(text, i, len);
    units += c >= 0x10000 ? 2 : 1;
    i += len;
  }
  return i;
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
  // Keep `keep` clusters in total, placed per mode; the largest that fits is found by binary search.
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
  size_t lo = 0, hi = n;  // lo always fits (or is 0)
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (widthOf(build(mid), font) <= width) lo = mid; else hi = mid - 1;
  }
  return build(lo);
}

std::vector<TextLine> TextMeasurer::layout(std::string_view text, const Font& font, double maxWidth, int maxLines,
                                           LineBreakMode mode) const {
  struct Span { size_t begin, end; };  // byte range of a line in text
  std::vector<Span> spans;
  const bool wraps = maxWidth > 0 && (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap || maxLines != 1);
  auto limitReached = [&] { return maxLines > 0 && static_cast<int>(spans.size()) >= maxLines; };
  size_t pos = 0;
  bool more = true;
  while (more && !limitReached()) {
    size_t nl = text.find('\n', pos);
    size_t paraEnd = nl == std::string_view::npos ? text.size() : nl;
    more = nl != std::string_view::npos;
    if (!wraps || paraEnd == pos) {
      spans.push_back({pos, paraEnd});
    } else {
      size_t start = pos;
      while (start < paraEnd && !limitReached()) {
        std::string_view para = text.substr(start, paraEnd - start);
        auto clusters = clusterBoundaries(para);
        const size_t n = clusters.size();
        auto endOf = [&](size_t k) { return k < n ? clusters[k] : para.size(); };  // bytes of the first k clusters
        auto fits = [&](size_t k) { return widthOf(trimTrailingSpaces(para.substr(0, endOf(k))), font) <= maxWidth; };
        // The most clusters that fit, the first always taken. A longer prefix is never narrower, so halving
        // finds it with a few measurements where trying every length measured each prefix of the line.
        size_t lo = 1, hi = n;
        if (n > 1 && fits(n)) lo = n;
        while (lo < hi) {
          const size_t mid = (lo + hi + 1) / 2;
          if (fits(mid)) lo = mid;
          else hi = mid - 1;
        }
        const size_t lastFit = endOf(lo);
        size_t lastBreak = 0;
        if (mode != LineBreakMode::CharWrap)
          for (size_t k = lo; k >= 1 && lastBreak == 0; --k)
            if (isSpace(para, endOf(k) - 1)) lastBreak = endOf(k);
        size_t take = (lastFit < para.size() && lastBreak > 0) ? lastBreak : lastFit;
        spans.push_back({start, start + take});
        start += take;
        while (start < paraEnd && isSpace(text, start)) ++start;
      }
      if (start < paraEnd) more = true;  // cut by the line limit
    }
    pos = paraEnd + 1;
  }
  std::vector<TextLine> lines;
  for (const auto& s : spans) {
    std::string_view t = trimTrailingSpaces(text.substr(s.begin, s.end - s.begin));
    lines.push_back({std::string(t), widthOf(t, font)});
  }
  if (lines.empty() || maxWidth <= 0 || mode == LineBreakMode::Clip) return lines;
  // Text left after the last line, or a single line too wide: truncate the last line to the width.
  const size_t lastBegin = spans.back().begin;
  std::string_view tail = text.substr(std::min(spans.back().end, text.size()));
  const bool remains = more && tail.find_first_not_of(" \t\n") != std::string_view::npos;
  auto& last = lines.back();
  if (remains && mode != LineBreakMode::CharWrap) {
    std::string rest(text.substr(lastBegin));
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
