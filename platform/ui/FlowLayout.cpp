/*
 * prepare walks the data source's sections once, in coordinates along and across the scroll axis,
 * storing per section its span, header and footer frames, item frames and a list of lines. The
 * attribute queries answer from that stored result with binary searches, so they reflect counts
 * and sizes as of the last prepare.
 */
#include "platform/ui/FlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/ui/CollectionView.h"

namespace ui {

// Each setter only records the value and requests layout; stored frames stay stale until prepare
// runs.
void FlowLayout::setScrollDirection(ScrollDirection direction) {
  direction_ = direction;
  invalidateLayout();
}
void FlowLayout::setItemSize(Size size) {
  itemSize_ = size;
  invalidateLayout();
}
void FlowLayout::setMinimumLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidateLayout();
}
void FlowLayout::setMinimumInteritemSpacing(double spacing) {
  interitemSpacing_ = spacing;
  invalidateLayout();
}
void FlowLayout::setSectionInset(const EdgeInsets& inset) {
  sectionInset_ = inset;
  invalidateLayout();
}
void FlowLayout::setHeaderReferenceSize(Size size) {
  headerSize_ = size;
  invalidateLayout();
}
void FlowLayout::setFooterReferenceSize(Size size) {
  footerSize_ = size;
  invalidateLayout();
}

void FlowLayout::invalidateLayout() {
  if (collectionView_) collectionView_->setNeedsLayout();
}

int FlowLayout::numberOfItems(int section) const {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<size_t>(section)].items.size());
}

// Picks the rectangle's start or end on the scroll axis: y for vertical, x for horizontal.
double FlowLayout::along(const Rect& r, bool end) const {
  if (direction_ == ScrollDirection::Vertical) return end ? r.maxY() : r.minY();
  return end ? r.maxX() : r.minX();
}

void FlowLayout::prepare(CollectionView& cv) {
  sections_.clear();
  auto* source = cv.dataSource();
  auto* delegate = cv.collectionDelegate();
  const bool vertical = direction_ == ScrollDirection::Vertical;
  // Work in (along, across) coordinates; map to (x, y) at the end of each frame.
  const double across = vertical ? cv.bounds().width() : cv.bounds().height();
  // a runs along the scroll axis and c across it; e.g. vertical frame(100, 16, 50, 80) is Rect{16,
  // 100, 80, 50}.
  auto frame = [&](double a, double c, double alongSize, double acrossSize) {
    return vertical ? Rect{c, a, acrossSize, alongSize} : Rect{a, c, alongSize, acrossSize};
  };
  // With no data source there are no sections, so the loop never reaches source->numberOfItems.
  int count = source ? source->numberOfSections(cv) : 0;
  if (count < 0) {
    platform::log("CollectionView: the data source answered " + std::to_string(count) + " sections; showing none");
    count = 0;
  }
  sections_.resize(static_cast<size_t>(count));
  double pos = 0;
  for (int s = 0; s < count; ++s) {
    auto& sec = sections_[static_cast<size_t>(s)];
    sec.start = pos;
    int items = source->numberOfItems(cv, s);
    if (items < 0) {
      platform::log("CollectionView: the data source answered " + std::to_string(items) + " items in section " +
                    std::to_string(s) + "; showing none");
      items = 0;
    }
    // The delegate, when present, supplies every per-section value; otherwise the layout's own
    // properties apply.
    const Size header = delegate ? delegate->referenceSizeForHeader(cv, *this, s) : headerSize_;
    const Size footer = delegate ? delegate->referenceSizeForFooter(cv, *this, s) : footerSize_;
    const EdgeInsets inset = delegate ? delegate->insetForSection(cv, *this, s) : sectionInset_;
    const double lineSpacing = delegate ? delegate->minimumLineSpacingForSection(cv, *this, s) : lineSpacing_;
    const double itemSpacing = delegate ? delegate->minimumInteritemSpacingForSection(cv, *this, s) : interitemSpacing_;
    const double headerAlong = vertical ? header.height : header.width;
    // Headers span the full cross extent whatever their reference size across; negative sizes
    // along the axis become zero.
    sec.header = frame(pos, 0, std::max(0.0, headerAlong), across);
    pos += std::max(0.0, headerAlong);
    const double leadInset = vertical ? inset.top : inset.left;
    const double trailInset = vertical ? inset.bottom : inset.right;
    const double crossLead = vertical ? inset.left : inset.top;
    const double crossTrail = vertical ? inset.right : inset.bottom;
    // Cross room left for items; e.g. width 320 with left and right insets 10 leaves 300.
    const double room = across - crossLead - crossTrail;
    pos += leadInset;

    std::vector<Size> sizes(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
      Size sz = delegate ? delegate->sizeForItem(cv, *this, {s, i}) : itemSize_;
      sz.width = std::max(0.0, sz.width);
      sz.height = std::max(0.0, sz.height);
      sizes[static_cast<size_t>(i)] = sz;
    }
    sec.items.resize(static_cast<size_t>(items));
    // A pager holds a line per item: thousands of them, grown one at a time otherwise.
    sec.lines.reserve(static_cast<size_t>(items));
    int i = 0;
    bool firstLine = true;
    while (i < items) {
      // Gather the line.
      int end = i;
      double used = 0, thickness = 0;
      while (end < items) {
        const Size sz = sizes[static_cast<size_t>(end)];
        const double len = vertical ? sz.width : sz.height;
        const double need = used + (end > i ? itemSpacing : 0) + len;
        // The first item of a line is always taken even if wider than room, so each pass advances;
        // the 1e-9 slack keeps an exact fit from spilling to the next line through rounding.
        if (end > i && need > room + 1e-9) break;
        used = need;
        thickness = std::max(thickness, vertical ? sz.height : sz.width);
        ++end;
      }
      if (!firstLine) pos += lineSpacing;
      firstLine = false;
      const int n = end - i;
      const bool lastLine = end == items;
      double gap = itemSpacing;
      // A filled line spreads its spare room evenly: room 300, three items 80 wide, spacing 10
      // gives used 260, gap 10 + 40 / 2 = 30, items at 0, 110 and 220 after the inset. Single-item
      // and last lines keep the plain spacing.
      if (n > 1 && !lastLine) gap += (room - used) / (n - 1);
      double c = crossLead;
      for (int k = i; k < end; ++k) {
        const Size sz = sizes[static_cast<size_t>(k)];
        const double len = vertical ? sz.width : sz.height;
        const double thick = vertical ? sz.height : sz.width;
        // Items thinner than the line are centred on the scroll axis within its thickness.
        sec.items[static_cast<size_t>(k)] = frame(pos + (thickness - thick) / 2, c, thick, len);
        c += len + gap;
      }
      // Lines record their span and item range so attributesInRect can search them by position.
      sec.lines.push_back({pos, pos + thickness, i, n});
      pos += thickness;
      i = end;
    }
    pos += trailInset;
    const double footerAlong = vertical ? footer.height : footer.width;
    sec.footer = frame(pos, 0, std::max(0.0, footerAlong), across);
    pos += std::max(0.0, footerAlong);
    sec.end = pos;
  }
  // Content spans the view's cross extent and the total length of every section.
  contentSize_ = vertical ? Size{across, pos} : Size{pos, across};
}

