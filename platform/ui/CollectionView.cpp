/*
 * Keeps a scrolling grid of reusable cells and section headers and footers in step with a data
 * source through a FlowLayout. Reloads and layout are lazy: setters raise flags in State,
 * prepareLayout clears them, and ensureLoaded or layoutVisible act on them when the view is laid
 * out, scrolled or queried. layoutVisible asks the layout for the elements in the bounds, recycles
 * those that left and places those that entered, telling the delegate at each step. Batch updates
 * compare the data source's counts with the expected ones and fall back to a full reload on any
 * mismatch.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/Log.h"
#include "platform/ui/ReusePool.h"

namespace ui {

// By default there are no supplementary views, so layoutVisible leaves every header and footer
// place empty.
std::shared_ptr<CollectionReusableView> CollectionViewDataSource::viewForSupplementaryElement(CollectionView&,
                                                                                           const std::string&,
                                                                                           IndexPath) {
  return nullptr;
}

// The default delegate answers return the layout's own fixed values, so every item, inset and
// spacing is the same unless a delegate overrides them.
Size CollectionViewDelegate::sizeForItem(CollectionView&, FlowLayout& l, IndexPath) { return l.itemSize(); }
EdgeInsets CollectionViewDelegate::insetForSection(CollectionView&, FlowLayout& l, int) { return l.sectionInset(); }
double CollectionViewDelegate::minimumLineSpacingForSection(CollectionView&, FlowLayout& l, int) {
  return l.minimumLineSpacing();
}
double CollectionViewDelegate::minimumInteritemSpacingForSection(CollectionView&, FlowLayout& l, int) {
  return l.minimumInteritemSpacing();
}
Size CollectionViewDelegate::referenceSizeForHeader(CollectionView&, FlowLayout& l, int) { return l.headerReferenceSize(); }
Size CollectionViewDelegate::referenceSizeForFooter(CollectionView&, FlowLayout& l, int) { return l.footerReferenceSize(); }
void CollectionViewDelegate::willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
void CollectionViewDelegate::didEndDisplayingCell(CollectionView&, CollectionViewCell&, IndexPath) {}
void CollectionViewDelegate::willDisplaySupplementaryView(CollectionView&, CollectionReusableView&, const std::string&,
                                                          IndexPath) {}
void CollectionViewDelegate::didEndDisplayingSupplementaryView(CollectionView&, CollectionReusableView&,
                                                               const std::string&, IndexPath) {}
// Every item can be highlighted and selected unless a delegate says otherwise.
bool CollectionViewDelegate::shouldHighlightItem(CollectionView&, IndexPath) { return true; }
bool CollectionViewDelegate::shouldSelectItem(CollectionView&, IndexPath) { return true; }
void CollectionViewDelegate::didSelectItem(CollectionView&, IndexPath) {}
void CollectionViewDelegate::didDeselectItem(CollectionView&, IndexPath) {}

namespace {
using SupplementaryKey = std::pair<std::string, int>;  // kind, section
}

struct CollectionView::State {
  // Both flags start true, so the first layout pass or query loads from the data source.
  bool needsReload = true;
  bool needsLayout = true;
  // True while elements are being recycled or placed; it blocks reentrant layout passes and makes
  // reloads wait.
  bool laying = false;
  // Raised when reloadData is called during a pass; layoutVisible runs the reload once placing
  // ends.
  bool reloadPending = false;
  // The bounds size at the last prepare; -1 never matches a real size.
  double preparedWidth = -1, preparedHeight = -1;
  detail::ReusePool<std::string, CollectionViewCell> cells;
  detail::ReusePool<std::pair<std::string, std::string>, CollectionReusableView> views;  // (kind, identifier)
  // The kind of each supplementary view, keyed by its address, recorded when the view is dequeued.
  std::map<const View*, std::string> viewKinds;
  // Cells currently on screen, by index path.
  std::map<IndexPath, CollectionViewCellPtr> visible;
  // The header or footer on screen for each kind and section.
  std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementary;
};

// Selection and highlight changes reach only cells on screen; layoutVisible gives newly placed
// cells their selection state.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<FlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<FlowLayout>()),
      state_(std::make_unique<State>()),
      selection_(
          [this](IndexPath ip, bool selected, bool) {
            if (auto* cell = cellForItem(ip)) cell->setSelected(selected);
          },
          [this](IndexPath ip, bool highlighted) {
            if (auto* cell = cellForItem(ip)) cell->setHighlighted(highlighted);
          }) {
  // A null layout argument gets a default FlowLayout. The layout holds a back pointer to this
  // view, which is cleared in the destructor and when the layout is replaced.
  layout_->attach(this);
  setBackgroundColor(Color::black());
}

CollectionView::~CollectionView() {
  if (layout_) layout_->attach(nullptr);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<FlowLayout> layout) {
  // A null layout is ignored and the current one is kept.
  if (!layout) return;
  layout_->attach(nullptr);
  layout_ = std::move(layout);
  layout_->attach(this);
  state_->needsLayout = true;
  setNeedsLayout();
}

void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
  dataSource_ = dataSource;
  state_->needsReload = true;
  setNeedsLayout();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
  collectionDelegate_ = delegate;
  // The scroll view gets the same delegate for its own callbacks. Item sizes may now differ, so
  // the layout is redone.
  ScrollView::setDelegate(delegate);
  state_->needsLayout = true;
  setNeedsLayout();
}

void CollectionView::registerCell(const std::string& id, CellFactory factory) {
  state_->cells.registerFactory(id, std::move(factory));
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& id, ViewFactory factory) {
  state_->views.registerFactory({kind, id}, std::move(factory));
}

CollectionViewCellPtr CollectionView::dequeueReusableCell(const std::string& id, IndexPath) {
  auto cell = state_->cells.dequeue(id, [&](CollectionViewCell& made) { made.setReuseIdentifier(id); });
  // The log appears only when nothing is registered for the identifier, not when a registered
  // factory yields null.
  if (!cell && !state_->cells.isRegistered(id))
    platform::log("CollectionView: no cell registered for the reuse identifier \"" + id + "\"");
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                         const std::string& id,
                                                                                         IndexPath) {
  auto view = state_->views.dequeue({kind, id}, [&](CollectionReusableView& made) {
    made.setReuseIdentifier(id);
    state_->viewKinds[&made] = kind;
  });
  if (!view && !state_->views.isRegistered({kind, id}))
    platform::log("CollectionView: no " + kind + " view registered for the reuse identifier \"" + id + "\"");
  return view;
}

size_t CollectionView::queuedCellCount() const { return state_->cells.queuedCount(); }

// These counts come from the layout's last prepare, not from the data source, so they describe the
// state before a batch update.
std::vector<int> CollectionView::counts() const {
  std::vector<int> out;
  for (int s = 0; s < layout_->numberOfSections(); ++s) out.push_back(layout_->numberOfItems(s));
  return out;
}

// Clears both flags and records the bounds size before preparing. layoutVisible compares against
// that size to spot a width change (vertical) or height change (horizontal).
void CollectionView::prepareLayout() {
  state_->needsReload = false;
  state_->needsLayout = false;
  state_->preparedWidth = bounds().width();
  state_->preparedHeight = bounds().height();
  layout_->prepare(*this);
  setContentSize(layout_->contentSize());
}

void CollectionView::ensureLoaded() {
  // Queries made from inside a layout pass use the layout as it stands.
  if (state_->laying) return;
  if (state_->needsReload) reloadData();
  else if (state_->needsLayout) prepareLayout();
}

int CollectionView::numberOfSections() {
  ensureLoaded();
  return layout_->numberOfSections();
}

int CollectionView::numberOfItems(int section) {
  ensureLoaded();
  return layout_->numberOfItems(section);
}

namespace {
const char* kindOf(ElementCategory c) {
  return c == ElementCategory::Header ? CollectionView::kElementKindSectionHeader
                                      : CollectionView::kElementKindSectionFooter;
}
}  // namespace

// The maps are moved out and cleared first, so delegate callbacks see no visible elements while
// each one is ended and recycled.
void CollectionView::recycleAll() {
  auto& st = *state_;
  auto cells = std::move(st.visible);
  st.visible.clear();
  for (auto& [ip, cell] : cells) {
    if (collectionDelegate_) collectionDelegate_->didEndDisplayingCell(*this, *cell, ip);
    st.cells.recycle(cell->reuseIdentifier(), cell);
  }
  auto views = std::move(st.supplementary);
  st.supplementary.clear();
  for (auto& [key, view] : views) {
    // Supplementary views are reported with row 0 of their section.
    if (collectionDelegate_) collectionDelegate_->didEndDisplayingSupplementaryView(*this, *view, key.first, {key.second, 0});
    st.views.recycle({key.first, view->reuseIdentifier()}, view);
  }
}

void CollectionView::layoutVisible() {
  // keep is null when no shared_ptr owns this view; otherwise it keeps the view alive until the
  // function returns.
  auto keep = weak_from_this().lock();  // a callback below may let go of this view
  auto& st = *state_;
  if (st.laying) return;
  if (st.needsReload) {
    reloadData();
    return;
  }
  const bool vertical = layout_->scrollDirection() == ScrollDirection::Vertical;
  // Only a size change across the scroll direction forces a new prepare, so a vertical list whose
  // height changes keeps its layout.
  if (st.needsLayout || (vertical ? bounds().width() != st.preparedWidth : bounds().height() != st.preparedHeight))
    prepareLayout();
  st.laying = true;
  const auto attributes = layout_->attributesInRect(bounds());
  std::set<IndexPath> wantedCells;
  std::set<SupplementaryKey> wantedViews;
  for (const auto& a : attributes) {
    if (a.category == ElementCategory::Cell) wantedCells.insert(a.indexPath);
    else wantedViews.insert({kindOf(a.category), a.indexPath.section});
  }
  // Cells no longer in the bounds leave the map before the delegate hears of them, and are then
  // recycled.
  for (auto it = st.visible.begin(); it != st.visible.end();) {
    if (wantedCells.count(it->first)) {
      ++it;
      continue;
    }
    auto cell = it->second;
    const IndexPath ip = it->first;
    it = st.visible.erase(it);
    if (collectionDelegate_) collectionDelegate_->didEndDisplayingCell(*this, *cell, ip);
    st.cells.recycle(cell->reuseIdentifier(), cell);
  }
  for (auto it = st.supplementary.begin(); it != st.supplementary.end();) {
    if (wantedViews.count(it->first)) {
      ++it;
      continue;
    }
    auto view = it->second;
    const auto key = it->first;
    it = st.supplementary.erase(it);
    if (collectionDelegate_) collectionDelegate_->didEndDisplayingSupplementaryView(*this, *view, key.first, {key.second, 0});
    st.views.recycle({key.first, view->reuseIdentifier()}, view);
  }
  for (const auto& a : attributes) {
    if (a.category == ElementCategory::Cell) {
      // A cell already on screen keeps its content and is moved only if its frame changed.
      if (auto found = st.visible.find(a.indexPath); found != st.visible.end()) {
        if (found->second->frame() != a.frame) found->second->setFrame(a.frame);
        continue;
      }
      CollectionViewCellPtr cell = dataSource_ ? dataSource_->cellForItem(*this, a.indexPath) : nullptr;
      // A null cell from the data source is replaced by a blank one so the item still fills its
      // slot.
      if (!cell) {
        platform::log("CollectionView: the data source gave no cell for item " + a.indexPath.toString() +
                      "; showing an empty item");
        cell = std::make_shared<CollectionViewCell>();
      }
      // Cells go beneath other subviews at index 0, while headers and footers are added on top of
      // them.
      if (cell->superview() != this) insertSubview(cell, 0);
      cell->setHidden(false);
      cell->setFrame(a.frame);
      // The selection is set before the cell's layout, so a reused cell does not keep the previous
      // item's selection.
      cell->setSelected(selection_.isSelected(a.indexPath));
      cell->setNeedsLayout();
      cell->layoutIfNeeded();
      st.visible[a.indexPath] = cell;
      if (collectionDelegate_) collectionDelegate_->willDisplayCell(*this, *cell, a.indexPath);
    } else {
      const SupplementaryKey key{kindOf(a.category), a.indexPath.section};
      if (auto found = st.supplementary.find(key); found != st.supplementary.end()) {
        if (found->second->frame() != a.frame) found->second->setFrame(a.frame);
        continue;
      }
      auto view = dataSource_ ? dataSource_->viewForSupplementaryElement(*this, key.first, a.indexPath) : nullptr;
      // A null header or footer leaves its place empty without a log, and it is asked for again at
      // the next pass.
      if (!view) continue;
      if (view->superview() != this) addSubview(view);
      view->setHidden(false);
      view->setFrame(a.frame);
      view->setNeedsLayout();
      view->layoutIfNeeded();
      st.supplementary[key] = view;
      if (collectionDelegate_) collectionDelegate_->willDisplaySupplementaryView(*this, *view, key.first, a.indexPath);
    }
  }
  st.laying = false;
  if (st.reloadPending) {
    // A callback above (a footer starting a load) asked for a reload while the items were being placed.
    st.reloadPending = false;
    reloadData();
  }
}

void CollectionView::layoutSubviews() {
  ensureLoaded();
  layoutVisible();
}

void CollectionView::contentOffsetDidChange() { layoutVisible(); }

void CollectionView::reloadData() {
  auto& st = *state_;
  // Inside a pass the reload is only flagged; layoutVisible runs it when placing ends.
  if (st.laying) {
    st.reloadPending = true;
    return;
  }
  st.laying = true;
  recycleAll();
  prepareLayout();
  st.laying = false;
  // selection_ is given a test of whether each item still exists in the new layout.
  selection_.afterReload([this](IndexPath ip) { return layout_->attributesForItem(ip).has_value(); });
  // The offset is left alone during a drag or deceleration, and only its upper bound is enforced.
  if (!isTracking() && !isDecelerating()) {
    // Content that shrank below the offset: back to the last place the content may rest at.
    const Point max = maximumContentOffset();
    const Point off = contentOffset();
    const Point clamped{std::min(off.x, max.x), std::min(off.y, max.y)};
    if (clamped != off) setContentOffset(clamped, false);
  }
  layoutVisible();
}

bool CollectionView::checkCounts(const char* what, const std::vector<int>& expected) {
  // With no data source, the counts match only an expectation of zero sections.
  const int sections = dataSource_ ? dataSource_->numberOfSections(*this) : 0;
  std::string problem;
  if (sections != static_cast<int>(expected.size())) {
    problem = "the data source has " + std::to_string(sections) + " sections where " + std::to_string(expected.size()) +
              " were expected";
  } else {
    // Stops at the first section that differs, so the message names only that one.
    for (int s = 0; s < sections && problem.empty(); ++s) {
      const int items = dataSource_->numberOfItems(*this, s);
      if (items != expected[static_cast<size_t>(s)])
        problem = "the data source has " + std::to_string(items) + " items in section " + std::to_string(s) +
                  " where " + std::to_string(expected[static_cast<size_t>(s)]) + " were expected";
    }
  }
  if (problem.empty()) return true;
  platform::log(std::string("CollectionView: ") + what + ": " + problem + "; reloading everything");
  reloadData();
  return false;
}

namespace {
// For counts {3, 0}, {0, 2} is in range, while any row in section 1 is not.
bool inRange(const std::vector<int>& counts, IndexPath ip) {
  return ip.section >= 0 && ip.section < static_cast<int>(counts.size()) && ip.row >= 0 &&
         ip.row < counts[static_cast<size_t>(ip.section)];
}
}  // namespace

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
  ensureLoaded();
  // Reloading items changes no count, so the data source must still match the counts from before
  // the call.
  const auto before = counts();
  for (auto& ip : indexPaths) {
    if (!inRange(before, ip)) {
      platform::log("CollectionView: reloadItems: item " + ip.toString() + " does not exist; reloading everything");
      reloadData();
      return;
    }
  }
  if (!checkCounts("reloadItems", before)) return;
  auto& st = *state_;
  for (auto& ip : indexPaths) {
    auto it = st.visible.find(ip);
    if (it == st.visible.end()) continue;
    auto cell = it->second;
    st.visible.erase(it);
    if (collectionDelegate_) collectionDelegate_->didEndDisplayingCell(*this, *cell, ip);
    st.cells.recycle(cell->reuseIdentifier(), cell);
  }
  // The layout is made again only when a reloaded item's size changed: a long list redrawing one cell (a
  // selection) would otherwise place every item again.
  bool resized = false;
  for (auto& ip : indexPaths) {
    const auto placed = layout_->attributesForItem(ip);
    // Negative delegate sizes are compared as zero.
    Size size = collectionDelegate_ ? collectionDelegate_->sizeForItem(*this, *layout_, ip) : layout_->itemSize();
    size = {std::max(0.0, size.width), std::max(0.0, size.height)};
    if (!placed || placed->frame.size != size) {
      resized = true;
      break;
    }
  }
  // The cells removed above are made again from the data source by layoutVisible.
  if (resized || st.needsLayout) prepareLayout();
  layoutVisible();
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
  ensureLoaded();
  // Bad sections are only logged; every section is reloaded anyway.
  for (int s : sections)
    if (s < 0 || s >= layout_->numberOfSections())
      platform::log("CollectionView: reloadSections: section " + std::to_string(s) + " does not exist");
  reloadData();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
  ensureLoaded();
  const auto before = counts();
  // Duplicates count once, so deleting the same item twice expects one fewer item, not two.
  std::set<IndexPath> unique(indexPaths.begin(), indexPaths.end());
  auto expected = before;
  for (auto& ip : unique) {
    if (!inRange(before, ip)) {
      platform::log("CollectionView: deleteItems: item " + ip.toString() + " does not exist; reloading everything");
      reloadData();
      return;
    }
    --expected[static_cast<size_t>(ip.section)];
  }
  if (!checkCounts("deleteItems", expected)) return;
  // The selection is shifted for the removed rows, saved, and put back after reloadData, which may
  // drop it. Each visible cell is then told its state.
  selection_.shiftForDeleted(unique);
  const auto keep = selection_.selected();
  reloadData();
  selection_.restore(keep);
  for (auto& [ip, cell] : state_->visible) cell->setSelected(selection_.isSelected(ip));
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
  ensureLoaded();
  auto expected = counts();
  std::set<IndexPath> unique(indexPaths.begin(), indexPaths.end());
  for (auto& ip : unique) {
    // A new row may lie past the current count, as an append does, so only a bad section or a
    // negative row is rejected.
    if (ip.section < 0 || ip.section >= static_cast<int>(expected.size()) || ip.row < 0) {
      platform::log("CollectionView: insertItems: item " + ip.toString() + " cannot exist; reloading everything");
      reloadData();
      return;
    }
    ++expected[static_cast<size_t>(ip.section)];
  }
  if (!checkCounts("insertItems", expected)) return;
  selection_.shiftForInserted(unique);
  const auto keep = selection_.selected();
  reloadData();
  selection_.restore(keep);
  for (auto& [ip, cell] : state_->visible) cell->setSelected(selection_.isSelected(ip));
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  ensureLoaded();
  // Runs a layout pass first so the answer matches the current bounds and offset.
  layoutVisible();
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : state_->visible) out.push_back(ip);
  return out;
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() {
  ensureLoaded();
  layoutVisible();
  std::vector<CollectionViewCell*> out;
  for (auto& [ip, cell] : state_->visible) out.push_back(cell.get());
  return out;
}

// Runs no layout pass, so only cells placed by the last pass are found.
CollectionViewCell* CollectionView::cellForItem(IndexPath ip) {
  auto it = state_->visible.find(ip);
  return it == state_->visible.end() ? nullptr : it->second.get();
}

// Linear search over the visible cells; only a cell on screen gets a path.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  for (auto& [ip, c] : state_->visible)
    if (c.get() == &cell) return ip;
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
  ensureLoaded();
  // Queries a tiny rectangle at the point, and contains then checks the frame exactly, so a point
  // in the spacing between items finds none.
  for (const auto& a : layout_->attributesInRect({p.x, p.y, 1e-6, 1e-6}))
    if (a.category == ElementCategory::Cell && a.frame.contains(p)) return a.indexPath;
  return std::nullopt;
}

std::optional<LayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath ip) {
  ensureLoaded();
  return layout_->attributesForItem(ip);
}

CollectionReusableView* CollectionView::supplementaryView(const std::string& kind, int section) {
  auto it = state_->supplementary.find({kind, section});
  return it == state_->supplementary.end() ? nullptr : it->second.get();
}

void CollectionView::scrollToItem(IndexPath ip, unsigned position, bool animated) {
  ensureLoaded();
  auto a = layout_->attributesForItem(ip);
  if (!a) {
    platform::log("CollectionView: scrollToItem: item " + ip.toString() + " does not exist; not scrolling");
    return;
  }
  const Rect r = a->frame;
  const Rect b = bounds();
  const EdgeInsets in = contentInset();
  Point off = contentOffset();
  // Top puts the item's top just below the top inset, and Bottom puts its bottom just above the
  // bottom inset. One vertical flag and one horizontal flag can be combined.
  if (position & ScrollPositionTop) off.y = r.minY() - in.top;
  else if (position & ScrollPositionCenteredVertically) off.y = r.midY() - (b.height() - in.bottom + in.top) / 2;
  else if (position & ScrollPositionBottom) off.y = r.maxY() - b.height() + in.bottom;
  if (position & ScrollPositionLeft) off.x = r.minX() - in.left;
  else if (position & ScrollPositionCenteredHorizontally) off.x = r.midX() - (b.width() - in.right + in.left) / 2;
  else if (position & ScrollPositionRight) off.x = r.maxX() - b.width() + in.right;
  // ScrollPositionNone ignores the offsets worked out above and scrolls only as far as needed to
  // show the item.
  if (position == ScrollPositionNone) {
    scrollRectToVisible(r, animated);
    return;
  }
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  // Clamped to the offset range, so Top on the last row stops at the maximum offset instead of
  // scrolling past the content.
  off = {std::clamp(off.x, min.x, max.x), std::clamp(off.y, min.y, max.y)};
  setContentOffset(off, animated);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  // At most one item is selected.
  if (auto selected = selection_.selected()) return {*selected};
  return {};
}

void CollectionView::selectItem(std::optional<IndexPath> ip, bool animated, unsigned position) {
  ensureLoaded();
  // A null path deselects the current item, if there is one.
  if (!ip) {
    if (auto selected = selection_.selected()) deselectItem(*selected, animated);
    return;
  }
  if (!layout_->attributesForItem(*ip)) {
    platform::log("CollectionView: selectItem: item " + ip->toString() + " does not exist");
    return;
  }
  selection_.select(*ip, animated);
  // The item is selected first, then scrolled to unless the position is None.
  if (position != ScrollPositionNone) scrollToItem(*ip, position, animated);
}

void CollectionView::deselectItem(IndexPath ip, bool animated) { selection_.deselect(ip, animated); }

void CollectionView::touchesBegan(const Touch& touch) {
  // Read before the scroll view handles the touch. A touch that stops a deceleration highlights
  // nothing.
  const bool wasMoving = isDecelerating();
  ScrollView::touchesBegan(touch);
  if (wasMoving || !allowsSelection_) return;
  auto ip = indexPathForItemAtPoint(touch.locationIn(this));
  if (ip && (!collectionDelegate_ || collectionDelegate_->shouldHighlightItem(*this, *ip))) selection_.highlight(ip);
}

// Once the touch turns into a drag, no item stays highlighted.
void CollectionView::touchBecameDrag() { selection_.highlight(std::nullopt); }

void CollectionView::touchesCancelled(const Touch& touch) {
  selection_.highlight(std::nullopt);
  ScrollView::touchesCancelled(touch);
}

void CollectionView::touchTapped(const Touch& touch) {
  auto keep = weak_from_this().lock();  // a callback below may let go of this view
  selection_.highlight(std::nullopt);
  if (!allowsSelection_) return;
  auto ip = indexPathForItemAtPoint(touch.locationIn(this));
  if (!ip) return;
  if (collectionDelegate_ && !collectionDelegate_->shouldSelectItem(*this, *ip)) return;
  // Any deselection that tap makes is reported to the delegate before didSelectItem for the tapped
  // item.
  selection_.tap(*ip, [this](IndexPath old) {
    if (collectionDelegate_) collectionDelegate_->didDeselectItem(*this, old);
  });
  if (collectionDelegate_) collectionDelegate_->didSelectItem(*this, *ip);
}

}  // namespace ui
