#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

namespace ui {
class TapGestureRecognizer;
}

namespace app {

class CycleScrollView;

// The axis a cycling pager scrolls along.
enum CycleDirection : std::int32_t {
  CycleDirectionVertical = 0,
  CycleDirectionHorizontal = 1,
};

// Where a cycling pager takes its pages from. Pages are views made on demand for a 0-based index; every
// source tells the page count. A source that answers cachedImageAtIndex (it has content at hand or not yet)
// also gives a stand-by view.
class CycleScrollViewDataSource {
 public:
  virtual ~CycleScrollViewDataSource() = default;
  // A new view for the page; null places nothing on that page.
  virtual ui::ViewPtr viewForIndex(std::int32_t index) {
    (void)index;
    return nullptr;
  }
  // The stand-by view: shown when there are no pages, and for the right-hand page of two until its
  // content is at hand.
  virtual ui::ViewPtr viewDefault() { return nullptr; }
  virtual std::int32_t totalPageForScrollView(CycleScrollView& scrollView) = 0;
  virtual bool answersCachedImageAtIndex() const { return false; }
  // The page's content when it is at hand already, else null.
  virtual ui::ImagePtr cachedImageAtIndex(std::int32_t index) {
    (void)index;
    return nullptr;
  }
};

// What a cycling pager reports; both optional. Pages are counted from 1 here.
class CycleScrollViewDelegate {
 public:
  virtual ~CycleScrollViewDelegate() = default;
  // The user tapped the pager showing this page.
  virtual void cycleScrollViewDidSelectImageView(CycleScrollView& scrollView, std::int32_t page) {
    (void)scrollView;
    (void)page;
  }
  // The content moved; the page is the current one after any page change the move caused.
  virtual void cycleScrollViewDidScrollImageView(CycleScrollView& scrollView, std::int32_t page) {
    (void)scrollView;
    (void)page;
  }
};

// An endless pager: one page at a time, swiping past the last page to the first and before the first to
// the last. It holds at most three page views (previous, current, next) in a scroll view three pages
// long and moves back to the middle page after every page change, so the next swipe in either direction
// finds a neighbour again. With no page it shows the stand-by view, with one page that page; both can be
// dragged by up to 20 points and spring back. Page views are never reused: each change asks the source
// for three new ones. Main thread.
class CycleScrollView : public ui::View, private ui::ScrollViewDelegate {
 public:
  CycleScrollView(const ui::Rect& frame, std::int32_t direction);
  ~CycleScrollView() override;

  // Both are held weakly. A null (or gone) data source is ignored: the old one stays, nothing reloads.
  void setDataSource(std::weak_ptr<CycleScrollViewDataSource> dataSource);
  std::shared_ptr<CycleScrollViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<CycleScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<CycleScrollViewDelegate> delegate() const { return delegate_.lock(); }

  // Asks the page count again and rebuilds the pages; the current page survives when it still exists.
  void reloadData();
  // Makes the page with that 0-based index the current one. An index past the page count wraps around
  // (a picture list elsewhere may be longer than this pager's); a negative one, or a pager of fewer than
  // two pages, does nothing.
  void scrollToIndex(std::int32_t index, bool animated);
  // The current page's 0-based index.
  std::int32_t currentIndex() const { return curPage_ - 1; }
  std::int32_t totalPage() const { return totalPage_; }
  // The data indexes of the previous, current and next page at the last refresh.
  const std::array<std::int32_t, 3>& curIndexs() const { return curIndexs_; }
  ui::ScrollView& scrollView() { return *scrollView_; }
  // A new size lays the pages out again at that size.
  void setFrame(const ui::Rect& frame) override;

 private:
  void reloadUI();
  void refreshScrollView();
  bool getDisplayImagesWithCurrentPage();
  std::int32_t validPageValue(std::int32_t value) const;
  void handleTap();
  bool horizontal() const { return scrollDirection_ == CycleDirectionHorizontal; }
  double pageExtent() const { return horizontal() ? scrollFrame_.width() : scrollFrame_.height(); }
  ui::Point middleOffset() const;

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  std::shared_ptr<ui::ScrollView> scrollView_;
  std::int32_t totalPage_ = 0;
  std::int32_t curPage_ = 1;
  ui::Rect scrollFrame_;
  std::int32_t scrollDirection_;
  std::array<std::int32_t, 3> curIndexs_{};
  std::weak_ptr<CycleScrollViewDelegate> delegate_;
  std::weak_ptr<CycleScrollViewDataSource> dataSource_;
};

}  // namespace app
