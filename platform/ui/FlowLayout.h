#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;

enum class ScrollDirection { Vertical = 0, Horizontal = 1 };

enum class ElementCategory { Cell, Header, Footer };

struct LayoutAttributes {
  ElementCategory category = ElementCategory::Cell;
  IndexPath indexPath;  // supplementary views: (section, 0)
  Rect frame;
};

// Lines of items, sections one after the other along the scroll direction. Per section: the header (its
// reference size along the scroll axis, the whole width across), the inset, the items in lines (an item goes
// on the line while it fits in the width left by the insets; lines are minimumLineSpacing apart, items on a
// line at least minimumInteritemSpacing apart; a full line that is not the section's last spreads its spare
// room between its items, other lines keep the minimum spacing from the leading inset; items are centred
// across their line), the inset, the footer. Sizes, insets, spacings and reference sizes come from the
// collection view's delegate when it answers them, else from these properties. Main thread only.
class FlowLayout {
 public:
  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection direction);
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& inset);
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size size);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size size);

  // Asks the collection view to lay out again.
  void invalidateLayout();

  // Called by the collection view: computes every frame for its current counts and width (or height).
  void prepare(CollectionView& collectionView);
  Size contentSize() const { return contentSize_; }
  // Everything whose frame meets the rectangle: cells, headers and footers of nonzero size.
  std::vector<LayoutAttributes> attributesInRect(const Rect& rect) const;
  std::optional<LayoutAttributes> attributesForItem(IndexPath indexPath) const;
  std::optional<LayoutAttributes> attributesForSupplementary(ElementCategory category, int section) const;
  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfItems(int section) const;

  void attach(CollectionView* collectionView) { collectionView_ = collectionView; }

 private:
  struct Line {
    double start = 0, end = 0;  // along the scroll axis
    int first = 0, count = 0;
  };
  struct Section {
    double start = 0, end = 0;  // along the scroll axis, header to footer
    Rect header, footer;
    std::vector<Rect> items;
    std::vector<Line> lines;
  };
  double along(const Rect& r, bool end) const;

  CollectionView* collectionView_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::Vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_, footerSize_;
  std::vector<Section> sections_;
  Size contentSize_;
};

}  // namespace ui