std::vector<LayoutAttributes> FlowLayout::attributesInRect(const Rect& rect) const {
  std::vector<LayoutAttributes> out;
  const double lo = along(rect, false), hi = along(rect, true);
  // Finds the first section ending after the rect's start; this binary search assumes section ends
  // ascend along the axis.
  auto first = std::upper_bound(sections_.begin(), sections_.end(), lo,
                                [](double v, const Section& s) { return v < s.end; });
  // Stops at the first section starting at or beyond the rect's end.
  for (auto it = first; it != sections_.end() && it->start < hi; ++it) {
    const int s = static_cast<int>(it - sections_.begin());
    if (!it->header.isEmpty() && it->header.intersects(rect)) out.push_back({ElementCategory::Header, {s, 0}, it->header});
    // Same search over lines, so only lines overlapping the rect's span are visited.
    auto line = std::upper_bound(it->lines.begin(), it->lines.end(), lo, [](double v, const Line& l) { return v < l.end; });
    for (; line != it->lines.end() && line->start < hi; ++line) {
      for (int k = line->first; k < line->first + line->count; ++k) {
        const Rect& f = it->items[static_cast<size_t>(k)];
        // Zero-size items are skipped; each frame is still checked against the full rect, since a
        // line can overlap the span without an item meeting the cross range.
        if (!f.isEmpty() && f.intersects(rect)) out.push_back({ElementCategory::Cell, {s, k}, f});
      }
    }
    if (!it->footer.isEmpty() && it->footer.intersects(rect)) out.push_back({ElementCategory::Footer, {s, 0}, it->footer});
  }
  return out;
}

std::optional<LayoutAttributes> FlowLayout::attributesForItem(IndexPath ip) const {
  if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) return std::nullopt;
  const auto& sec = sections_[static_cast<size_t>(ip.section)];
  if (ip.row < 0 || ip.row >= static_cast<int>(sec.items.size())) return std::nullopt;
  return LayoutAttributes{ElementCategory::Cell, ip, sec.items[static_cast<size_t>(ip.row)]};
}

std::optional<LayoutAttributes> FlowLayout::attributesForSupplementary(ElementCategory category, int section) const {
  // Cell is not a supplementary category; unlike attributesInRect, a zero-size header or footer is
  // still returned.
  if (section < 0 || section >= static_cast<int>(sections_.size()) || category == ElementCategory::Cell) return std::nullopt;
  const auto& sec = sections_[static_cast<size_t>(section)];
  return LayoutAttributes{category, {section, 0}, category == ElementCategory::Header ? sec.header : sec.footer};
}

}  // namespace ui
