#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ListSelection.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;

// A bit set, as on the platform: at most one vertical and one horizontal position.
enum CollectionViewScrollPosition : unsigned {
  ScrollPositionNone = 0,
  ScrollPositionTop = 1 << 0,
  ScrollPositionCenteredVertically = 1 << 1,
  ScrollPositionBottom = 1 << 2,
  ScrollPositionLeft = 1 << 3,
  ScrollPositionCenteredHorizontally = 1 << 4,
  ScrollPositionRight = 1 << 5,
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& collectionView) {
    (void)collectionView;
    return 1;
  }
  virtual int numberOfItems(CollectionView& collectionView, int section) = 0;
  virtual CollectionViewCellPtr cellForItem(CollectionView& collectionView, IndexPath indexPath) = 0;
  // A section header or footer (kind: kElementKindSectionHeader / Footer), asked each time it comes into
  // view; normally dequeued by identifier.
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collectionView,
                                                                              const std::string& kind,
                                                                              IndexPath indexPath);
};

// What the collection reports, and the flow layout's questions (defaults: the layout's properties).
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual Size sizeForItem(CollectionView& collectionView, FlowLayout& layout, IndexPath indexPath);
  virtual EdgeInsets insetForSection(CollectionView& collectionView, FlowLayout& layout, int section);
  virtual double minimumLineSpacingForSection(CollectionView& collectionView, FlowLayout& layout, int section);
  virtual double minimumInteritemSpacingForSection(CollectionView& collectionView, FlowLayout& layout, int section);
  virtual Size referenceSizeForHeader(CollectionView& collectionView, FlowLayout& layout, int section);
  virtual Size referenceSizeForFooter(CollectionView& collectionView, FlowLayout& layout, int section);

  // Each time the item or view comes into view (again after it left, and after a reload).
  virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, IndexPath indexPath);
  virtual void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell, IndexPath indexPath);
  virtual void willDisplaySupplementaryView(CollectionView& collectionView, CollectionReusableView& view,
                                            const std::string& kind, IndexPath indexPath);
  virtual void didEndDisplayingSupplementaryView(CollectionView& collectionView, CollectionReusableView& view,
                                                 const std::string& kind, IndexPath indexPath);
  virtual bool shouldHighlightItem(CollectionView& collectionView, IndexPath indexPath);
  virtual bool shouldSelectItem(CollectionView& collectionView, IndexPath indexPath);
  virtual void didSelectItem(CollectionView& collectionView, IndexPath indexPath);
  virtual void didDeselectItem(CollectionView& collectionView, IndexPath indexPath);
};

// Items in sections laid out by a flow layout inside a scroll view, horizontal or vertical. Only the items
// and supplementary views inside the visible rectangle hold views; those that leave go back to a queue per
// identifier. A tap selects an item (single selection) and tells the delegate; selectItem/deselectItem do
// not. Updates (reloadItems, deleteItems, insertItems) check the data source's new counts: a contradiction
// is logged and answered with a full reload. Main thread only.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<CollectionViewCellPtr()>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

  static constexpr const char* kElementKindSectionHeader = "UICollectionElementKindSectionHeader";
  static constexpr const char* kElementKindSectionFooter = "UICollectionElementKindSectionFooter";

  explicit CollectionView(const Rect& frame = {}, std::shared_ptr<FlowLayout> layout = nullptr);
  ~CollectionView() override;

  FlowLayout& collectionViewLayout() { return *layout_; }
  void setCollectionViewLayout(std::shared_ptr<FlowLayout> layout);

  CollectionViewDataSource* dataSource() const { return dataSource_; }
  // Neither is owned: the owner clears them before it goes. The delegate is also the scroll delegate.
  void setDataSource(CollectionViewDataSource* dataSource);
  CollectionViewDelegate* collectionDelegate() const { return collectionDelegate_; }
  void setDelegate(CollectionViewDelegate* delegate);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  // Reuse. An unknown identifier is a loud error (a log line) and gives null.
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  template <class Cell>
  void registerCell(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [] { return std::static_pointer_cast<CollectionViewCell>(std::make_shared<Cell>()); });
  }
  template <class View>
  void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier) {
    registerSupplementaryView(kind, reuseIdentifier,
                              [] { return std::static_pointer_cast<CollectionReusableView>(std::make_shared<View>()); });
  }
  void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier, ViewFactory factory);
  CollectionViewCellPtr dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                           const std::string& reuseIdentifier,
                                                                           IndexPath indexPath);

  void reloadData();
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  void reloadSections(const std::vector<int>& sections);
  // The data source has already removed (inserted) the items; its counts must differ by exactly these.
  void deleteItems(const std::vector<IndexPath>& indexPaths);
  void insertItems(const std::vector<IndexPath>& indexPaths);
  int numberOfSections();
  int numberOfItems(int section);

  std::vector<IndexPath> indexPathsForVisibleItems();
  std::vector<CollectionViewCell*> visibleCells();
  CollectionViewCell* cellForItem(IndexPath indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);
  std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath);
  // The supplementary view of that kind showing for the section, or null.
  CollectionReusableView* supplementaryView(const std::string& kind, int section);

  // Out of range: ignored with a log line.
  void scrollToItem(IndexPath indexPath, unsigned scrollPosition, bool animated);

  std::optional<IndexPath> indexPathForSelectedItem() const { return selection_.selected(); }
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // Out of range: ignored with a log line. ScrollPositionNone does not scroll.
  void selectItem(std::optional<IndexPath> indexPath, bool animated, unsigned scrollPosition);
  void deselectItem(IndexPath indexPath, bool animated);

  size_t queuedCellCount() const;

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;
  void touchesBegan(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void touchTapped(const Touch& touch) override;
  void touchBecameDrag() override;

 private:
  struct State;
  void ensureLoaded();
  void prepareLayout();
  void layoutVisible();
  void recycleAll();
  bool checkCounts(const char* what, const std::vector<int>& expected);
  std::vector<int> counts() const;

  std::shared_ptr<FlowLayout> layout_;
  CollectionViewDataSource* dataSource_ = nullptr;
  CollectionViewDelegate* collectionDelegate_ = nullptr;
  bool allowsSelection_ = true;
  std::unique_ptr<State> state_;
  detail::ListSelection selection_;
};

}  // namespace ui
